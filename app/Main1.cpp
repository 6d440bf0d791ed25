#include "app/Main1.h"

#include "app/Main1_form.h"
#include "app/placement.h"
#include "app/position_store.h"
#include "platform/handles.h"
#include "shape/Reg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace platform;

TForm1* Form1 = nullptr;

namespace {

// pi to the precision of the extended (64-bit mantissa) type.
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// The options the next TForm1 made takes; see SetOptionsOfNewForms.
ClockOptions& options_of_new_forms()
{
    static ClockOptions options;
    return options;
}

// How often the clock wakes without its second hand: the minute hand steps
// every ten seconds, on the tenth second, and so does everything else the
// dial shows (the hour hand every two minutes, the date at midnight).
constexpr unsigned kMinuteStepInterval = 10000;

// Rounds to the nearest integer, a value exactly halfway to the even one.
int Round(long double value)
{
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace

TPoint PointOnDial(TPoint centre, int radius, int angle)
{
    const long double theta = static_cast<long double>(angle) * kPi / 180.0L;
    return TPoint{centre.x + Round(radius * std::sin(theta)), centre.y - Round(radius * std::cos(theta))};
}

HandAngles AnglesOfHands(int hour, int minute, int second, int millisecond)
{
    // Each hand moves in steps of one degree: the hour hand every two
    // minutes, the minute hand every ten seconds, the second hand every
    // 1000/6 ms.
    return HandAngles{30 * hour + minute / 2, (60 * minute + second) / 10, (6 * (1000 * second + millisecond)) / 1000};
}

TForm1::TForm1()
    : FSize(options_of_new_forms().size),
      FScale(options_of_new_forms().size),
      FLook(options_of_new_forms().look),
      FFitMonitor(options_of_new_forms().fit_monitor)
{
    Monitor = options_of_new_forms().monitor;
}
TForm1::~TForm1() = default;

void TForm1::SetOptionsOfNewForms(const ClockOptions& options)
{
    options_of_new_forms() = options;
}

const ClockOptions& TForm1::OptionsOfNewForms()
{
    return options_of_new_forms();
}

void TForm1::SetFaceSizeOfNewForms(int pixels)
{
    options_of_new_forms().size = pixels;
}

void TForm1::SetLookOfNewForms(FaceLook look)
{
    options_of_new_forms().look = std::move(look);
}

std::string_view TForm1::FormResource() const
{
    return kMain1Form;
}

TNotifyEvent TForm1::MethodAddress(std::string_view name)
{
    static constexpr PublishedMethod<TForm1> published[] = {
        {"FormCreate", &TForm1::FormCreate},
        {"FormDestroy", &TForm1::FormDestroy},
        {"FormPaint", &TForm1::FormPaint},
        {"Timer1Timer", &TForm1::Timer1Timer},
    };
    return FindPublished(this, published, name);
}

bool TForm1::BindComponent(std::string_view name, TComponent& component)
{
    if (name == "Timer1") {
        Timer1 = dynamic_cast<TTimer*>(&component);
        return Timer1 != nullptr;
    }
    return false;
}

void TForm1::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case CM_SHOWINGCHANGED:
        CMShowingChanged(message);
        break;
    case WM_ERASEBKGND:
        WMEraseBkgnd(message);
        break;
    case WM_LBUTTONDOWN:
        WMLButtonDown(message);
        break;
    case WM_RBUTTONDOWN:
        WMRButtonDown(message);
        break;
    case WM_EXITSIZEMOVE:
        WMExitSizeMove(message);
        break;
    case WM_DISPLAYCHANGE:
        WMDisplayChange(message);
        break;
    case WM_DPICHANGED:
        WMDpiChanged(message);
        break;
    case WM_SEENCHANGED:
        WMSeenChanged(message);
        break;
    default:
        TForm::Dispatch(message);
        break;
    }
}

void TForm1::FormCreate(TObject&)
{
    // The window is made on first use, below, at the face's size for the
    // scale a new window gets. Should the system put it on a monitor of
    // another scale, it says so with WM_DPICHANGED.
    FBackBuffer = std::make_unique<TBitmap>();
    FBackBuffer->SetPixelFormat(pf24bit);
    if (FLook.seconds == SecondHand::hidden)
        Timer1->SetInterval(kMinuteStepInterval);
    SizeForScale(GetDisplayScale(nullptr));
    UpdateClock();
    const DisplayScale shown = GetDisplayScale(Handle());
    if (shown.picture != FDisplayScale.picture || shown.screen != FDisplayScale.screen) {
        SizeForScale(shown);
        const RECT at = WindowScreenRect(Handle());
        SetWindowBounds(Handle(), RECT{at.left, at.top, at.left + ClientWidth, at.top + ClientHeight});
        UpdateClock();
    }
}

RECT TForm1::MonitorRect()
{
    // The monitor the window is on; before there is a window, the one it
    // is to be made on.
    const std::vector<MonitorInfo> monitors = Monitors();
    const MonitorInfo* on = FindMonitor(monitors, HandleAllocated() ? WindowMonitor(Handle()) : Monitor);
    return on ? on->rect : PrimaryMonitor(monitors).rect;
}

void TForm1::SizeForScale(DisplayScale scale)
{
    // No bigger than the monitor's shorter side, in device pixels: a face
    // larger than its monitor could never be seen whole, nor dragged back.
    int monitor_side = kMaxDeviceFaceSize;
    if (FFitMonitor) {
        const RECT monitor = MonitorRect();
        const long long shorter = std::min(monitor.right - monitor.left, monitor.bottom - monitor.top);
        if (shorter > 0)
            monitor_side =
                static_cast<int>(std::min<double>(std::floor(shorter * scale.picture / scale.screen), monitor_side));
    }
    const FaceSizes sizes = FaceSizesAt(FSize, scale.picture, scale.screen, monitor_side);
    if (sizes.capped) {
        // Said once for each reason: a scale that stays the same would say
        // it on every change of monitor.
        bool& said = monitor_side < kMaxDeviceFaceSize ? FSaidMonitorCapped : FSaidPictureCapped;
        if (!said) {
            char line[240];
            if (monitor_side < kMaxDeviceFaceSize)
                std::snprintf(line, sizeof line,
                              "dialclock: a face of %d pixels at the display's scale of %g would be bigger than its "
                              "monitor, %d pixels high; it is drawn %d pixels wide",
                              FSize, scale.picture, monitor_side, sizes.device);
            else
                std::snprintf(line, sizeof line,
                              "dialclock: a face of %d pixels at the display's scale of %g would be more than %d "
                              "pixels wide to draw; it is drawn %d pixels wide",
                              FSize, scale.picture, kMaxDeviceFaceSize, sizes.device);
            ReportWarning(line);
        }
        said = true;
    }
    FDisplayScale = scale;
    FScale = FaceScale(sizes.device);
    ClientWidth = ClientHeight = sizes.window;
    FBackBuffer->SetWidth(sizes.device);
    FBackBuffer->SetHeight(sizes.device);
    // The dial is drawn anew at the new size.
    FDial.reset();
    FDialDrawn = false;
}

void TForm1::FormDestroy(TObject&)
{
    FBackBuffer.reset();
}

void TForm1::FormPaint(TObject&)
{
    Canvas.Draw(0, 0, *FBackBuffer);
}

void TForm1::Timer1Timer(TObject&)
{
    UpdateClock();
    Update();
}

void TForm1::UpdateClock()
{
    DrawFace();
    // A report opened from now on looks like the face.
    LookOfErrorReports(FShown, FLook.rim);
    if (WindowOutlineRole(Handle()) == OutlineRole::input) {
        // The see-through white shows the face alone; the outline only
        // takes clicks. The second hand, which moves on every tick, takes
        // none, so the outline changes only with the dial, a few times a
        // minute.
        if (!FDialSent) {
            TRegion region;
            region.makeRgnFromBitmap(*FDial, kTransparentColor);
            UniqueRgn outline = region.CopyHandle();
            if (SetWindowInputRgn(Handle(), outline.get())) {
                outline.release();
                FDialSent = true;
            }
        }
    } else {
        // The outline is what shows: the whole face, on every tick. Only
        // the box that changed is scanned again.
        FDialSent = false;
        TRegion region;
        FRuns.Scan(*FBackBuffer, kTransparentColor, FRescan);
        FRescan = TRect{};
        region.makeRgnFromRuns(FRuns);
        UniqueRgn outline = region.CopyHandle();
        // The window owns the outline once it accepts it; a refused outline
        // stays ours and is deleted here.
        if (SetWindowRgn(Handle(), outline.get(), true))
            outline.release();
    }
    // Only what changed is painted again: the rest of the window shows the
    // picture as it is already.
    InvalidateRect(FRepaint);
    FRepaint = TRect{};
}

void TForm1::Changed(const TRect& box)
{
    auto unite = [](TRect& into, const TRect& box) {
        if (box.Left >= box.Right || box.Top >= box.Bottom)
            return;
        if (into.Left >= into.Right || into.Top >= into.Bottom) {
            into = box;
            return;
        }
        into = TRect{std::min(into.Left, box.Left), std::min(into.Top, box.Top), std::max(into.Right, box.Right),
                     std::max(into.Bottom, box.Bottom)};
    };
    unite(FRescan, box);
    unite(FRepaint, box);
}

TPoint TForm1::Dial(int radius, int angle) const
{
    // Every length is the 600-pixel design's, scaled here; the angles are
    // the same at every size.
    return PointOnDial(TPoint{FScale(300), FScale(300)}, FScale(radius), angle);
}

void TForm1::Stroke(TColor colour, int width, TPoint from, TPoint to)
{
    TCanvas& canvas = FBackBuffer->Canvas();
    if (FLook.rim == FaceRim::outline) {
        canvas.Pen.Color = FOutliner.RimFor(colour);
        canvas.Pen.Width = width + 2 * FScale.at_least_one(1);
        canvas.MoveTo(from.x, from.y);
        canvas.LineTo(to.x, to.y);
    }
    canvas.Pen.Color = colour;
    canvas.Pen.Width = width;
    canvas.MoveTo(from.x, from.y);
    canvas.LineTo(to.x, to.y);
}

void TForm1::DrawFace()
{
    // The clock is read once, so the date line and the hands always agree,
    // even across midnight.
    const TDateTime now = platform::Now();
    // The desktop is asked only when the theme follows it; the answer is
    // the one last heard, so asking every tick costs next to nothing.
    FShown = ThemeToShow(FLook.theme, FLook.theme == FaceTheme::automatic ? DesktopColorScheme()
                                                                          : ColorScheme::no_preference);
    const FacePalette& colours = PaletteOf(FShown);
    FormatDateTimeTo(FDateText, "yyyy/mm/dd dddd", now);
    int h, m, sec, ms;
    DecodeTime(now, h, m, sec, ms);
    const HandAngles angles = AnglesOfHands(h, m, sec, ms);
    const FaceScale& s = FScale;

    if (!FDialDrawn || angles.hour != FDialHour || angles.minute != FDialMinute || FShown != FDialTheme ||
        FDateText != FDialDate) {
        DrawDial(colours, angles);
        if (!FDial) {
            FDial = std::make_unique<TBitmap>();
            FDial->SetPixelFormat(pf24bit);
            FDial->SetWidth(s.size());
            FDial->SetHeight(s.size());
        }
        const size_t row_bytes = 3 * static_cast<size_t>(s.size());
        for (int y = 0; y < s.size(); ++y)
            std::memcpy(FDial->ScanLine(y), FBackBuffer->ScanLine(y), row_bytes);
        FDialDrawn = true;
        FDialHour = angles.hour;
        FDialMinute = angles.minute;
        FDialTheme = FShown;
        FDialDate = FDateText;
        FDialSent = false;
        Changed(TRect{0, 0, s.size(), s.size()});
    } else {
        // The dial is as it was: only the second hand's old place is
        // restored from it.
        const TRect& box = FSecondHandBox;
        const size_t bytes = 3 * static_cast<size_t>(box.Right - box.Left);
        for (int y = box.Top; y < box.Bottom; ++y)
            std::memcpy(FBackBuffer->ScanLine(y) + 3 * box.Left, FDial->ScanLine(y) + 3 * box.Left, bytes);
        Changed(box);
    }

    if (FLook.seconds == SecondHand::hidden) {
        FSecondHandBox = TRect{};
        return;
    }
    // The second hand, over everything else; its rim goes just before it,
    // over whatever lies under it, so it stands out from the other hands.
    const TPoint centre = Dial(0, 0);
    const TPoint tip = Dial(285, angles.second);
    const int width = s.at_least_one(3);
    Stroke(colours.second_hand, width, centre, tip);
    // Every pixel the stroke or its rim may have touched lies within the
    // pen's width, rim and one pixel more of the segment.
    const int reach = width + 2 * s.at_least_one(1) + 1;
    FSecondHandBox = TRect{std::max(0, std::min(centre.x, tip.x) - reach), std::max(0, std::min(centre.y, tip.y) - reach),
                           std::min(s.size(), std::max(centre.x, tip.x) + reach + 1),
                           std::min(s.size(), std::max(centre.y, tip.y) + reach + 1)};
    Changed(FSecondHandBox);
}

void TForm1::DrawDial(const FacePalette& colours, const HandAngles& angles)
{
    TCanvas& canvas = FBackBuffer->Canvas();
    const FaceScale& s = FScale;
    auto dial = [&](int radius, int angle) { return Dial(radius, angle); };

    canvas.Brush.Color = clWhite;
    canvas.FillRect(TRect{0, 0, s.size(), s.size()});

    const bool outlined = FLook.rim == FaceRim::outline;
    const int rim = s.at_least_one(1);

    // Minute ticks; twelve o'clock has its own double mark.
    for (int i = 1; i <= 59; ++i)
        Stroke(colours.minute_ticks, s.at_least_one(3), dial(283, 6 * i), dial(293, 6 * i));

    // Hour marks, heavier at three, six and nine.
    for (int i = 1; i <= 11; ++i)
        Stroke(colours.hour_marks, s.at_least_one((i == 3 || i == 6 || i == 9) ? 10 : 7), dial(230, 30 * i),
               dial(293, 30 * i));

    // The date line and the user's label above the hub, centred; their
    // white background stays see-through. Their glyphs get their rim from
    // the pixels of the line's cell.
    canvas.Font.Size = s.at_least_one(20);
    canvas.Font.Color = colours.date;
    canvas.Font.Style = fsBold;
    auto text_line = [&](TPoint at, const std::string& text) {
        canvas.TextOut(at.x, at.y, text);
        if (outlined) {
            const TRect cell{at.x - rim, at.y - rim, at.x + canvas.TextWidth(text) + rim,
                             at.y + canvas.TextHeight(text) + rim};
            FOutliner.Apply(*FBackBuffer, kTransparentColor, rim, cell);
        }
    };
    text_line(TPoint{s(160), s(400)}, FDateText);
    if (!FLook.label.empty()) {
        // As far above the hub as the date line's top is below it.
        const std::string& label = FLook.label;
        text_line(TPoint{s(300) - canvas.TextWidth(label) / 2, s(200) - canvas.TextHeight(label)}, label);
    }

    // Twelve o'clock: two strokes, one degree either side, so close that
    // both rims go first, lest one cover the other stroke.
    const TPoint twelve[][2] = {{dial(230, 1), dial(293, 1)}, {dial(230, 359), dial(293, 359)}};
    if (outlined) {
        canvas.Pen.Color = FOutliner.RimFor(colours.hour_marks);
        canvas.Pen.Width = s.at_least_one(7) + 2 * rim;
        for (const auto& mark : twelve) {
            canvas.MoveTo(mark[0].x, mark[0].y);
            canvas.LineTo(mark[1].x, mark[1].y);
        }
    }
    canvas.Pen.Color = colours.hour_marks;
    canvas.Pen.Width = s.at_least_one(7);
    for (const auto& mark : twelve) {
        canvas.MoveTo(mark[0].x, mark[0].y);
        canvas.LineTo(mark[1].x, mark[1].y);
    }

    // The hour and minute hands. Each hand's rim goes just before the hand,
    // over whatever lies under it (another hand, a mark, the date), so
    // that a hand crossing another stands out from it too.
    const TPoint centre = dial(0, 0);
    Stroke(colours.hands, s.at_least_one(12), centre, dial(180, angles.hour));
    Stroke(colours.hands, s.at_least_one(6), centre, dial(265, angles.minute));
}

void TForm1::CMShowingChanged(TMessage& message)
{
    TForm::Dispatch(message);
    // Hide the application's own top-level window, which would carry a
    // taskbar button. Only this program's windows are looked at, so a window
    // of another program that happens to carry our title is left alone.
    if (HWND app_window = FindOwnWindow(Application->Title()); app_window && app_window != Handle())
        ShowWindow(app_window, SW_HIDE);
}

void TForm1::WMEraseBkgnd(TMessage&)
{
    // The paint handler covers the whole window; erasing first would flash
    // the background colour.
}

void TForm1::WMLButtonDown(TMessage&)
{
    // Clicks on the face do nothing.
}

void TForm1::WMRButtonDown(TMessage&)
{
    // The face has no title bar to drag; the right button moves it instead.
    const RECT at = WindowScreenRect(Handle());
    FMoveStart = TPoint{at.left, at.top};
    BeginWindowMove(Handle());
}

void TForm1::WMExitSizeMove(TMessage&)
{
    // The user has put the clock somewhere: the next start puts it there.
    // A right click that moved nothing leaves the file alone, so a place
    // -geometry gave is not written back. The file keeps the place and the
    // size in logical pixels, which a change of scale leaves as they are.
    const RECT at = WindowScreenRect(Handle());
    if (at.left != FMoveStart.x || at.top != FMoveStart.y)
        RememberPlace(PlaceOf(Handle(), FSize, FDisplayScale.screen));
}

void TForm1::WMDisplayChange(TMessage&)
{
    // A screen that shrank or a monitor unplugged may leave the face where
    // no one can see it, or reach it to drag it back.
    const RECT at = WindowScreenRect(Handle());
    if (FitsOnAMonitor(Placement{at.left, at.top, ClientWidth}, MonitorRects()))
        return;
    const TPoint centre = CentredOn(PrimaryMonitorRect(), ClientWidth, ClientHeight);
    Left = centre.x;
    Top = centre.y;
    MoveWindow(Handle(), Left, Top);
}

void TForm1::WMDpiChanged(TMessage& message)
{
    // The window takes its new size and outline and is painted with the
    // face drawn for it before the loop lets the system show anything. It
    // keeps the centre of the rectangle the system suggests, or its own
    // without a suggestion; the size is the face's own at the new scale,
    // which is the suggested one unless the picture was capped.
    const RECT suggested =
        message.LParam ? *reinterpret_cast<const RECT*>(message.LParam) : WindowScreenRect(Handle());
    SizeForScale(GetDisplayScale(Handle()));
    // A face that would reach off its monitor at the new size is moved
    // onto it.
    const TPoint centred{
        static_cast<int>((static_cast<long long>(suggested.left) + suggested.right - ClientWidth) / 2),
        static_cast<int>((static_cast<long long>(suggested.top) + suggested.bottom - ClientHeight) / 2)};
    const TPoint at = KeptOn(MonitorRect(), centred, ClientWidth, ClientHeight);
    Left = at.x;
    Top = at.y;
    SetWindowBounds(Handle(), RECT{at.x, at.y, at.x + ClientWidth, at.y + ClientHeight});
    UpdateClock();
    Update();
}

void TForm1::WMSeenChanged(TMessage& message)
{
    // No one can see the face: nothing is drawn, scanned, reshaped or
    // painted, and the timer no longer wakes the program. Seen again, the
    // face is drawn at once for the time it is now, and the ticks take up
    // their rhythm on the wall clock. The timer is armed first, so a
    // failure to draw leaves the clock ticking.
    const bool seen = message.WParam != 0;
    if (seen == FSeen)
        return;
    FSeen = seen;
    Timer1->SetEnabled(seen);
    if (seen) {
        UpdateClock();
        Update();
    }
}
