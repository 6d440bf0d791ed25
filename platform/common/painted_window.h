// What the windows of the backends that paint from their own loop (X11,
// Wayland) share about repainting: the part marked for the next paint, the
// paint itself as the program's messages, and the three calls of platform.h
// that mark a window and bring the paint on.
#pragma once

#include "platform/common/rect_math.h"
#include "platform/platform.h"

namespace platform::common {

class PaintedWindow {
public:
    // Paints now if a paint is due and the window can show it.
    virtual void paint_if_needed() = 0;
    // Sends what the paint asked of the window system without waiting for
    // the loop to.
    virtual void send_requests() = 0;

    // A paint is due: the window gets WM_ERASEBKGND and WM_PAINT at the
    // next chance. A paint may be due with nothing marked in `paint_part`,
    // when the window itself knows what the paint must bring.
    bool paint_due = false;
    // What the next paint brings up to date, in the picture's pixels.
    RECT paint_part{0, 0, 0, 0};
    // A paint is under way; the program's handlers may ask for another,
    // which waits for the next chance.
    bool in_paint = false;

    void mark_all()
    {
        paint_due = true;
        paint_part = kEverywhere;
    }

    void mark(const RECT& rect)
    {
        paint_due = true;
        paint_part = united(paint_part, rect);
    }

protected:
    ~PaintedWindow() = default;

    // Delivers the paint to the sink when one is due and none is under
    // way; what was marked is then up to date.
    void deliver_paint(WindowSink& sink)
    {
        if (!paint_due || in_paint)
            return;
        paint_due = false;
        in_paint = true;
        for (uint32_t msg : {WM_ERASEBKGND, WM_PAINT}) {
            TMessage message;
            message.Msg = msg;
            sink.window_message(message);
        }
        paint_part = RECT{0, 0, 0, 0};
        in_paint = false;
    }
};

inline void InvalidateWindow(PaintedWindow* window)
{
    window->mark_all();
}

inline void InvalidateWindowRect(PaintedWindow* window, const RECT& rect)
{
    window->mark(rect);
}

inline void UpdateWindow(PaintedWindow* window)
{
    window->paint_if_needed();
    window->send_requests();
}

}  // namespace platform::common
