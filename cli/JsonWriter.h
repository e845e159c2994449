#pragma once

#include <string>
#include <string_view>
#include <vector>

// Builds one JSON object on one line, fields in the order they are added:
//
//   JsonWriter json;
//   json.Field("mac", mac).Field("line", 3);
//   out << json.Text() << '\n';   // {"mac":"...","line":3}
//
// A value may be an object built by another writer, or an array of strings
// or of such objects.
class JsonWriter {
public:
    JsonWriter& Field(std::string_view name, std::string_view value);
    JsonWriter& Field(std::string_view name, const char* value) {
        return Field(name, std::string_view(value));
    }
    JsonWriter& Field(std::string_view name, long long value);
    JsonWriter& Field(std::string_view name, int value) {
        return Field(name, static_cast<long long>(value));
    }
    JsonWriter& Field(std::string_view name, bool value);
    JsonWriter& Field(std::string_view name, const JsonWriter& object);
    JsonWriter& Field(std::string_view name, const std::vector<std::string>& strings);
    JsonWriter& Field(std::string_view name, const std::vector<JsonWriter>& objects);
    // The object so far, closed.
    std::string Text() const { return "{" + m_body + "}"; }

    // A JSON string literal for text: quotes, backslashes and control
    // characters escaped; well-formed UTF-8 passed through (U+2028 and U+2029
    // escaped); any other byte from 0x80 up written as \u00XX, the character
    // of that value.
    static std::string Quote(std::string_view text);

private:
    void Name(std::string_view name);
    std::string m_body;
};
