// The picture of the error report the x11 and wayland backends show in a
// window of their own: an error icon, the message wrapped into lines and an
// OK button, drawn with the software canvas.
#pragma once

#include "platform/platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::software {

class ReportPicture {
public:
    explicit ReportPicture(std::string_view text);
    ~ReportPicture();
    ReportPicture(const ReportPicture&) = delete;
    ReportPicture& operator=(const ReportPicture&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // The drawn picture, 24-bit; null when it could not be made.
    HBITMAP picture() const { return m_picture; }
    // Whether the point of the picture lies on the OK button.
    bool on_button(double x, double y) const;

private:
    void draw(int text_height);

    std::vector<std::string> m_lines;
    int m_line_height = 0;
    int m_width = 0, m_height = 0;
    RECT m_button{};
    HBITMAP m_picture = nullptr;
};

}  // namespace platform::software
