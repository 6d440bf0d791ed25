// Every place the program touches the operating system, in one list.
//
// The class library (forms, timers, bitmaps, streams, dates) is portable and
// lives in classlib/; it reaches the system only through the calls declared
// here. Each backend (x11, wayland, win32, headless) implements them once;
// which backends a program carries is decided when it is configured and
// linked (the Linux program carries x11 and wayland and picks one at
// start), never with #ifdef in the code above this layer.
//
// The calls keep the shape of the Windows GDI and USER calls they stand for:
// opaque handles, results in the same codes, ownership as on Windows. On
// Windows they forward to the real thing; elsewhere they are our own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Handles. Each is an opaque pointer; null means "no object".

struct RegionObject;
using HRGN = RegionObject*;

struct BitmapObject;
using HBITMAP = BitmapObject*;

struct WindowObject;
using HWND = WindowObject*;

// ---------------------------------------------------------------------------
// Regions, with the semantics of the GDI region calls.

// Results of CombineRgn (and of the calls that report a region's shape).
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

// Modes of CombineRgn.
constexpr int RGN_OR = 2;
constexpr int RGN_COPY = 5;

constexpr uint32_t RDH_RECTANGLES = 1;

struct RECT {
    int32_t left, top, right, bottom;
};

// The header of a region data block; the rectangles follow it directly.
struct RGNDATAHEADER {
    uint32_t dwSize;  // size of this header, 32
    uint32_t iType;   // RDH_RECTANGLES
    uint32_t nCount;  // number of rectangles that follow
    uint32_t nRgnSize;
    RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32, "region data header is 32 bytes");

struct RGNDATA {
    RGNDATAHEADER rdh;
    RECT Buffer[1];  // nCount rectangles; the block is as long as they need
};

// A 2-D affine transform in single precision, as GDI's XFORM.
struct XFORM {
    float eM11, eM12, eM21, eM22, eDx, eDy;
};

// A new rectangular region, or null when the system cannot make one.
HRGN CreateRectRgn(int left, int top, int right, int bottom);

// dst = a (RGN_COPY, b ignored) or dst = a | b (RGN_OR); dst may be a.
// Returns ERROR and leaves dst as it was on failure, else the kind of the
// resulting region.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);

// A new region from a header and its rectangles. `size` is the number of
// bytes `data` holds. Null for a malformed block (header size not 32, type
// not RDH_RECTANGLES, fewer bytes than nCount rectangles need), for a
// transform other than the identity, or when the system cannot make it.
// Empty rectangles add nothing.
HRGN ExtCreateRegion(const XFORM* transform, uint32_t size, const RGNDATA* data);

// Deletes a region. False when the handle is null.
bool DeleteObject(HRGN rgn);

// Writes the region as a header and y-x-banded rectangles into `data` when
// `size` holds them all, and returns the number of bytes the block needs
// (so a call with size 0 asks for the size). Returns 0 on failure.
uint32_t GetRegionData(HRGN rgn, uint32_t size, RGNDATA* data);

// ---------------------------------------------------------------------------
// Bitmaps and drawing on them.

enum class PixelFormat { pf8bit, pf24bit, pf32bit };

// Bytes of one pixel of the format.
constexpr int bytes_per_pixel(PixelFormat f)
{
    return f == PixelFormat::pf8bit ? 1 : f == PixelFormat::pf24bit ? 3 : 4;
}

// A colour as red + 256 * green + 65536 * blue.
using ColorRef = uint32_t;

struct FontSpec {
    std::string_view name;  // empty: the system's default sans-serif face
    int size_points = 8;    // drawn at 96 dots per inch
    bool bold = false;
};

// Bytes from one row of a bitmap to the next: rows start at 4-byte
// boundaries.
constexpr int64_t bitmap_stride(int width, PixelFormat f)
{
    return (static_cast<int64_t>(width) * bytes_per_pixel(f) + 3) & ~int64_t{3};
}

// A new top-down bitmap, filled with zero bytes. Rows start at 4-byte
// boundaries. Null when the system cannot make one. A 0 x 0 bitmap is valid.
HBITMAP CreateBitmap(int width, int height, PixelFormat format);
void DeleteBitmap(HBITMAP bitmap);
uint8_t* BitmapRow(HBITMAP bitmap, int y);  // row 0 is the top row
int BitmapStride(HBITMAP bitmap);           // bytes from one row to the next

// All drawing clips to the bitmap.
void FillRect(HBITMAP bitmap, const RECT& rect, ColorRef color);
// A solid line of the given width from (x0, y0) to (x1, y1): a pixel is
// drawn when its centre lies within width / 2 of the segment between the two
// pixel centres (round caps, no anti-aliasing).
void DrawLine(HBITMAP bitmap, int x0, int y0, int x1, int y1, ColorRef color, int width);
// UTF-8 text with its top-left corner at (x, y); the text's cell (advance
// width by the font's line height) is filled with `background` first and the
// glyphs are drawn over it in `color`, without anti-aliasing. Without any
// font on the system, the software backends draw with a small built-in face.
void DrawText(HBITMAP bitmap, int x, int y, std::string_view utf8, const FontSpec& font,
              ColorRef color, ColorRef background);
// Width and height of the cell DrawText would fill.
struct TextExtent {
    int cx = 0, cy = 0;
};
TextExtent MeasureText(std::string_view utf8, const FontSpec& font);

// ---------------------------------------------------------------------------
// Windows and messages.

// Message numbers, as the system and the class library number them.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
// The monitors changed: one was added or removed, or the screen was resized.
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
// A move the user began with BeginWindowMove has ended; the window is
// where the user left it.
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
// The window's display scale changed (it moved to a monitor of another
// scale, or the desktop's scale was changed). LParam points to a RECT: the
// client area the system suggests at the new scale, in screen units, for
// the handler to read before it returns; GetDisplayScale gives the new scale.
constexpr uint32_t WM_DPICHANGED = 0x02E0;
constexpr uint32_t CM_SHOWINGCHANGED = 0xB019;
// Whether anyone can see the window changed, a message of this program's
// own. WParam 0: no one can, though the window is shown (it is unmapped or
// minimized, wholly covered, under the screen saver or the lock screen, on
// a display that is off or on another virtual desktop, or the compositor
// has stopped asking for its frames); 1: it can be seen again. A window
// starts seen, and hears of each change once.
constexpr uint32_t WM_SEENCHANGED = 0x8001;

struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

// What a window reports to whoever made it. The backend calls it from its
// event dispatch; an implementation must not let an exception escape.
class WindowSink {
public:
    virtual void window_message(TMessage& message) noexcept = 0;

protected:
    ~WindowSink() = default;
};

enum class WindowFrame { none, sizeable };

// The side of a window's icon, in pixels.
constexpr int kIconSize = 32;

struct WindowParams {
    std::string caption;
    // The client area's size in screen units (see DisplayScale).
    int client_width = 0;
    int client_height = 0;
    WindowFrame frame = WindowFrame::sizeable;
    ColorRef color = 0;
    // The window's kIconSize x kIconSize icon as rows of red, green, blue, alpha bytes;
    // empty for the system's default.
    std::vector<uint8_t> icon_rgba;
    // The monitor the window is to be shown on, by its name (see
    // MonitorInfo); empty for the one the system picks. Where windows are
    // placed by their position (X11, Windows) the position says it; a
    // Wayland surface is put on that output, and waits for it while there
    // is none of that name.
    std::string monitor;
};

// Creates a hidden top-level window of this program. Null on failure.
HWND CreateFormWindow(const WindowParams& params, WindowSink& sink);
void DestroyFormWindow(HWND window);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;
// Shows or hides the window; returns whether it was visible before.
bool ShowWindow(HWND window, int command);
// Moves the window's client area so its top-left is at (x, y) of the screen.
void MoveWindow(HWND window, int x, int y);
// The rectangle of the monitor a new window is centred on.
RECT PrimaryMonitorRect();
// The rectangles of the monitors connected now, the primary one first.
// After the monitors change, the window gets WM_DISPLAYCHANGE.
std::vector<RECT> MonitorRects();
// A monitor as the window system names it: an X RandR monitor's name, a
// Wayland output's (HEADLESS-2, DP-1), a Windows display's device
// (\\.\DISPLAY2); where it lies, in screen units; whether it is the one
// new windows are centred on.
struct MonitorInfo {
    std::string name;
    RECT rect{0, 0, 0, 0};
    bool primary = false;
};
// The monitors connected now, the primary one first, in the order of
// MonitorRects.
std::vector<MonitorInfo> Monitors();
// The name of the monitor the window is on now: the one that holds the
// most of it (on Wayland, the output the compositor shows it on); empty
// when it is on none.
std::string WindowMonitor(HWND window);
// Where the window's client area is on the screen now, wherever the user
// or the window manager put it.
RECT WindowScreenRect(HWND window);

// How the desktop's logical pixels, the unit a user's sizes are given in,
// map to the screen. `picture`: device pixels per logical pixel, so a face
// N logical pixels wide is drawn N x picture pixels wide to be sharp.
// `screen`: the units of screen positions, monitor rectangles and window
// sizes per logical pixel. X11 and Windows place windows in device pixels
// (both are the scale: Xft.dpi / 96 on X11, the monitor's DPI / 96 on
// Windows); a Wayland compositor places surfaces in logical units (screen
// is 1) and takes a bigger picture for a surface of the same size.
struct DisplayScale {
    double picture = 1.0;
    double screen = 1.0;
};
// The scale the window is shown at; for a null window, the scale a new
// window gets (the primary monitor's). When it changes, the window gets
// WM_DPICHANGED.
DisplayScale GetDisplayScale(HWND window);
// Moves and resizes the window's client area to `client`, in screen units.
// The picture painted next fills it: PaintBitmap's bitmap is then as many
// device pixels wide as the window's width times picture / screen.
void SetWindowBounds(HWND window, const RECT& client);

// Where a window is kept among the others: as any window, above all
// ordinary windows, or below them (on the desktop, under the windows one
// works in).
enum class WindowStacking { normal, above, below };
// Sets the window's stacking; called before the window is first shown, so
// the window manager knows it when it takes the window on.
void SetWindowStacking(HWND window, WindowStacking stacking);
// Inside the handler of a press of the button that moves windows
// (WM_RBUTTONDOWN): the window follows the pointer until that button is
// released. The desktop's own window manager does the moving where it
// offers to.
void BeginWindowMove(HWND window);

// Marks the whole window for repainting (erasing first).
void InvalidateWindow(HWND window);
// Marks part of the window for repainting (erasing first): `rect`, in the
// window's device pixels, those of the picture PaintBitmap copies to it
// from (0, 0). The next repaint brings what was marked since the last one
// up to date and may leave the rest as it is.
void InvalidateWindowRect(HWND window, const RECT& rect);
// Delivers a pending repaint now (WM_ERASEBKGND, then WM_PAINT).
void UpdateWindow(HWND window);
// Inside WM_PAINT: copies the bitmap to the window with its top-left at (x, y).
// As a system clips a paint to the parts marked for repainting, only those
// need reach the screen; the window may keep the rest as it was.
void PaintBitmap(HWND window, int x, int y, HBITMAP bitmap);
// Inside WM_ERASEBKGND: fills the whole window with the colour.
void PaintBackground(HWND window, ColorRef color);

// Gives the window a new outline. On success the system owns `region` from
// then on and the call returns nonzero; on failure the caller still owns it.
// A null region gives the window back its plain rectangle.
int SetWindowRgn(HWND window, HRGN region, bool redraw);

// What a window's outline does. Where the window system cuts the window to
// it (`shape`: Windows, and X without a compositing manager) the outline is
// what shows, and it has to follow every change of the picture. Where the
// picture's see-through colour hides the cut-out parts already (`input`: an
// X compositing manager, a Wayland compositor), the outline only says where
// the window takes clicks, and on Wayland what of it is opaque; then
// SetWindowInputRgn gives it, and it need not follow every change of the
// picture. A window's role may change while it lives (a compositing
// manager starts or stops), so it is asked for each time.
enum class OutlineRole { shape, input };
OutlineRole WindowOutlineRole(HWND window);

// Where the window's outline role is `input`: gives the window the region
// that takes clicks (and, on Wayland, is opaque), in place of the outline
// SetWindowRgn gave. Ownership passes as with SetWindowRgn. A null region
// lets the outline decide again. A window system whose windows have no
// outline of their own for clicks refuses it and returns 0.
int SetWindowInputRgn(HWND window, HRGN region);

// The first top-level window of this program whose caption is `caption`, or
// null. Only this program's own windows are looked at.
HWND FindOwnWindow(std::string_view caption);

// ---------------------------------------------------------------------------
// Timers and the message loop.

class TimerSink {
public:
    virtual void timer_fired() noexcept = 0;

protected:
    ~TimerSink() = default;
};

using TimerId = uintptr_t;
// Calls the sink every interval_ms from the message loop; 0 on failure.
TimerId SetTimer(unsigned interval_ms, TimerSink& sink);
void KillTimer(TimerId timer);

// Runs the message loop until PostQuitMessage; returns its exit code.
int RunMessageLoop();
void PostQuitMessage(int exit_code);

// ---------------------------------------------------------------------------
// The application.

// The display InitializePlatform connects to, as the command line named it;
// empty for the system's default. A system with one desktop ignores it.
void SelectDisplay(std::string_view name);
// The window system InitializePlatform is to use, as the command line named
// it (--platform); empty to let the program choose. A program that carries
// one window system fails to start when given another's name.
void SelectWindowSystem(std::string_view name);
// Called once at start: adopts the user's locale and readies the system.
// Throws PlatformError when the system cannot be used (no display, say).
void InitializePlatform();
// The executable's file name without directory or extension.
std::string DefaultApplicationTitle();
// One line for the user about something that went wrong and was let go,
// on the error output where the program has one; nothing where it has
// none.
void ReportWarning(std::string_view line);
// The modal error report: error icon, `title` as caption, `text`, an OK
// button. Returns when the user has closed it.
void ShowErrorBox(std::string_view title, std::string_view text);

// How the error report looks where the program draws it itself (on Linux;
// Windows shows the system's own box): light or dark, as the face's theme,
// and with or without a rim of the opposite lightness around its edge.
// Reports shown from then on take it.
enum class ReportScheme { light, dark };
enum class ReportRim { none, outline };
void SetErrorReportLook(ReportScheme scheme, ReportRim rim);

// What the program says about its command line, before any window exists:
// usage and version as information, a bad option as an error. Where a
// console can show it (stdout for information, stderr for errors), or in a
// message box with the program's title as caption.
enum class CommandLineReport { information, error };
void ReportCommandLine(CommandLineReport kind, std::string_view text);

// What the program's help says that differs from one system to another.
struct SystemHelp {
    // Whether an X display can be named here (-display), and a window
    // system chosen (--platform).
    bool x_display = false;
    bool window_systems = false;
    // How a user closes the clock, which has no close button: lines of at
    // most 48 characters, each ending with a newline.
    std::string_view closing;
};
SystemHelp HelpForThisSystem();

// ---------------------------------------------------------------------------
// The desktop's preferences.

// The colour scheme the user has asked the desktop for.
enum class ColorScheme { no_preference, light, dark };
// The desktop's colour scheme as last heard, `no_preference` where none can
// be read. Never waits on the desktop except at the first call, which waits
// a fraction of a second for the first answer; a change is heard by the
// call after it arrives (on Linux from the desktop portal's setting, on
// Windows from the registry when the system announces a new colour set).
ColorScheme DesktopColorScheme();

// ---------------------------------------------------------------------------
// Files of the program's own state.

// The path of the file `name` in the program's state folder:
// $XDG_STATE_HOME/program/name (by default ~/.local/state/program/name) on
// Linux, %LOCALAPPDATA%\program\name on Windows. Empty when the user has
// no such folder (no home).
std::string StateFilePath(std::string_view program, std::string_view name);

enum class FileRead { ok, missing, failed };
// Reads at most `limit` bytes of the file into `contents`. A file that
// does not exist is `missing`; any other failure is `failed`, with the
// system's message in `error`.
FileRead ReadSmallFile(const std::string& path, size_t limit, std::string& contents, std::string& error);
// Replaces the file's contents all at once, making its folder when
// missing: the contents go to a temporary file in the same folder, are
// flushed to the disk and the temporary file is renamed over the old one,
// so the file is always either the old one or the new one, whole. False,
// with the system's message in `error` and the old file as it was, on
// failure.
bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string& error);
// Deletes the file; one that does not exist is no failure.
bool RemoveFile(const std::string& path, std::string& error);

// ---------------------------------------------------------------------------
// Date, time and locale.

struct LocalTime {
    int year = 0, month = 0, day = 0;  // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The local wall-clock time now, in the time zone in use.
LocalTime GetLocalTime();
// The time zone GetLocalTime reads the time in from now on: an IANA name
// such as "Europe/Paris" (on Windows also a Windows zone key such as
// "Romance Standard Time"), with its daylight saving, as the system's zone
// database has it; a zone chosen so stays when the system's own zone
// changes. Empty: the system's own zone, followed as it changes (where the
// environment names a zone the system does not know, one warning says so,
// and the time is UTC). False, with one line saying why in `error`, for a
// zone the system does not know; the zone in use is then as it was.
bool SelectTimeZone(std::string_view name, std::string& error);
// The character between the fields of the user's short date format, in UTF-8.
std::string_view LocaleDateSeparator();
// The user's full name of a weekday, in UTF-8; 0 is Sunday.
std::string_view LocaleLongDayName(int day_of_week);

}  // namespace platform
