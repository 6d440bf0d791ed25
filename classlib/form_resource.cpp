/*
 * Turns the text of a form into a tree by recursive descent, straight from the characters with no
 * separate token step. Parser keeps one position and one line count, and both only move forward.
 * peek_word() looks ahead without consuming the word, which lets object() tell a nested object or
 * an end from a property. The first fault throws, so a partial tree is never returned.
 */
#include "classlib/form_resource.h"

#include <cctype>

namespace platform {

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    ResourceObject parse()
    {
        ResourceObject root = object();
        skip_space();
        // Only space and comments may follow the root object, so a text holds exactly one root.
        if (m_pos != m_text.size())
            fail("text after the final 'end'");
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw EFormResourceError("Form resource, line " + std::to_string(m_line) + ": " + what);
    }

    // The only place that counts lines. quoted() refuses a newline inside a string, so the count
    // stays right.
    void skip_space()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                // Stops at the newline, not past it, so that the outer loop counts the line.
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    // The dot belongs to a name, so "Icon.Pixels" is one identifier. The cast matters because
    // isalnum is undefined for negative char values.
    static bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

    std::string ident(const char* what)
    {
        skip_space();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && ident_char(m_text[m_pos]))
            ++m_pos;
        // The empty case is tested first, so m_text[start] is not read at the end of the text.
        if (start == m_pos || std::isdigit(static_cast<unsigned char>(m_text[start])))
            fail(std::string("expected ") + what);
        return std::string(m_text.substr(start, m_pos - start));
    }

    void expect(char c)
    {
        skip_space();
        if (m_pos >= m_text.size() || m_text[m_pos] != c)
            fail(std::string("expected '") + c + "'");
        ++m_pos;
    }

    // Matches a whole word only: for "endColor" the character after "end" is 'C', so the answer is
    // no and the text is read as a property name.
    bool peek_word(std::string_view word)
    {
        skip_space();
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        const size_t after = m_pos + word.size();
        return after == m_text.size() || !ident_char(m_text[after]);
    }

    ResourceObject object()
    {
        if (!peek_word("object"))
            fail("expected 'object'");
        m_pos += 6;
        ResourceObject obj;
        // Taken before ident() skips on, so it is the line of the word 'object' itself.
        obj.line = m_line;
        obj.name = ident("an object name");
        expect(':');
        obj.class_name = ident("a class name");
        for (;;) {
            // Both keywords are tried before a property, so neither can serve as a property name.
            // A nested object() consumes its own 'end', which leaves the next one to this object.
            if (peek_word("end")) {
                m_pos += 3;
                return obj;
            }
            if (peek_word("object")) {
                obj.children.push_back(object());
                continue;
            }
            if (m_pos >= m_text.size())
                fail("missing 'end' of object " + obj.name);
            ResourceProperty prop;
            // Read before the value, so a fault in a list over several lines is reported at the
            // property's name.
            prop.line = m_line;
            prop.name = ident("a property name");
            expect('=');
            prop.value = value();
            obj.properties.push_back(std::move(prop));
        }
    }

    std::string quoted()
    {
        // At the opening quote.
        ++m_pos;
        std::string s;
        for (;;) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n')
                fail("unterminated string");
            const char c = m_text[m_pos++];
            if (c != '\'') {
                // After a quote the next character decides: in 'it''s' the second quote makes the
                // pair one quote, and the last quote, with none after it, ends the string.
                s.push_back(c);
            } else if (m_pos < m_text.size() && m_text[m_pos] == '\'') {
                s.push_back('\'');
                ++m_pos;
            } else {
                return s;
            }
        }
    }

    ResourceValue value()
    {
        skip_space();
        ResourceValue v;
        if (m_pos >= m_text.size())
            fail("expected a value");
        const char c = m_text[m_pos];
        if (c == '\'') {
            v.kind = ResourceValue::Kind::String;
            v.text = quoted();
        } else if (c == '(') {
            ++m_pos;
            v.kind = ResourceValue::Kind::StringList;
            // Strings are separated by space alone, and "()" gives an empty list.
            for (;;) {
                skip_space();
                if (m_pos < m_text.size() && m_text[m_pos] == ')') {
                    ++m_pos;
                    break;
                }
                if (m_pos >= m_text.size() || m_text[m_pos] != '\'')
                    fail("expected a string or ')' in a list");
                v.list.push_back(quoted());
            }
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = ResourceValue::Kind::Integer;
            const size_t start = m_pos;
            if (c == '-')
                ++m_pos;
            int64_t n = 0;
            while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) {
                n = n * 10 + (m_text[m_pos] - '0');
                // Checked at each digit, so n stays far below the limit of int64_t however long
                // the number is. The check is on the magnitude, before the sign, so values run
                // from -2147483647 to 2147483647.
                if (n > INT32_MAX)
                    fail("number out of range");
                ++m_pos;
            }
            if (m_pos == start + (c == '-' ? 1 : 0))
                fail("expected a number");
            v.integer = c == '-' ? -n : n;
        } else {
            v.kind = ResourceValue::Kind::Ident;
            v.text = ident("a value");
        }
        return v;
    }

    // A view of the caller's text, which must outlive the parser; names and values are copied out,
    // so the finished tree does not need it.
    std::string_view m_text;
    size_t m_pos = 0;
    int m_line = 1;
};

}  // namespace

std::string ResourceValue::spelling() const
{
    switch (kind) {
    case Kind::Integer:
        return std::to_string(integer);
    case Kind::String:
        return "'" + text + "'";
    case Kind::Ident:
        return text;
    case Kind::StringList:
        return "(...)";
    }
    return {};
}

ResourceObject ParseFormResource(std::string_view text)
{
    return Parser(text).parse();
}

}  // namespace platform
