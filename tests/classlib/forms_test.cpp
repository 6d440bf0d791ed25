// Forms made from their resource, timers, and the default error report.
#include "classlib/forms.h"
#include "platform/headless/headless.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A form whose resource each test writes.
class TTestForm : public TForm {
public:
    // FormResource() hands this text to the form while NewForm builds it, so a test must assign it
    // before making the form. It is static because no form exists yet at that point, and it keeps
    // the last test's text until it is assigned again.
    static inline std::string resource;

    std::string_view ClassName() const override { return "TTestForm"; }

    void Created(TObject&) { ++created; }
    // The message has no full stop; the reports the tests expect end in one that HandleException
    // adds.
    void Boom(TObject&) { throw Exception("TTestForm.Boom: Broken"); }
    void Tick(TObject&) { ++ticks; }

    int created = 0;
    int ticks = 0;
    // Set by BindComponent while the resource is read; stays null when the resource has no object
    // named Clock.
    TTimer* Clock = nullptr;

protected:
    std::string_view FormResource() const override { return resource; }
    TNotifyEvent MethodAddress(std::string_view name) override
    {
        // A resource can name only the handlers in this table. Any other name, such as Createdd or
        // Tock, ends in the "unknown handler" error.
        static constexpr PublishedMethod<TTestForm> published[] = {
            {"Created", &TTestForm::Created}, {"Boom", &TTestForm::Boom}, {"Tick", &TTestForm::Tick}};
        return FindPublished(this, published, name);
    }
    bool BindComponent(std::string_view name, TComponent& component) override
    {
        // False tells the caller that the form has no field for this name.
        if (name != "Clock")
            return false;
        Clock = dynamic_cast<TTimer*>(&component);
        return true;
    }
};

std::string form_text(const std::string& body)
{
    return "object Main: TTestForm\n" + body + "end\n";
}

class FormsTest : public ::testing::Test {
protected:
    // Reports are kept globally by the headless backend, so those of an earlier test would upset
    // the counts.
    void SetUp() override { headless::clear_reports(); }
    // Runs even when an ASSERT leaves a test early, so a hook that captured the test's locals by
    // reference cannot be called after they are gone.
    void TearDown() override { headless::set_report_open_hook({}); }
};

}  // namespace

TEST_F(FormsTest, AppliesPropertiesAndBindsHandlersByName)
{
    TTestForm::resource = form_text(
        "  Caption = 'It''s here'\n  ClientWidth = 320\n  ClientHeight = 200\n  BorderStyle = bsNone\n"
        "  Position = poScreenCenter\n  Color = clGreen\n  Scaled = False\n  OnCreate = Created\n"
        "  object Clock: TTimer\n    Interval = 50\n    OnTimer = Tick\n  end\n");
    // Counted beforehand so that only the difference matters, whatever other timers are armed.
    const int timers = headless::armed_timers();
    auto form = NewForm<TTestForm>();
    EXPECT_EQ(form->Name, "Main");
    EXPECT_EQ(form->Caption, "It's here");
    EXPECT_EQ(form->ClientWidth, 320);
    EXPECT_EQ(form->BorderStyle, TBorderStyle::bsNone);
    EXPECT_EQ(form->Color, clGreen);
    EXPECT_FALSE(form->Scaled);
    EXPECT_EQ(form->created, 1);
    ASSERT_NE(form->Clock, nullptr);
    EXPECT_EQ(form->Clock->Interval(), 50u);
    EXPECT_EQ(headless::armed_timers(), timers + 1) << "the timer is armed while the form is created";
    headless::fire_timers();
    EXPECT_EQ(form->ticks, 1);

    // The screen starts at x = 100 so that centring has to add the left edge: x is 100 + (1280 -
    // 320) / 2 = 580, and y is (1024 - 200) / 2 = 412.
    headless::set_screen(RECT{100, 0, 1380, 1024});
    form->Show();
    const headless::WindowRecord& window = headless::record(form->Handle());
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.x, 100 + (1280 - 320) / 2);
    EXPECT_EQ(window.y, (1024 - 200) / 2);
    EXPECT_EQ(window.params.frame, WindowFrame::none);
    EXPECT_EQ(window.params.caption, "It's here");
    form.reset();
    EXPECT_EQ(headless::armed_timers(), timers) << "the form's timer dies with it";
}

TEST_F(FormsTest, ResourceErrorsNameWhatIsWrong)
{
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {form_text("  Colour = clGreen\n"), "line 2: unknown property Main.Colour"},
        {form_text("  BorderStyle = bsNothing\n"), "line 2: invalid value bsNothing for Main.BorderStyle"},
        {form_text("  Color = clMauve\n"), "invalid value clMauve for Main.Color"},
        {form_text("  ClientWidth = 'wide'\n"), "invalid value 'wide' for Main.ClientWidth"},
        {form_text("  Scaled = 1\n"), "invalid value 1 for Main.Scaled"},
        {form_text("  OnCreate = Createdd\n"), "unknown handler Createdd for Main.OnCreate"},
        {form_text("  object Clock: TTimer\n    OnTimer = Tock\n  end\n"), "unknown handler Tock for Clock.OnTimer"},
        {form_text("  object Clock: TTimer\n    Period = 5\n  end\n"), "unknown property Clock.Period"},
        {form_text("  object Go: TButton\n  end\n"), "unknown class TButton of Go"},
        {"object Main: TOtherForm\nend\n", "class TOtherForm given for a form of class TTestForm"},
        {"object Main: TTestForm\n  Caption = 'x'\n", "missing 'end' of object Main"},
        {"object Main: TTestForm\n  Caption 'x'\nend\n", "line 2: expected '='"},
        {form_text("  Icon.Pixels = (\n    '..'\n    '...')\n"), "invalid value (...) for Main.Icon.Pixels"},
        {form_text("  Icon.Pixels = (\n    '.G')\n"), "invalid value (...) for Main.Icon.Pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TTestForm::resource = c.text;
        try {
            NewForm<TTestForm>();
            ADD_FAILURE() << "no exception";
        } catch (const EFormResourceError& e) {
            // Matched as a part of the whole message, so a case may leave out the line number. An
            // exception of another type is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(FormsTest, IconPixelsIndexTheStandardColours)
{
    TTestForm::resource = form_text("  Icon.Pixels = (\n    '.4'\n    'F2')\n");
    auto form = NewForm<TTestForm>();
    EXPECT_EQ(form->Icon.Width, 2);
    EXPECT_EQ(form->Icon.Height, 2);
    // Four bytes a pixel, red, green, blue, alpha, rows from the top. '.' is fully transparent (0,
    // 0, 0, 0); a hex digit picks a standard colour with alpha 255: '4' is navy (0, 0, 128), 'F'
    // white and '2' green (0, 128, 0).
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 128, 255, 255, 255, 255, 255, 0, 128, 0, 255};
    EXPECT_EQ(form->Icon.Rgba, expected);
}

TEST_F(FormsTest, ExceptionInACreateHandlerIsReportedAndTheFormMadeAnyway)
{
    TTestForm::resource = form_text("  Caption = 'x'\n  OnCreate = Boom\n");
    Application->SetTitle("clocktest");
    auto form = NewForm<TTestForm>();
    // An ASSERT, because the lines after it index the first report.
    ASSERT_EQ(headless::reports().size(), 1u);
    EXPECT_EQ(headless::reports()[0].title, "clocktest");
    EXPECT_EQ(headless::reports()[0].text, "TTestForm.Boom: Broken.");
    EXPECT_EQ(form->Caption, "x");
    // The application object is shared by the tests, so its title is put back.
    Application->SetTitle("");
}

TEST_F(FormsTest, TimerKeepsFiringAfterItsHandlerFails)
{
    TTestForm::resource = form_text("  object Clock: TTimer\n    Interval = 200\n    OnTimer = Boom\n  end\n");
    auto form = NewForm<TTestForm>();
    headless::fire_timers();
    headless::fire_timers();
    // Two reports need both halves: the failure must leave the timer armed, and the first report
    // must no longer count as open when the second tick fails.
    ASSERT_EQ(headless::reports().size(), 2u) << "each failure is reported once its report has closed";
    EXPECT_EQ(headless::reports()[1].text, "TTestForm.Boom: Broken.");
    EXPECT_TRUE(form->Clock->Enabled());
}

TEST_F(FormsTest, AtMostOneReportIsOpen)
{
    TTestForm::resource = form_text("  object Clock: TTimer\n    Interval = 200\n    OnTimer = Boom\n  end\n");
    auto form = NewForm<TTestForm>();
    // While the report is open, the timer keeps failing, as it would in the
    // report's own message loop.
    int ticks_while_open = 0;
    // Runs inside HandleException while the report is open. Each of the five nested ticks throws
    // from Boom and comes back to HandleException, which must drop it: opening another report
    // would run this hook again and recurse.
    headless::set_report_open_hook([&] {
        for (int i = 0; i < 5; ++i, ++ticks_while_open)
            headless::fire_timers();
    });
    headless::fire_timers();
    // All five rounds were finished, so no nested failure escaped through fire_timers.
    EXPECT_EQ(ticks_while_open, 5);
    EXPECT_EQ(headless::reports().size(), 1u);
    EXPECT_FALSE(Application->ReportOpen());
    // Removed before the next tick, whose report would otherwise run the five nested ticks again.
    headless::set_report_open_hook({});
    headless::fire_timers();
    EXPECT_EQ(headless::reports().size(), 2u) << "once closed, the next failure is reported";
}

TEST_F(FormsTest, ReportAddsOneFullStop)
{
    Application->HandleException(Exception("Ends with a stop."));
    Application->HandleException(Exception("No stop"));
    ASSERT_EQ(headless::reports().size(), 2u);
    EXPECT_EQ(headless::reports()[0].text, "Ends with a stop.");
    EXPECT_EQ(headless::reports()[1].text, "No stop.");
}

// The report itself may fail (on a system without fonts it once could not
// draw its text); it used to throw out of HandleException then, and the
// program ended in std::terminate. Now its line goes to stderr instead.
TEST_F(FormsTest, ReportThatCannotBeShownWritesItsLineAndThrowsNothing)
{
    // Throwing from the hook stands in for a report that fails while it is being shown.
    headless::set_report_open_hook([] { throw Exception("Cannot draw the report"); });
    ::testing::internal::CaptureStderr();
    // The expectation does not end the test on failure, so the captured stderr is collected in
    // either case.
    EXPECT_NO_THROW(Application->HandleException(Exception("The clock broke")));
    const std::string written = ::testing::internal::GetCapturedStderr();
    headless::set_report_open_hook({});
    EXPECT_NE(written.find("The clock broke."), std::string::npos) << written;
    // The open flag has to be cleared on the throwing path too; left set, it would silence every
    // later report.
    EXPECT_FALSE(Application->ReportOpen()) << "the next failure can be reported";
    Application->HandleException(Exception("Next"));
    // Looks at the last report instead of the count, which leaves open whether the failed one was
    // recorded.
    EXPECT_EQ(headless::reports().back().text, "Next.");
}

TEST_F(FormsTest, ProgramWithABadResourceDoesNotRun)
{
    TTestForm::resource = form_text("  Colour = clGreen\n");
    TApplication app;
    // A non-null value that is never dereferenced: the null check below then proves that
    // CreateForm wrote to the pointer.
    TTestForm* form = reinterpret_cast<TTestForm*>(1);
    app.CreateForm(form);
    EXPECT_EQ(form, nullptr);
    // CreateForm reported the error instead of throwing it, so the exit code is how the failure
    // reaches the caller of Run.
    EXPECT_EQ(app.Run(), 1);
    ASSERT_EQ(headless::reports().size(), 1u);
    EXPECT_NE(headless::reports()[0].text.find("unknown property Main.Colour"), std::string::npos);
}
