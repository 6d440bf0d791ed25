// Surfaces painted from shared-memory buffers: the picture in client
// memory, the buffers the compositor reads, and the frames between them.
#include "platform/wayland/wayland_internal.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::wayland {

namespace {

// At most this many buffers; when all are still with the compositor, the
// frame waits for one to come back.
constexpr size_t kMaxBuffers = 3;

constexpr uint32_t kOpaque = 0xFF000000u;

// The damage a frame sends is cut into strips of this many rows, each as
// wide as what changed in it: a thin slanting hand damages a narrow band of
// boxes along itself instead of the whole box around it, and the compositor
// blends only those.
constexpr int kStripRows = 8;

}  // namespace

ShmSurface::Buffer::~Buffer()
{
    buffer.reset();
    if (pixels)
        munmap(pixels, bytes);
}

void ShmSurface::Box::add(const Box& other)
{
    if (other.empty())
        return;
    if (empty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

const wl_callback_listener ShmSurface::kFrameListener = {ShmSurface::on_frame_done};
const wl_buffer_listener ShmSurface::kBufferListener = {ShmSurface::on_buffer_release};

ShmSurface::~ShmSurface()
{
    m_frame_callback.reset();
    m_buffers.clear();
    m_surface.reset();
}

bool ShmSurface::create(int width, int height)
{
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    m_surface.reset(wl_compositor_create_surface(connection().compositor.get()));
    if (!m_surface)
        return false;
    m_picture.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    m_source_valid = false;
    m_row_changes.assign(static_cast<size_t>(m_height), {0, 0});
    // Nothing is sent yet: the first frame carries the whole picture.
    for (int row = 0; row < m_height; ++row)
        mark_changed(row, 0, m_width);
    return true;
}

bool ShmSurface::renew()
{
    m_frame_callback.reset();
    m_buffers.clear();
    m_surface.reset(wl_compositor_create_surface(connection().compositor.get()));
    m_ready = false;
    m_requests_since_frame = 0;
    m_damage = Box{};
    for (int row = 0; row < m_height; ++row)
        mark_changed(row, 0, m_width);
    return m_surface != nullptr;
}

void ShmSurface::resize(int width, int height)
{
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    // A buffer the compositor still reads stays its until it is destroyed
    // here; the frame on screen stays until the next one replaces it.
    m_buffers.clear();
    m_picture.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
    m_source_valid = false;
    m_row_changes.assign(static_cast<size_t>(m_height), {0, 0});
    m_damage = Box{};
    for (int row = 0; row < m_height; ++row)
        mark_changed(row, 0, m_width);
}

void ShmSurface::paint(int x, int y, BitmapObject& bitmap, White white, const RECT& part)
{
    if (bitmap.format != PixelFormat::pf24bit)
        return;
    int x0 = std::max(x, 0), x1 = std::min(x + bitmap.width, m_width);
    int y0 = std::max(y, 0), y1 = std::min(y + bitmap.height, m_height);
    const bool white_is_clear = white == White::see_through;
    // Most rows of a tick are as they were: those given the same bytes as
    // last time are passed over whole. Beside the last whole paint, only
    // what was marked for repainting can differ from it.
    const bool whole = x0 == 0 && y0 == 0 && x1 == m_width && y1 == m_height && x == 0 && y == 0;
    const bool compare = whole && m_source_valid && m_source_white_clear == white_is_clear;
    if (compare) {
        x0 = std::max(x0, part.left), x1 = std::min(x1, part.right);
        y0 = std::max(y0, part.top), y1 = std::min(y1, part.bottom);
    }
    if (whole)
        m_source.resize(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 3);
    const size_t source_stride = 3 * static_cast<size_t>(m_width);
    const size_t span_bytes = x1 > x0 ? 3 * static_cast<size_t>(x1 - x0) : 0;
    // The pixels that differ from the picture are found while copying.
    for (int row = y0; row < y1 && span_bytes > 0; ++row) {
        const uint8_t* from = bitmap.row(row - y) + 3 * (x0 - x);
        if (whole) {
            uint8_t* kept = m_source.data() + static_cast<size_t>(row) * source_stride + 3 * static_cast<size_t>(x0);
            if (compare && std::memcmp(kept, from, span_bytes) == 0)
                continue;
            std::memcpy(kept, from, span_bytes);
        }
        uint32_t* to = m_picture.data() + static_cast<size_t>(row) * static_cast<size_t>(m_width);
        int first = -1, last = -1;
        for (int column = x0; column < x1; ++column, from += 3) {
            const uint32_t rgb = static_cast<uint32_t>(from[2]) << 16 | static_cast<uint32_t>(from[1]) << 8 | from[0];
            // White is the see-through colour: premultiplied, a clear pixel
            // is all zero.
            const uint32_t pixel = white_is_clear && rgb == 0xFFFFFFu ? 0u : kOpaque | rgb;
            if (to[column] != pixel) {
                to[column] = pixel;
                if (first < 0)
                    first = column;
                last = column;
            }
        }
        if (first >= 0)
            mark_changed(row, first, last + 1);
    }
    m_source_valid = whole;
    m_source_white_clear = white_is_clear;
}

void ShmSurface::fill(ColorRef colour)
{
    const uint32_t pixel = kOpaque | (colour & 0xFFu) << 16 | (colour & 0xFF00u) | (colour >> 16 & 0xFFu);
    std::fill(m_picture.begin(), m_picture.end(), pixel);
    m_source_valid = false;
    for (int row = 0; row < m_height; ++row)
        mark_changed(row, 0, m_width);
}

void ShmSurface::mark_changed(int row, int first, int last)
{
    auto& change = m_row_changes[static_cast<size_t>(row)];
    if (change.first >= change.second)
        change = {first, last};
    else
        change = {std::min(change.first, first), std::max(change.second, last)};
    m_damage.add(Box{first, row, last, row + 1});
}

void ShmSurface::damage_strips()
{
    m_damage_strips.clear();
    for (int top = m_damage.top; top < m_damage.bottom; top += kStripRows) {
        Box strip{m_width, top, 0, std::min(top + kStripRows, m_damage.bottom)};
        for (int row = strip.top; row < strip.bottom; ++row) {
            auto& change = m_row_changes[static_cast<size_t>(row)];
            if (change.first < change.second) {
                strip.left = std::min(strip.left, change.first);
                strip.right = std::max(strip.right, change.second);
            }
            change = {0, 0};
        }
        if (!strip.empty())
            m_damage_strips.push_back(strip);
    }
}

void ShmSurface::set_ready(bool ready)
{
    m_ready = ready;
}

void ShmSurface::note_paint_request()
{
    // Two requests decide; the count stops there.
    m_requests_since_frame = std::min(m_requests_since_frame + 1, 2);
}

void ShmSurface::reset_frames()
{
    m_frame_callback.reset();
    m_requests_since_frame = 0;
    for (int row = 0; row < m_height; ++row)
        mark_changed(row, 0, m_width);
}

ShmSurface::Buffer* ShmSurface::free_buffer()
{
    for (auto& buffer : m_buffers)
        if (!buffer->busy)
            return buffer.get();
    if (m_buffers.size() >= kMaxBuffers)
        return nullptr;

    const int stride = m_width * 4;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(m_height);
    const int fd = memfd_create("dialclock-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    auto buffer = std::make_unique<Buffer>();
    if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    buffer->pixels = static_cast<uint32_t*>(pixels);
    buffer->bytes = bytes;
    {
        Owned<wl_shm_pool> pool(
            wl_shm_create_pool(connection().shm.get(), fd, static_cast<int32_t>(bytes)));
        if (pool)
            buffer->buffer.reset(
                wl_shm_pool_create_buffer(pool.get(), 0, m_width, m_height, stride, WL_SHM_FORMAT_ARGB8888));
    }
    close(fd);
    if (!buffer->buffer)
        return nullptr;
    wl_buffer_add_listener(buffer->buffer.get(), &kBufferListener, buffer.get());
    // A new buffer holds nothing of the picture yet.
    buffer->stale = Box{0, 0, m_width, m_height};
    m_buffers.push_back(std::move(buffer));
    return m_buffers.back().get();
}

void ShmSurface::present(const std::function<void()>& before_commit)
{
    if (!m_ready || m_frame_callback || m_damage.empty())
        return;
    Buffer* buffer = free_buffer();
    if (!buffer)
        return;
    // What this buffer lacks: what changed since it was last written, and
    // this frame's change.
    Box copy = buffer->stale;
    copy.add(m_damage);
    for (int row = copy.top; row < copy.bottom; ++row) {
        const size_t offset = static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(copy.left);
        std::memcpy(buffer->pixels + offset, m_picture.data() + offset,
                    static_cast<size_t>(copy.right - copy.left) * sizeof(uint32_t));
    }
    buffer->stale = Box{};
    for (auto& other : m_buffers)
        if (other.get() != buffer)
            other->stale.add(m_damage);

    wl_surface* surface = m_surface.get();
    wl_surface_attach(surface, buffer->buffer.get(), 0, 0);
    damage_strips();
    // Buffer and surface coordinates are the same here (scale 1, no
    // transform); before version 4 only the surface's form exists.
    const bool buffer_damage = wl_surface_get_version(surface) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
    for (const Box& strip : m_damage_strips) {
        if (buffer_damage)
            wl_surface_damage_buffer(surface, strip.left, strip.top, strip.right - strip.left,
                                     strip.bottom - strip.top);
        else
            wl_surface_damage(surface, strip.left, strip.top, strip.right - strip.left, strip.bottom - strip.top);
    }
    m_frame_callback.reset(wl_surface_frame(surface));
    if (m_frame_callback)
        wl_callback_add_listener(m_frame_callback.get(), &kFrameListener, this);
    if (before_commit)
        before_commit();
    wl_surface_commit(surface);
    buffer->busy = true;
    m_damage = Box{};
    m_requests_since_frame = 0;
}

void ShmSurface::on_frame_done(void* data, wl_callback*, uint32_t)
{
    static_cast<ShmSurface*>(data)->frame_done();
}

void ShmSurface::frame_done()
{
    m_frame_callback.reset();
}

void ShmSurface::on_buffer_release(void* data, wl_buffer*)
{
    static_cast<Buffer*>(data)->busy = false;
}

}  // namespace platform::wayland
