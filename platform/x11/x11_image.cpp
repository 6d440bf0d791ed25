// The picture that paints reach the server through.
//
// Back buffers are 24-bit (blue, green, red); the server wants its own
// format, on a 24-bit screen 32 bits a pixel. Only the spans the window's
// outline keeps are converted: the server clips the rest away anyway.
#include "platform/x11/x11_internal.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::x11 {

namespace {

int shift_of(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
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
}

bool ServerImage::ensure(int width, int height)
{
    if (m_image && m_image->width == width && m_image->height == height)
        return true;
    release();
    Connection& c = connection();

    if (c.has_shm) {
        UniqueXImage image(XShmCreateImage(c.display, c.visual, static_cast<unsigned>(c.depth), ZPixmap, nullptr,
                                           m_shm.info(), static_cast<unsigned>(width), static_cast<unsigned>(height)));
        if (image && m_shm.create(static_cast<size_t>(image->bytes_per_line) * height)) {
            image->data = m_shm.data();
            m_image = std::move(image);
            m_shared = true;
        }
    }
    if (!m_image) {
        UniqueXImage image(XCreateImage(c.display, c.visual, static_cast<unsigned>(c.depth), ZPixmap, 0, nullptr,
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
    m_standard_layout = m_image->bits_per_pixel == 32 && m_image->byte_order == LSBFirst &&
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
    for (int x = x0; x < x1; ++x) {
        unsigned long red, green, blue;
        if (bpp >= 3) {
            const uint8_t* p = src + x * bpp;
            blue = p[0], green = p[1], red = p[2];
        } else {
            const uint8_t i = src[x];  // 3-3-2 palette
            red = (i & 0xE0u) * 255 / 0xE0, green = ((i >> 2) & 7u) * 255 / 7, blue = (i & 3u) * 255 / 3;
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

void ServerImage::put(::Drawable target, GC gc, int x, int y, BitmapObject& bitmap, const std::vector<RECT>* spans)
{
    Connection& c = connection();
    if (!ensure(bitmap.width, bitmap.height))
        return;
    // The server may still be reading the last picture from shared memory.
    while (m_shared && m_in_flight) {
        XEvent event;
        XIfEvent(
            c.display, &event, [](::Display*, XEvent* e, XPointer) -> Bool { return e->type == connection().shm_completion; },
            nullptr);
        m_in_flight = false;
    }
    if (spans) {
        for (const RECT& r : *spans)
            for (int row = std::max(r.top, 0); row < std::min(r.bottom, bitmap.height); ++row)
                convert_span(bitmap, row, std::max(r.left, 0), std::min(r.right, bitmap.width));
    } else {
        for (int row = 0; row < bitmap.height; ++row)
            convert_span(bitmap, row, 0, bitmap.width);
    }
    const unsigned w = static_cast<unsigned>(bitmap.width), h = static_cast<unsigned>(bitmap.height);
    if (m_shared) {
        XShmPutImage(c.display, target, gc, m_image.get(), 0, 0, x, y, w, h, True);
        m_in_flight = true;
    } else {
        XPutImage(c.display, target, gc, m_image.get(), 0, 0, x, y, w, h);
    }
}

}  // namespace platform::x11
