// The text of a form resource: a tree of objects, each with a name, a class
// and properties, written as
//
//   object Form1: TForm1
//     Caption = 'Form1'
//     ClientWidth = 600
//     BorderStyle = bsNone
//     Icon.Pixels = (
//       '..44..'
//       '.4FF4.')
//     object Timer1: TTimer
//       Interval = 200
//     end
//   end
//
// A value is an integer, a quoted string ('' stands for one quote), an
// identifier, or a parenthesised list of strings. Lines beginning with //
// are comments.
#pragma once

#include "classlib/sysutils.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Raised for a form resource that cannot be read or applied; the message
// names the object, the property and the value at fault.
class EFormResourceError : public Exception {
    using Exception::Exception;
};

struct ResourceValue {
    enum class Kind { Integer, String, Ident, StringList };
    Kind kind = Kind::Integer;
    int64_t integer = 0;
    std::string text;  // the string or the identifier
    std::vector<std::string> list;

    // The value as it was written, for messages.
    std::string spelling() const;
};

struct ResourceProperty {
    std::string name;
    ResourceValue value;
    int line = 0;
};

struct ResourceObject {
    std::string name;
    std::string class_name;
    std::vector<ResourceProperty> properties;
    std::vector<ResourceObject> children;
    int line = 0;
};

// Reads the text of a form resource; raises EFormResourceError naming the
// line where the text breaks the form.
ResourceObject ParseFormResource(std::string_view text);

}  // namespace platform
