// The clock window: a frameless form whose outline is the face it draws.
#pragma once

#include "app/face_size.h"
#include "app/face_theme.h"
#include "classlib/forms.h"
#include "classlib/graphics.h"
#include "shape/Reg.h"

#include <memory>
#include <string>
#include <string_view>

// Pixels of this colour are cut out of the window.
constexpr platform::TColor kTransparentColor = platform::clWhite;

// The point at `radius` pixels from `centre` in the direction `angle`, in
// whole degrees clockwise from twelve o'clock.
platform::TPoint PointOnDial(platform::TPoint centre, int radius, int angle);

// The angles of the three hands, in whole degrees, for a time of day. The
// hour hand's is not reduced below 360: from 13:00 on it lies in 390..719.
struct HandAngles {
    int hour, minute, second;
};
HandAngles AnglesOfHands(int hour, int minute, int second, int millisecond);

// What the command line asks of a clock; a form reads it when it is made.
struct ClockOptions {
    // The side of the face in the desktop's logical pixels.
    int size = kBackBufferSize;
    FaceLook look;
    // The monitor to show the clock on, by its name; empty for the primary.
    std::string monitor;
    // The face is never bigger than its monitor, as the program's clock
    // must be seen whole; a face drawn as a picture (an icon, a test's)
    // takes its size as given.
    bool fit_monitor = false;
};

class TForm1 : public platform::TForm {
public:
    TForm1();
    ~TForm1() override;

    // The options forms made from now on take; the defaults unless the
    // command line asked for others.
    static void SetOptionsOfNewForms(const ClockOptions& options);
    static const ClockOptions& OptionsOfNewForms();

    // The size of the options of new forms alone: the side of the face in
    // the desktop's logical pixels. The face is drawn at that size times
    // the display's scale.
    static void SetFaceSizeOfNewForms(int pixels);
    // The face's side in logical pixels, and in the device pixels it is
    // drawn at.
    int FaceSize() const { return FSize; }
    int DeviceFaceSize() const { return FScale.size(); }
    // The display scale the face is drawn for now.
    platform::DisplayScale ShownScale() const { return FDisplayScale; }
    // The look of the options of new forms alone: the classic colours
    // without a rim unless the command line asked for others.
    static void SetLookOfNewForms(FaceLook look);
    // The theme the last DrawFace drew: classic, light or dark.
    FaceTheme ShownTheme() const { return FShown; }

    std::string_view ClassName() const override { return "TForm1"; }

    platform::TTimer* Timer1 = nullptr;

    // Handlers, bound by name from the form resource.
    void FormCreate(platform::TObject& Sender);
    void FormDestroy(platform::TObject& Sender);
    void FormPaint(platform::TObject& Sender);
    void Timer1Timer(platform::TObject& Sender);

    // Draws the face, reshapes the window from it and marks it for painting.
    // Where the window's outline only takes clicks (a compositing desktop),
    // the outline is the dial alone: everything but the second hand, which
    // moves on every tick; it is handed over only when the dial changed.
    void UpdateClock();
    // Draws the whole face for the current local time into the back buffer.
    // When only the second hand moved since the last call, the dial is
    // restored from its saved copy where the second hand was, and the
    // second hand drawn at its new place.
    void DrawFace();

    // The back buffer; exists from FormCreate to FormDestroy.
    const platform::TBitmap* BackBuffer() const { return FBackBuffer.get(); }

protected:
    std::string_view FormResource() const override;
    platform::TNotifyEvent MethodAddress(std::string_view name) override;
    bool BindComponent(std::string_view name, platform::TComponent& component) override;
    void Dispatch(platform::TMessage& message) override;

private:
    void CMShowingChanged(platform::TMessage& message);
    void WMEraseBkgnd(platform::TMessage& message);
    void WMLButtonDown(platform::TMessage& message);
    void WMRButtonDown(platform::TMessage& message);
    void WMExitSizeMove(platform::TMessage& message);
    void WMDisplayChange(platform::TMessage& message);
    void WMDpiChanged(platform::TMessage& message);
    void WMSeenChanged(platform::TMessage& message);
    // Sizes the back buffer and the window's client size for the scale.
    void SizeForScale(platform::DisplayScale scale);
    // The monitor the window is on, in screen units; before the window is
    // made, the one it is to be made on.
    platform::RECT MonitorRect();

    platform::TPoint Dial(int radius, int angle) const;
    // A stroke of the face; with --outline it is first drawn wider by the
    // rim on each side, in its rim colour.
    void Stroke(platform::TColor colour, int width, platform::TPoint from, platform::TPoint to);
    // Everything but the second hand.
    void DrawDial(const FacePalette& colours, const HandAngles& angles);
    // The box of the back buffer changed: it is scanned again for the
    // outline and repainted.
    void Changed(const platform::TRect& box);

    // The face's side in logical pixels, as the user gave it.
    const int FSize;
    platform::DisplayScale FDisplayScale;
    // Every length of the design at the size the face is drawn at, in
    // device pixels.
    FaceScale FScale;
    const FaceLook FLook;
    const bool FFitMonitor;
    // What SizeForScale has said, once each: the picture would have been
    // larger than any the face is drawn in, or than its monitor.
    bool FSaidPictureCapped = false, FSaidMonitorCapped = false;
    FaceTheme FShown = FaceTheme::classic;
    FaceOutliner FOutliner;
    // Where the window was when the user's last move began.
    platform::TPoint FMoveStart{};
    std::unique_ptr<platform::TBitmap> FBackBuffer;
    // The date line, kept so that drawing it allocates nothing once it fits.
    std::string FDateText;

    // The dial as last drawn and what it shows: the angles of the hour and
    // minute hands, the theme and the date line.
    std::unique_ptr<platform::TBitmap> FDial;
    bool FDialDrawn = false;
    int FDialHour = 0, FDialMinute = 0;
    FaceTheme FDialTheme = FaceTheme::classic;
    std::string FDialDate;
    // The window has the dial as its outline for clicks.
    bool FDialSent = false;
    // Someone can see the window; while no one can, the clock neither
    // ticks nor draws.
    bool FSeen = true;
    // The box the second hand, rim included, covers in the back buffer.
    platform::TRect FSecondHandBox{};
    // The runs of the back buffer's rows as the outline was last made from
    // them, and the box changed since (none when it is empty).
    TRowRuns FRuns;
    platform::TRect FRescan{};
    // The box of the back buffer changed since the window was last marked
    // for repainting.
    platform::TRect FRepaint{};
};

extern TForm1* Form1;
