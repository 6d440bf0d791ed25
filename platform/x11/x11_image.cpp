// The picture that paints reach the server through.
//
// Back buffers are 24-bit (blue, green, red); the server wants its own
// format, on a 24-bit screen 32 bits a pixel. Each paint converts and sends
// only the box of pixels that changed since the last one, and looks for
// them only where the window was marked for repainting: five times a second
// most of the face stays as it was.
#include "platform/common/rect_math.h"
#include "platform/x11/x11_internal.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

namespace platform::x11 {

namespace {

// How long a paint may wait for the server to finish reading the last one.
constexpr std::chrono::milliseconds kCompletionWait{250};

int shift_of(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The 8-bit red, green and blue of pixel x of a bitmap row: blue, green,
// red bytes, or one byte of a 3-3-2 palette.
void read_colour(const uint8_t* row, int bpp, int x, unsigned long& red, unsigned long& green, unsigned long& blue)
{
    if (bpp >= 3) {
        const uint8_t* p = row + x * bpp;
        blue = p[0], green = p[1], red = p[2];
    } else {
        const uint8_t i = row[x];
        red = (i & 0xE0u) * 255 / 0xE0, green = ((i >> 2) & 7u) * 255 / 7, blue = (i & 3u) * 255 / 3;
    }
}

}  // namespace

bool SharedSegment::create(size_t bytes)
{
    reset();
    Connection& c = connection();
    m_info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_info.shmid < 0)
        return false;
    void* address = shmat(m_info.shmid, nullptr, 0);
    m_info.shmaddr = address == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(address);
    m_info.readOnly = True;
    // Attaching fails late (a remote server, say), so wait and see.
    m_attached = m_info.shmaddr && succeeds([&] { XShmAttach(c.display, &m_info); });
    // Marked for removal now, it goes once both sides detach, even if the
    // program dies.
    shmctl(m_info.shmid, IPC_RMID, nullptr);
    if (!m_attached) {
        reset();
        return false;
    }
    return true;
}

void SharedSegment::reset()
{
    if (m_attached) {
        Connection& c = connection();
        XShmDetach(c.display, &m_info);
        XSync(c.display, False);
        m_attached = false;
    }
    if (m_info.shmaddr) {
        shmdt(m_info.shmaddr);
        m_info.shmaddr = nullptr;
    }
}

ServerImage::~ServerImage()
{
    release();
}

void ServerImage::release()
{
    // The server lets go of the segment before its description goes.
    m_shm.reset();
    m_image.reset();
    m_own_pixels.reset();
    m_shared = false;
    m_in_flight = false;
    m_last.clear();
    m_send_all = true;
}

bool ServerImage::ensure(int width, int height, PixelForm form)
{
    if (m_image && m_image->width == width && m_image->height == height && m_form == form)
        return true;
    release();
    Connection& c = connection();
    m_form = form;
    Visual* visual = form == PixelForm::translucent ? c.translucent_visual : c.visual;
    const unsigned depth = form == PixelForm::translucent ? 32u : static_cast<unsigned>(c.depth);

    if (c.has_shm) {
        UniqueXImage image(XShmCreateImage(c.display, visual, depth, ZPixmap, nullptr,
                                           m_shm.info(), static_cast<unsigned>(width), static_cast<unsigned>(height)));
        if (image && m_shm.create(static_cast<size_t>(image->bytes_per_line) * height)) {
            image->data = m_shm.data();
            m_image = std::move(image);
            m_shared = true;
        }
    }
    if (!m_image) {
        UniqueXImage image(XCreateImage(c.display, visual, depth, ZPixmap, 0, nullptr,
                                        static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0));
        if (!image)
            return false;
        m_own_pixels.reset(new (std::nothrow) char[static_cast<size_t>(image->bytes_per_line) * height]());
        if (!m_own_pixels)
            return false;
        image->data = m_own_pixels.get();
        m_image = std::move(image);
    }
    m_red_shift = shift_of(m_image->red_mask);
    m_green_shift = shift_of(m_image->green_mask);
    m_blue_shift = shift_of(m_image->blue_mask);
    m_true_colour = form == PixelForm::translucent || is_true_colour();
    m_standard_layout = m_true_colour && m_image->bits_per_pixel == 32 && m_image->byte_order == LSBFirst &&
                        m_image->red_mask == 0xFF0000 && m_image->green_mask == 0xFF00 &&
                        m_image->blue_mask == 0xFF;
    return true;
}

void ServerImage::convert_span(BitmapObject& bitmap, int y, int x0, int x1)
{
    const uint8_t* src = bitmap.row(y);
    const int bpp = bytes_per_pixel(bitmap.format);
    if (m_standard_layout && bpp >= 3) {
        auto* dst = reinterpret_cast<uint8_t*>(m_image->data + static_cast<ptrdiff_t>(y) * m_image->bytes_per_line);
        // Four bytes in, the fourth masked off, four bytes out; the last
        // pixel of the span is copied bytewise so the read never passes the
        // end of the row.
        int x = x0;
        for (; x + 1 < x1; ++x) {
            std::memcpy(dst + 4 * x, src + x * bpp, 4);
            dst[4 * x + 3] = 0;
        }
        if (x < x1) {
            const uint8_t* p = src + x * bpp;
            const uint8_t last[4] = {p[0], p[1], p[2], 0};
            std::memcpy(dst + 4 * x, last, 4);
        }
        return;
    }
    // Pictures hold few colours, and runs of one colour: the last colour's
    // cell is kept at hand.
    ColorRef last_colour = 0;
    unsigned long last_pixel = 0;
    bool have_last = false;
    for (int x = x0; x < x1; ++x) {
        unsigned long red, green, blue;
        read_colour(src, bpp, x, red, green, blue);
        if (!m_true_colour) {
            const ColorRef colour = static_cast<ColorRef>(red | green << 8 | blue << 16);
            if (!have_last || colour != last_colour) {
                last_colour = colour;
                last_pixel = pixel_of(colour);
                have_last = true;
            }
            XPutPixel(m_image.get(), x, y, last_pixel);
            continue;
        }
        // Scale each channel to its mask's width, then move it into place.
        auto place = [](unsigned long value, unsigned long mask, int shift) {
            const unsigned long max = mask >> shift;
            return ((value * max / 255) << shift) & mask;
        };
        XPutPixel(m_image.get(), x, y,
                  place(red, m_image->red_mask, m_red_shift) | place(green, m_image->green_mask, m_green_shift) |
                      place(blue, m_image->blue_mask, m_blue_shift));
    }
}

// A paint that failed (its window destroyed by another client, say) is
// never completed, so the wait has a limit. Past it the next paint goes
// ahead: at worst a server that is merely slow shows one picture half old,
// half new.
void ServerImage::wait_for_completion()
{
    ::Display* display = connection().display;
    const auto is_completion = [](::Display*, XEvent* e, XPointer) -> Bool {
        return e->type == connection().shm_completion;
    };
    const auto deadline = std::chrono::steady_clock::now() + kCompletionWait;
    XEvent event;
    while (!XCheckIfEvent(display, &event, is_completion, nullptr)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
    m_in_flight = false;
}

// The smallest box holding every pixel of `part` that differs from the last
// picture sent, which it then records; empty when nothing changed. After
// send_all, or when the picture's size changed, the whole picture. Sets
// `looked` to the part of the picture it compared (or took whole), and
// m_changed to the stretch of each row that changed.
RECT ServerImage::changed_box(BitmapObject& bitmap, const RECT& part, RECT& looked)
{
    const int bpp = bytes_per_pixel(bitmap.format);
    const size_t stride = static_cast<size_t>(bitmap.width) * bpp;
    const bool everything = m_send_all || m_last_stride != stride || m_last.size() != stride * bitmap.height;
    m_send_all = false;
    m_changed.clear();
    if (everything) {
        m_last.resize(stride * bitmap.height);
        m_last_stride = stride;
        for (int y = 0; y < bitmap.height; ++y) {
            std::memcpy(m_last.data() + stride * y, bitmap.row(y), stride);
            m_changed.push_back(RowSpan{y, 0, bitmap.width});
        }
        looked = RECT{0, 0, bitmap.width, bitmap.height};
        return looked;
    }
    const RECT within = intersected(part, RECT{0, 0, bitmap.width, bitmap.height});
    looked = within;
    RECT box{bitmap.width, bitmap.height, 0, 0};
    if (is_empty(within))
        return box;
    const size_t from = static_cast<size_t>(within.left) * bpp, to = static_cast<size_t>(within.right) * bpp;
    const size_t bytes = to - from;
    for (int y = within.top; y < within.bottom; ++y) {
        const uint8_t* now = bitmap.row(y) + from;
        uint8_t* last = m_last.data() + stride * y + from;
        if (std::memcmp(now, last, bytes) == 0)
            continue;
        // The row differs somewhere: its first and last differing bytes,
        // eight at a time where they are equal.
        size_t first = 0, end = bytes;
        while (first + 8 <= bytes && std::memcmp(now + first, last + first, 8) == 0)
            first += 8;
        while (now[first] == last[first])
            ++first;
        while (end >= first + 8 && std::memcmp(now + end - 8, last + end - 8, 8) == 0)
            end -= 8;
        while (now[end - 1] == last[end - 1])
            --end;
        std::memcpy(last + first, now + first, end - first);
        const RowSpan span{y, static_cast<int>((from + first) / bpp), static_cast<int>((from + end - 1) / bpp) + 1};
        m_changed.push_back(span);
        box.left = std::min(box.left, span.left);
        box.right = std::max(box.right, span.right);
        box.top = std::min(box.top, y);
        box.bottom = y + 1;
    }
    return box;
}

void ServerImage::convert_translucent_span(BitmapObject& bitmap, int y, int x0, int x1)
{
    const uint8_t* src = bitmap.row(y);
    const int bpp = bytes_per_pixel(bitmap.format);
    auto* dst = reinterpret_cast<uint32_t*>(m_image->data + static_cast<ptrdiff_t>(y) * m_image->bytes_per_line);
    const unsigned long alpha = 0xFFFFFFFFul & ~(m_image->red_mask | m_image->green_mask | m_image->blue_mask);
    for (int x = x0; x < x1; ++x) {
        unsigned long red, green, blue;
        read_colour(src, bpp, x, red, green, blue);
        // The picture's white is the ground the face stands on: fully
        // transparent, and black, as premultiplied alpha wants. Every other
        // pixel is opaque.
        const bool ground = red == 255 && green == 255 && blue == 255;
        if (m_standard_layout) {
            dst[x] = ground ? 0u : static_cast<uint32_t>(0xFF000000u | red << 16 | green << 8 | blue);
            continue;
        }
        const unsigned long pixel = ground ? 0ul
                                           : alpha | ((red << m_red_shift) & m_image->red_mask) |
                                                 ((green << m_green_shift) & m_image->green_mask) |
                                                 ((blue << m_blue_shift) & m_image->blue_mask);
        XPutPixel(m_image.get(), x, y, pixel);
    }
}

RECT ServerImage::put(::Drawable target, GC gc, int x, int y, BitmapObject& bitmap, PixelForm form, const RECT& part)
{
    Connection& c = connection();
    if (!ensure(bitmap.width, bitmap.height, form))
        return RECT{0, 0, 0, 0};
    RECT covered{0, 0, 0, 0};
    const RECT box = changed_box(bitmap, part, covered);
    if (is_empty(box))
        return covered;
    // The server may still be reading the last picture from shared memory.
    if (m_shared && m_in_flight)
        wait_for_completion();
    // The picture holds every pixel as it was last sent: only what changed
    // is converted, though the whole box goes to the drawable.
    for (const RowSpan& span : m_changed) {
        if (form == PixelForm::translucent)
            convert_translucent_span(bitmap, span.y, span.left, span.right);
        else
            convert_span(bitmap, span.y, span.left, span.right);
    }
    // One box: each further request costs the server more than the pixels
    // of the box around the hand's path (strips of sixteen rows along it
    // cost the server a third more under a compositing manager, which
    // gained nothing from the smaller damage).
    const unsigned w = static_cast<unsigned>(box.right - box.left), h = static_cast<unsigned>(box.bottom - box.top);
    if (m_shared) {
        XShmPutImage(c.display, target, gc, m_image.get(), box.left, box.top, x + box.left, y + box.top, w, h, True);
        m_in_flight = true;
    } else {
        XPutImage(c.display, target, gc, m_image.get(), box.left, box.top, x + box.left, y + box.top, w, h);
    }
    return covered;
}

}  // namespace platform::x11
