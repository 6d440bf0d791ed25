/*
 * Keeps a clock's position and size between runs as a short "key=value" text, and checks strictly
 * what it reads back. UsePlaceOf picks the file name held in place_file(), and RecallPlace,
 * RememberPlace and ForgetPlace each build their path from it anew, so it has to be called before
 * them to take effect. Writing goes through FormatPlacement and reading through ParsePlacement, so
 * the two must agree on the keys. Failures are reported to the user and never thrown from here as
 * errors of their own.
 */
#include "app/position_store.h"

#include "app/face_size.h"

#include <cctype>
#include <string>

using namespace platform;

namespace {

constexpr const char* kProgram = "dialclock";
constexpr const char* kFileName = "position";
// A placement file is a few dozen bytes; anything much longer is not one.
constexpr size_t kMaxFileSize = 4096;
// Coordinates beyond this are refused rather than overflowing the
// arithmetic of a window's rectangle.
constexpr long kMaxCoordinate = 1000000;

// The file of the place in use; see UsePlaceOf.
std::string& place_file()
{
    static std::string name = kFileName;
    return name;
}

// A whole number with an optional minus sign and no more than fits.
bool read_number(std::string_view text, long& value)
{
    // `value` is written only on success. An empty text and a lone "-" both end at the next check,
    // having no digits.
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++at;
    if (at == text.size())
        return false;
    long number = 0;
    for (; at < text.size(); ++at) {
        // The cast matters: isdigit is undefined for a negative char.
        if (!std::isdigit(static_cast<unsigned char>(text[at])))
            return false;
        number = number * 10 + (text[at] - '0');
        // Checked after each digit, so `number` never passes 10,000,009 and cannot overflow even a
        // 32-bit long.
        if (number > kMaxCoordinate)
            return false;
    }
    value = negative ? -number : number;
    return true;
}

void warn(const std::string& what)
{
    ReportWarning(std::string(kProgram) + ": " + what);
}

}  // namespace

bool IsOutputName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxOutputName)
        return false;
    // Refusing control characters keeps a line break out of the name, which would split its line
    // in the file. Bytes beyond ASCII fail too, whether char is signed (below the space) or
    // unsigned (above '~').
    for (char ch : name)
        if (ch <= ' ' || ch > '~')
            return false;
    return true;
}

// `place.output` must be empty or pass IsOutputName, or ParsePlacement will refuse the whole text.
std::string FormatPlacement(const Placement& place)
{
    std::string text = "# Where dialclock was last put: its top-left corner and side, in pixels";
    text += place.output.empty() ? ".\n" : ", on the monitor named by output.\n";
    text += "x=" + std::to_string(place.x) + "\ny=" + std::to_string(place.y) + "\nsize=" + std::to_string(place.size) +
            "\n";
    if (!place.output.empty())
        text += "output=" + place.output + "\n";
    return text;
}

std::optional<Placement> ParsePlacement(std::string_view text)
{
    if (text.size() > kMaxFileSize)
        return std::nullopt;
    Placement place;
    bool has_x = false, has_y = false, has_size = false, has_output = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // A file edited on Windows keeps its carriage returns.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first '=' separates, so "output=A=B" names the monitor "A=B". Nothing is
        // trimmed: "x =5" has the unknown key "x ".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        if (key == "output") {
            if (has_output || !IsOutputName(line.substr(equals + 1)))
                return std::nullopt;
            has_output = true;
            place.output = line.substr(equals + 1);
            continue;
        }
        long value = 0;
        if (!read_number(line.substr(equals + 1), value))
            return std::nullopt;
        // Points at the flag of the key just read; null means an unknown key, and a flag already
        // set means a duplicate.
        bool* seen = key == "x" ? &has_x : key == "y" ? &has_y : key == "size" ? &has_size : nullptr;
        if (!seen || *seen)
            return std::nullopt;
        *seen = true;
        (key == "x" ? place.x : key == "y" ? place.y : place.size) = static_cast<int>(value);
    }
    if (!has_x || !has_y || !has_size || place.size < kMinFaceSize || place.size > kMaxFaceSize)
        return std::nullopt;
    return place;
}

// `place.output` is not consulted, so the place and the rectangles must share one coordinate
// system. Right and bottom edges are exclusive: on a monitor from 0 to 1920, a side of 600 fits at
// x=1320 but not at 1321. A face straddling two monitors fits on neither.
bool FitsOnAMonitor(const Placement& place, const std::vector<RECT>& monitors)
{
    // In 64 bits: a placement near the coordinate limit plus its size must
    // not wrap.
    const long long right = static_cast<long long>(place.x) + place.size;
    const long long bottom = static_cast<long long>(place.y) + place.size;
    for (const RECT& m : monitors)
        if (place.x >= m.left && place.y >= m.top && right <= m.right && bottom <= m.bottom)
            return true;
    return false;
}

void UsePlaceOf(std::string_view name)
{
    // The name "hall" gives the file "position-hall".
    place_file() = name.empty() ? std::string(kFileName) : std::string(kFileName) + "-" + std::string(name);
}

std::optional<Placement> RecallPlace()
{
    const std::string path = StateFilePath(kProgram, place_file());
    if (path.empty())
        return std::nullopt;
    std::string text, error;
    switch (ReadSmallFile(path, kMaxFileSize + 1, text, error)) {
    case FileRead::missing:
        return std::nullopt;
    case FileRead::failed:
        warn("cannot read the remembered position, " + path + ": " + error);
        return std::nullopt;
    case FileRead::ok:
        break;
    }
    // A refused file stays on disk; the next RememberPlace to succeed replaces it.
    std::optional<Placement> place = ParsePlacement(text);
    if (!place)
        warn("ignoring " + path + ": not a position this program wrote");
    return place;
}

void RememberPlace(const Placement& place)
{
    const std::string path = StateFilePath(kProgram, place_file());
    std::string error;
    if (path.empty())
        warn("cannot remember the position: the user has no folder for it");
    else if (!WriteFileAtomically(path, FormatPlacement(place), error))
        warn("cannot remember the position in " + path + ": " + error);
}

int ForgetPlace()
{
    const std::string path = StateFilePath(kProgram, place_file());
    std::string error;
    // Without a path there is nothing to delete, which counts as success, and RemoveFile is not
    // called.
    if (path.empty() || RemoveFile(path, error))
        return 0;
    ReportCommandLine(CommandLineReport::error, std::string(kProgram) + ": cannot delete " + path + ": " + error + "\n");
    return 1;
}
