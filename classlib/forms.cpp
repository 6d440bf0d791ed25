/*
 * Turns form resources into windows and timers, and routes events back to their handlers. Load
 * parses the text, fills the form's properties, then makes, binds and arms its timers before
 * OnCreate runs; the window itself waits until Handle is first called. System messages enter
 * through window_message and ticks through timer_fired, which both pass exceptions to the
 * application's report, while Perform dispatches directly and lets them reach its caller. The
 * application owns the forms: Initialize comes first, then CreateForm, then Run, which returns 1
 * at once when a start failure was recorded.
 */
#include "classlib/forms.h"

#include "classlib/icon_pixels.h"

#include <cstdio>

namespace platform {

namespace {

TApplication g_application;

[[noreturn]] void resource_error(const std::string& object, const ResourceProperty& property,
                                 const std::string& what)
{
    throw EFormResourceError("Form resource, line " + std::to_string(property.line) + ": " + what +
                             " " + object + "." + property.name);
}

[[noreturn]] void bad_value(const std::string& object, const ResourceProperty& property)
{
    throw EFormResourceError("Form resource, line " + std::to_string(property.line) + ": invalid value " +
                             property.value.spelling() + " for " + object + "." + property.name);
}

// Both bounds are inclusive. They are checked on the 64-bit value before it is narrowed, so
// 4294967297 is rejected instead of turning into 1.
int int_value(const std::string& object, const ResourceProperty& property, int64_t min, int64_t max)
{
    const ResourceValue& v = property.value;
    if (v.kind != ResourceValue::Kind::Integer || v.integer < min || v.integer > max)
        bad_value(object, property);
    return static_cast<int>(v.integer);
}

bool bool_value(const std::string& object, const ResourceProperty& property)
{
    const ResourceValue& v = property.value;
    if (v.kind == ResourceValue::Kind::Ident && v.text == "True")
        return true;
    if (v.kind == ResourceValue::Kind::Ident && v.text == "False")
        return false;
    bad_value(object, property);
}

// The index of the matching name becomes the enumerator, so a names table must keep the order of
// its enum: "bsDialog" at index 3 gives TBorderStyle::bsDialog, which is 3.
template <class Enum, size_t N>
Enum enum_value(const std::string& object, const ResourceProperty& property,
                const std::string_view (&names)[N])
{
    const ResourceValue& v = property.value;
    if (v.kind == ResourceValue::Kind::Ident)
        for (size_t i = 0; i < N; ++i)
            if (names[i] == v.text)
                return static_cast<Enum>(i);
    bad_value(object, property);
}

TColor color_value(const std::string& object, const ResourceProperty& property)
{
    const ResourceValue& v = property.value;
    // An identifier that names no colour falls through to bad_value, since its kind is not
    // Integer. A plain number works too: 255 is the same as clRed.
    if (v.kind == ResourceValue::Kind::Ident)
        if (auto color = ColorFromIdent(v.text))
            return *color;
    if (v.kind == ResourceValue::Kind::Integer && v.integer >= 0 && v.integer <= 0xFFFFFF)
        return static_cast<TColor>(v.integer);
    bad_value(object, property);
}

// An icon written as rows of characters, one a pixel: '.' is transparent,
// '0' to 'F' index the sixteen standard colours.
TIcon icon_value(const std::string& object, const ResourceProperty& property)
{
    const ResourceValue& v = property.value;
    if (v.kind != ResourceValue::Kind::StringList || v.list.empty())
        bad_value(object, property);
    IconPixels pixels;
    if (DecodeIconPixels(v.list, pixels).kind != IconPixelsFault::Kind::none)
        bad_value(object, property);
    TIcon icon;
    icon.Width = pixels.width;
    icon.Height = pixels.height;
    icon.Rgba = std::move(pixels.rgba);
    return icon;
}

// Runs an event handler; an exception that leaves it goes to the
// application's report instead of on up. Returns whether it ran to the end.
template <class Handler>
bool report_exceptions(TApplication& application, Handler&& handler)
{
    // Handlers must throw types derived from std::exception. Anything else passes through here and
    // ends the program when the caller is noexcept, as timer_fired and window_message are.
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        application.HandleException(e);
        return false;
    }
}

// Same order as TBorderStyle, and kPositions the same order as TPosition; enum_value relies on it.
constexpr std::string_view kBorderStyles[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                              "bsDialog", "bsToolWindow", "bsSizeToolWin"};
constexpr std::string_view kPositions[] = {"poDesigned", "poDefault", "poScreenCenter",
                                           "poDesktopCenter", "poMainFormCenter"};

}  // namespace

TApplication* const Application = &g_application;

// ---------------------------------------------------------------------------

TTimer::~TTimer()
{
    if (m_id)
        KillTimer(m_id);
}

void TTimer::Arm()
{
    // From here on the setters rearm at once; until the first Arm they just store their value, so
    // a half-read resource cannot start the timer.
    m_loading = false;
    // A running timer is dropped and set anew, so changing a setting also restarts the current
    // period.
    if (m_id) {
        KillTimer(m_id);
        m_id = 0;
    }
    // An interval of 0 leaves the timer off even while it is enabled.
    if (m_enabled && m_interval > 0) {
        m_id = SetTimer(m_interval, *this);
        if (!m_id)
            throw EOutOfResources("Not enough timers available");
    }
}

void TTimer::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!m_loading)
        Arm();
}

void TTimer::SetInterval(unsigned interval_ms)
{
    m_interval = interval_ms;
    if (!m_loading)
        Arm();
}

void TTimer::timer_fired() noexcept
{
    report_exceptions(*Application, [&] {
        if (OnTimer)
            OnTimer(*this);
    });
}

// ---------------------------------------------------------------------------

void TFormCanvas::Draw(int x, int y, const TBitmap& bitmap)
{
    // A bitmap without a handle has nothing to copy and is skipped.
    if (bitmap.Handle())
        PaintBitmap(m_owner.Handle(), x, y, bitmap.Handle());
}

// ---------------------------------------------------------------------------

TForm::TForm() = default;

// OnDestroy is not run here, because the derived part that holds the handlers is already gone.
// FormDeleter runs it through BeforeDestruction while the form is still whole.
TForm::~TForm()
{
    // Components go first: a timer must not fire into a half-destroyed form.
    m_components.clear();
    if (m_handle)
        DestroyFormWindow(m_handle);
}

HWND TForm::Handle()
{
    // The properties are read once, when the window is made. Setting Caption, ClientWidth or Icon
    // later does not reach an existing window.
    if (!m_handle) {
        WindowParams params;
        params.caption = Caption;
        params.client_width = ClientWidth;
        params.client_height = ClientHeight;
        // Every style other than bsNone gets the same sizeable frame.
        params.frame = BorderStyle == TBorderStyle::bsNone ? WindowFrame::none : WindowFrame::sizeable;
        params.color = static_cast<ColorRef>(Color);
        // An icon of another size is accepted from the resource but not passed to the window.
        if (Icon.Width == kIconSize && Icon.Height == kIconSize)
            params.icon_rgba = Icon.Rgba;
        params.monitor = Monitor;
        m_handle = CreateFormWindow(params, *this);
        if (!m_handle)
            throw EOutOfResources("Error creating window");
    }
    return m_handle;
}

// Calls Dispatch before returning and bypasses window_message, so an exception reaches the caller.
// Run depends on this to notice that the main form could not be shown.
void TForm::Perform(uint32_t msg, uintptr_t wparam, intptr_t lparam)
{
    TMessage message;
    message.Msg = msg;
    message.WParam = wparam;
    message.LParam = lparam;
    Dispatch(message);
}

void TForm::Show()
{
    m_visible = true;
    Perform(CM_SHOWINGCHANGED);
}

void TForm::Hide()
{
    m_visible = false;
    Perform(CM_SHOWINGCHANGED);
}

void TForm::Close()
{
    // The main form stays alive until the message loop has ended and Run destroys it. Another form
    // is merely hidden, so it can be shown again.
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::Invalidate()
{
    InvalidateWindow(Handle());
}

void TForm::InvalidateRect(const TRect& rect)
{
    InvalidateWindowRect(Handle(), RECT{rect.Left, rect.Top, rect.Right, rect.Bottom});
}

void TForm::Update()
{
    UpdateWindow(Handle());
}

void TForm::window_message(TMessage& message) noexcept
{
    report_exceptions(*Application, [&] { Dispatch(message); });
}

// Derived forms override this; messages they pass on end up in DefaultHandler.
void TForm::Dispatch(TMessage& message)
{
    DefaultHandler(message);
}

void TForm::DefaultHandler(TMessage& message)
{
    switch (message.Msg) {
    case WM_PAINT:
        if (OnPaint)
            OnPaint(*this);
        break;
    case WM_ERASEBKGND:
        // Color is read at each erase, so unlike the caption a changed colour shows the next time
        // the background is painted. The result 1 reports the background as erased.
        PaintBackground(Handle(), static_cast<ColorRef>(Color));
        message.Result = 1;
        break;
    case WM_LBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(*this);
        break;
    case WM_CLOSE:
        Close();
        break;
    case CM_SHOWINGCHANGED:
        showing_changed();
        break;
    default:
        break;
    }
}

void TForm::showing_changed()
{
    HWND handle = Handle();
    // Placement happens at the first showing alone; hiding and showing again leaves the window
    // where the user moved it.
    if (m_visible && !m_shown_before) {
        m_shown_before = true;
        if (Position == TPosition::poScreenCenter || Position == TPosition::poDesktopCenter ||
            Position == TPosition::poMainFormCenter) {
            // The three centring positions all centre the client area on the primary monitor. With
            // a monitor 1920 wide starting at 0 and a ClientWidth of 600, Left becomes 0 + (1920 -
            // 600) / 2 = 660.
            const RECT screen = PrimaryMonitorRect();
            Left = screen.left + (screen.right - screen.left - ClientWidth) / 2;
            Top = screen.top + (screen.bottom - screen.top - ClientHeight) / 2;
        }
        // With poDefault the window keeps the place it was made at. The move comes before
        // ShowWindow, so the window does not appear in one place and jump to another.
        if (Position != TPosition::poDefault)
            MoveWindow(handle, Left, Top);
    }
    ShowWindow(handle, m_visible ? SW_SHOW : SW_HIDE);
}

// The base form publishes no handlers, so a resource that names one is refused unless the derived
// form overrides this.
TNotifyEvent TForm::MethodAddress(std::string_view)
{
    return {};
}

bool TForm::BindComponent(std::string_view, TComponent&)
{
    return false;
}

// Handlers are looked up while the resource is read, so a misspelt name fails at load instead of
// leaving an event silently unhandled.
TNotifyEvent TForm::bind_handler(const std::string& object, const ResourceProperty& property)
{
    if (property.value.kind != ResourceValue::Kind::Ident)
        bad_value(object, property);
    TNotifyEvent handler = MethodAddress(property.value.text);
    if (!handler)
        throw EFormResourceError("Form resource, line " + std::to_string(property.line) + ": unknown handler " +
                                 property.value.text + " for " + object + "." + property.name);
    return handler;
}

void TForm::apply_form_property(const ResourceProperty& p)
{
    // Names match exactly, including case, and a property given twice keeps its last value. The
    // branches just store values; Handle and showing_changed use them later.
    const std::string& n = p.name;
    if (n == "Left")
        Left = int_value(Name, p, INT32_MIN, INT32_MAX);
    else if (n == "Top")
        Top = int_value(Name, p, INT32_MIN, INT32_MAX);
    else if (n == "ClientWidth")
        ClientWidth = int_value(Name, p, 0, 32767);
    else if (n == "ClientHeight")
        ClientHeight = int_value(Name, p, 0, 32767);
    else if (n == "BorderStyle")
        BorderStyle = enum_value<TBorderStyle>(Name, p, kBorderStyles);
    else if (n == "Position")
        Position = enum_value<TPosition>(Name, p, kPositions);
    else if (n == "Scaled")
        Scaled = bool_value(Name, p);
    else if (n == "Color")
        Color = color_value(Name, p);
    else if (n == "Caption" && p.value.kind == ResourceValue::Kind::String)
        Caption = p.value.text;
    else if (n == "Caption")
        bad_value(Name, p);
    else if (n == "Icon.Pixels")
        Icon = icon_value(Name, p);
    else if (n == "OnCreate")
        OnCreate = bind_handler(Name, p);
    else if (n == "OnDestroy")
        OnDestroy = bind_handler(Name, p);
    else if (n == "OnPaint")
        OnPaint = bind_handler(Name, p);
    else if (n == "OnMouseDown")
        OnMouseDown = bind_handler(Name, p);
    else
        resource_error(Name, p, "unknown property");
}

void TForm::load_component(const ResourceObject& object)
{
    if (object.class_name != "TTimer")
        throw EFormResourceError("Form resource, line " + std::to_string(object.line) + ": unknown class " +
                                 object.class_name + " of " + object.name);
    // The timer starts in its loading state, so the setters below do not arm it whatever order the
    // properties come in. If one of them is invalid, the unarmed timer is freed as the exception
    // leaves.
    auto timer = std::make_unique<TTimer>();
    timer->Name = object.name;
    for (const ResourceProperty& p : object.properties) {
        if (p.name == "Interval")
            timer->SetInterval(static_cast<unsigned>(int_value(object.name, p, 0, INT32_MAX)));
        else if (p.name == "Enabled")
            timer->SetEnabled(bool_value(object.name, p));
        else if (p.name == "OnTimer")
            timer->OnTimer = bind_handler(object.name, p);
        else
            resource_error(object.name, p, "unknown property");
    }
    // Binding precedes arming, so the form's field is set before the first tick. A form without
    // such a field still keeps the timer, which is why the result is ignored.
    BindComponent(object.name, *timer);
    // The pointer is empty after the move below, but the timer itself stays at its address. The
    // form owns it before Arm runs, which may throw.
    TTimer& armed = *timer;
    m_components.push_back(std::move(timer));
    armed.Arm();
}

void TForm::Load()
{
    const ResourceObject root = ParseFormResource(FormResource());
    if (root.class_name != ClassName())
        throw EFormResourceError("Form resource, line " + std::to_string(root.line) + ": class " +
                                 root.class_name + " given for a form of class " + std::string(ClassName()));
    // Set before the properties, whose error messages quote it.
    Name = root.name;
    for (const ResourceProperty& p : root.properties)
        apply_form_property(p);
    for (const ResourceObject& child : root.children)
        load_component(child);
    // Runs last, so the handler finds the properties set and the components bound.
    if (OnCreate)
        report_exceptions(*Application, [&] { OnCreate(*this); });
}

void TForm::BeforeDestruction()
{
    if (m_destroyed)
        return;
    // Set before the handler runs, so a nested call cannot run OnDestroy twice.
    m_destroyed = true;
    if (OnDestroy)
        report_exceptions(*Application, [&] { OnDestroy(*this); });
}

// ---------------------------------------------------------------------------

void TApplication::Initialize()
{
    try {
        InitializePlatform();
    } catch (const std::exception& e) {
        // Without the system there is no report to show; stderr it is.
        std::fprintf(stderr, "%s: %s\n", Title().c_str(), e.what());
        // CreateForm then makes no forms and Run returns 1.
        m_failed_start = true;
    }
}

std::string TApplication::Title() const
{
    return m_title.empty() ? DefaultApplicationTitle() : m_title;
}

int TApplication::Run()
{
    if (m_failed_start || !MainForm())
        return 1;
    if (!report_exceptions(*this, [&] { MainForm()->Show(); }))
        return 1;
    // The status is kept while the forms go; each removal runs that form's OnDestroy through
    // FormDeleter.
    const int status = RunMessageLoop();
    // Destroy the forms in reverse order of creation, main form last.
    while (!m_forms.empty())
        m_forms.pop_back();
    return status;
}

void TApplication::Terminate()
{
    // This only queues the request: the caller carries on, and Run returns 0 once the loop has
    // seen it.
    PostQuitMessage(0);
}

void TApplication::HandleException(const std::exception& e)
{
    if (m_report_open)
        return;
    std::string text = e.what();
    // "Stream read error" is shown as "Stream read error."; a message already ending in a full
    // stop is left alone.
    if (text.empty() || text.back() != '.')
        text.push_back('.');
    m_report_open = true;
    // Clears the flag on every way out of the function, so later exceptions are reported again.
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{m_report_open};
    // The report is the last resort: when it cannot be shown, its line
    // goes to stderr and nothing escapes to the event dispatch.
    try {
        ShowErrorBox(Title(), text);
    } catch (const std::exception&) {
        std::fprintf(stderr, "%s: %s\n", Title().c_str(), text.c_str());
    }
}

}  // namespace platform
