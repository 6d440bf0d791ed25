// The clock window: a frameless form whose outline is the face it draws.
#pragma once

#include "app/face_theme.h"
#include "classlib/forms.h"
#include "classlib/graphics.h"

#include <memory>
#include <string>
#include <string_view>

// The width and height the face is designed at, in pixels; every length
// in DrawFace is given at this size.
constexpr int kBackBufferSize = 600;
// The sizes the face can be drawn at.
constexpr int kMinFaceSize = 120;
constexpr int kMaxFaceSize = 2400;

// The one place a length of the 600-pixel design becomes a length at the
// face's size: multiplied by size / 600 and rounded to the nearest pixel
// (halves up), once. At 600 every length is itself.
class FaceScale {
public:
    explicit constexpr FaceScale(int size) : m_size(size) {}
    constexpr int size() const { return m_size; }
    // A non-negative length or position of the design.
    constexpr int operator()(int design) const
    {
        return static_cast<int>((2 * static_cast<long long>(design) * m_size + kBackBufferSize) /
                                (2 * kBackBufferSize));
    }
    // A pen width or font size, which never shrinks to nothing.
    constexpr int at_least_one(int design) const
    {
        const int scaled = (*this)(design);
        return scaled < 1 ? 1 : scaled;
    }

private:
    int m_size;
};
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

class TForm1 : public platform::TForm {
public:
    TForm1();
    ~TForm1() override;

    // The side of the face in pixels that forms made from now on draw at;
    // kBackBufferSize unless the command line asked for another.
    static void SetFaceSizeOfNewForms(int pixels);
    int FaceSize() const { return FScale.size(); }
    // The theme and rim that forms made from now on draw with; the classic
    // colours without a rim unless the command line asked for others.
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
    void UpdateClock();
    // Draws the whole face for the current local time into the back buffer.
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

    const FaceScale FScale;
    const FaceLook FLook;
    FaceTheme FShown = FaceTheme::classic;
    FaceOutliner FOutliner;
    // Where the window was when the user's last move began.
    platform::TPoint FMoveStart{};
    std::unique_ptr<platform::TBitmap> FBackBuffer;
    // The date line, kept so that drawing it allocates nothing once it fits.
    std::string FDateText;
};

extern TForm1* Form1;
