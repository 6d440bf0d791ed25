// The picture of the error report.
#include "platform/software/software_report.h"

#include <algorithm>

namespace platform::software {

namespace {

constexpr int kMargin = 16;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kMaxTextWidth = 520;
constexpr ColorRef kErrorRed = 0x2020D0;  // red, in red + 256 green + 65536 blue

// The report's colours, in red + 256 green + 65536 blue: the system's
// light grey, or a dark slate with light text.
struct ReportColours {
    ColorRef face, text, border, button, rim;
};
constexpr ReportColours kLight{0xF0F0F0, 0x000000, 0x808080, 0xFFFFFF, 0x141414};
constexpr ReportColours kDark{0x302820, 0xECECEC, 0x909090, 0x484038, 0xFAFAFA};

ReportScheme g_scheme = ReportScheme::light;
ReportRim g_rim = ReportRim::none;
const FontSpec kFont{"", 9, false};

// Splits the text into lines no wider than kMaxTextWidth, at spaces where it can.
std::vector<std::string> wrap(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string word(text.substr(pos, end - pos));
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && MeasureText(candidate, kFont).cx > kMaxTextWidth) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
        pos = end + 1;
    }
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

}  // namespace

ReportPicture::ReportPicture(std::string_view text) : m_lines(wrap(text))
{
    m_line_height = MeasureText("Ag", kFont).cy;
    int text_width = 0;
    for (const std::string& line : m_lines)
        text_width = std::max(text_width, MeasureText(line, kFont).cx);
    const int text_height = m_line_height * static_cast<int>(m_lines.size());
    m_width = std::max(kMargin * 3 + kIconSize + text_width, kButtonWidth + 2 * kMargin + 120);
    m_height = kMargin * 3 + std::max(kIconSize, text_height) + kButtonHeight;
    m_button = RECT{(m_width - kButtonWidth) / 2, m_height - kMargin - kButtonHeight,
                    (m_width + kButtonWidth) / 2, m_height - kMargin};

    m_picture = CreateBitmap(m_width, m_height, PixelFormat::pf24bit);
    if (m_picture)
        draw(text_height);
}

ReportPicture::~ReportPicture()
{
    if (m_picture)
        DeleteBitmap(m_picture);
}

bool ReportPicture::on_button(double x, double y) const
{
    return x >= m_button.left && x < m_button.right && y >= m_button.top && y < m_button.bottom;
}

void ReportPicture::draw(int text_height)
{
    const ReportColours& c = g_scheme == ReportScheme::dark ? kDark : kLight;
    FillRect(m_picture, RECT{0, 0, m_width, m_height}, c.rim);
    // The rim, two pixels of the opposite lightness along the edge, sets
    // the report off from any desktop.
    const int rim = g_rim == ReportRim::outline ? 2 : 0;
    FillRect(m_picture, RECT{rim, rim, m_width - rim, m_height - rim}, c.face);
    // The error icon: a red disc with a white cross.
    const int cx = kMargin + kIconSize / 2, cy = kMargin + kIconSize / 2;
    DrawLine(m_picture, cx, cy, cx, cy, kErrorRed, kIconSize);
    DrawLine(m_picture, cx - 7, cy - 7, cx + 7, cy + 7, 0xFFFFFF, 4);
    DrawLine(m_picture, cx - 7, cy + 7, cx + 7, cy - 7, 0xFFFFFF, 4);
    int y = kMargin + std::max(0, (kIconSize - text_height) / 2);
    for (const std::string& line : m_lines) {
        DrawText(m_picture, kMargin * 2 + kIconSize, y, line, kFont, c.text, c.face);
        y += m_line_height;
    }
    // The OK button, the default one.
    FillRect(m_picture, m_button, c.border);
    FillRect(m_picture, RECT{m_button.left + 2, m_button.top + 2, m_button.right - 2, m_button.bottom - 2},
             c.button);
    const TextExtent ok = MeasureText("OK", kFont);
    DrawText(m_picture, (m_button.left + m_button.right - ok.cx) / 2, (m_button.top + m_button.bottom - ok.cy) / 2,
             "OK", kFont, c.text, c.button);
}

}  // namespace platform::software

namespace platform {

void SetErrorReportLook(ReportScheme scheme, ReportRim rim)
{
    software::g_scheme = scheme;
    software::g_rim = rim;
}

}  // namespace platform
