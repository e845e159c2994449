/*
 * Builds the object as text: each Field call has Name write the comma, the quoted name and the
 * colon, then appends the value to m_body. The body is kept without its outer braces, which Text
 * adds, so more fields can follow after Text was called. Another writer is copied in as it stands
 * at that moment; fields added to it later do not show. Names are not compared, so adding one
 * twice writes it twice.
 */
#include "JsonWriter.h"

#include <cstdio>

#include "Utf8.h"

namespace {

void AppendUnicodeEscape(std::string& out, std::uint32_t value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(value));
    out += buf;
}

}  // namespace

std::string JsonWriter::Quote(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass
        // for a control character below.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"':
                out += "\\\"";
                ++i;
                continue;
            case '\\':
                out += "\\\\";
                ++i;
                continue;
            case '\b':
                out += "\\b";
                ++i;
                continue;
            case '\f':
                out += "\\f";
                ++i;
                continue;
            case '\n':
                out += "\\n";
                ++i;
                continue;
            case '\r':
                out += "\\r";
                ++i;
                continue;
            case '\t':
                out += "\\t";
                ++i;
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            AppendUnicodeEscape(out, c);
            ++i;
            continue;
        }
        std::uint32_t codePoint = 0;
        const std::size_t length = Utf8SequenceLength(text, i, codePoint);
        if (length == 0) {
            // Only this byte is passed, so reading resumes at the next one and a good character
            // after it is kept.
            AppendUnicodeEscape(out, c);  // not UTF-8: the byte as a character
            ++i;
        } else if (codePoint == 0x2028 || codePoint == 0x2029) {
            AppendUnicodeEscape(out, codePoint);
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    out += '"';
    return out;
}

void JsonWriter::Name(std::string_view name) {
    // An empty body means that no field came before, so no comma is due.
    if (!m_body.empty())
        m_body += ',';
    m_body += Quote(name);
    m_body += ':';
}

JsonWriter& JsonWriter::Field(std::string_view name, std::string_view value) {
    Name(name);
    m_body += Quote(value);
    return *this;
}

JsonWriter& JsonWriter::Field(std::string_view name, long long value) {
    Name(name);
    m_body += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Field(std::string_view name, bool value) {
    Name(name);
    m_body += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Field(std::string_view name, const JsonWriter& object) {
    Name(name);
    m_body += object.Text();
    return *this;
}

JsonWriter& JsonWriter::Field(std::string_view name, const std::vector<std::string>& strings) {
    Name(name);
    m_body += '[';
    // The comma goes before each item but the first; an empty vector gives [].
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i)
            m_body += ',';
        m_body += Quote(strings[i]);
    }
    m_body += ']';
    return *this;
}

JsonWriter& JsonWriter::Field(std::string_view name, const std::vector<JsonWriter>& objects) {
    Name(name);
    m_body += '[';
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i)
            m_body += ',';
        m_body += objects[i].Text();
    }
    m_body += ']';
    return *this;
}
