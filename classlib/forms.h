// The application object, forms and timers of the class library.
#pragma once

#include "classlib/form_resource.h"
#include "classlib/graphics.h"
#include "platform/platform.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject& sender)>;

// An object a form owns and a form resource can create by class name.
class TComponent : public TObject {
public:
    std::string Name;
};

// Calls OnTimer every Interval milliseconds while Enabled, from the message
// loop. An exception that leaves OnTimer goes to the application's report
// and the timer keeps firing.
class TTimer final : public TComponent, private TimerSink {
public:
    TTimer() = default;
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return m_interval; }
    void SetInterval(unsigned interval_ms);
    TNotifyEvent OnTimer;

    // Arms the timer with the current settings; a timer made by a form
    // resource is armed once all its properties are read.
    void Arm();

private:
    void timer_fired() noexcept override;

    bool m_enabled = true;
    unsigned m_interval = 1000;
    bool m_loading = true;
    TimerId m_id = 0;
};

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter };

// What a form's paint handler draws with: it copies pictures to the window.
class TFormCanvas {
public:
    explicit TFormCanvas(class TForm& owner) : m_owner(owner) {}
    // Copies the bitmap to the window with its top-left corner at (x, y).
    void Draw(int x, int y, const TBitmap& bitmap);

private:
    TForm& m_owner;
};

// A top-level window whose properties, components and event handlers come
// from a form resource. Derived forms name their resource and publish their
// handlers; see NewForm.
class TForm : public TComponent, private WindowSink {
public:
    TForm();
    ~TForm() override;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    // The class name the form resource must give for this form.
    virtual std::string_view ClassName() const = 0;

    // The window's handle; the window is made on first use.
    HWND Handle();
    bool HandleAllocated() const { return m_handle != nullptr; }

    void Show();
    void Hide();
    bool Visible() const { return m_visible; }
    // Closes the form the ordinary way; closing the main form ends the program.
    void Close();
    // Marks the whole window for repainting.
    void Invalidate();
    // Marks part of the window for repainting, in the window's device
    // pixels (those of a bitmap drawn at (0, 0) on its canvas).
    void InvalidateRect(const TRect& rect);
    // Repaints what is marked now, before returning.
    void Update();
    // Sends a message to the form's handlers, as the system would.
    void Perform(uint32_t msg, uintptr_t wparam = 0, intptr_t lparam = 0);

    // Properties, set from the form resource.
    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    TPosition Position = TPosition::poDesigned;
    bool Scaled = true;
    TColor Color = clSilver;
    std::string Caption;
    TIcon Icon;
    // The monitor the window is made on, by its name; empty for the one
    // the system picks. Read when the window is made.
    std::string Monitor;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnPaint;
    TNotifyEvent OnMouseDown;

    TFormCanvas Canvas{*this};

    // Reads the form resource, creating components and binding handlers,
    // then runs OnCreate. An exception from OnCreate is reported and the form
    // is created all the same; one from the resource is raised.
    void Load();
    // Runs OnDestroy; called once, before the form is deleted.
    void BeforeDestruction();

protected:
    // The text of the form's resource.
    virtual std::string_view FormResource() const = 0;
    // The published handler of that name, or an empty function.
    virtual TNotifyEvent MethodAddress(std::string_view name);
    // Binds a component made by the resource to the field of its name;
    // false when the form has no such field.
    virtual bool BindComponent(std::string_view name, TComponent& component);
    // Routes a message to its handler; derived forms handle their own
    // message numbers and pass the rest on.
    virtual void Dispatch(TMessage& message);
    // The class library's own handling of a message.
    void DefaultHandler(TMessage& message);

private:
    friend class TFormCanvas;
    void window_message(TMessage& message) noexcept override;
    void apply_form_property(const ResourceProperty& property);
    void load_component(const ResourceObject& object);
    TNotifyEvent bind_handler(const std::string& object, const ResourceProperty& property);
    void showing_changed();

    HWND m_handle = nullptr;
    bool m_visible = false;
    bool m_shown_before = false;
    bool m_destroyed = false;
    std::vector<std::unique_ptr<TComponent>> m_components;
};

// A table entry of a form's published handlers.
template <class Form>
struct PublishedMethod {
    std::string_view name;
    void (Form::*method)(TObject& sender);
};

// Looks a handler up in a form's table of published handlers.
template <class Form, size_t N>
TNotifyEvent FindPublished(Form* form, const PublishedMethod<Form> (&table)[N], std::string_view name)
{
    for (const auto& entry : table)
        if (entry.name == name)
            return [form, method = entry.method](TObject& sender) { (form->*method)(sender); };
    return {};
}

// Deletes a form the way the class library does: OnDestroy first.
struct FormDeleter {
    void operator()(TForm* form) const
    {
        form->BeforeDestruction();
        delete form;
    }
};

template <class Form>
using FormPtr = std::unique_ptr<Form, FormDeleter>;

// Makes a form of class Form and loads it from its resource.
template <class Form>
FormPtr<Form> NewForm()
{
    FormPtr<Form> form(new Form());
    form->Load();
    return form;
}

// The program: its title, its forms, the message loop and the default report.
class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Readies the system. When it cannot be used, says why on stderr, and
    // the program will not run.
    void Initialize();
    // Makes a form, the first one becoming the main form. A form resource
    // that cannot be read is reported and the program will not run.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        reference = nullptr;
        if (m_failed_start)
            return;
        try {
            auto form = NewForm<Form>();
            reference = form.get();
            m_forms.push_back(FormPtr<TForm>(form.release()));
        } catch (const EFormResourceError& e) {
            m_failed_start = true;
            HandleException(e);
        }
    }
    // Shows the main form and runs the message loop until the main form
    // closes; then destroys the forms. Returns the program's exit status.
    int Run();
    void Terminate();

    TForm* MainForm() const { return m_forms.empty() ? nullptr : m_forms.front().get(); }
    std::string Title() const;
    void SetTitle(std::string title) { m_title = std::move(title); }

    // The default report of an exception that left an event handler: a
    // message box with the error icon, the title as caption and the message
    // with a full stop. While one report is open, further exceptions are not
    // reported again, so a fault that repeats on every tick opens one box,
    // not a stack of them.
    void HandleException(const std::exception& e);
    bool ReportOpen() const { return m_report_open; }

private:
    std::vector<FormPtr<TForm>> m_forms;
    std::string m_title;
    bool m_report_open = false;
    bool m_failed_start = false;
};

extern TApplication* const Application;

}  // namespace platform
