/*
 * Tries the encodings in an order that matters: the UTF-32 marks, the UTF-16 marks, UTF-16 without
 * a mark, and last a check of the whole text as UTF-8. Only the marked UTF-16 case changes text.
 */
#include "ListEncoding.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "Utf8.h"

namespace {

constexpr const char* kSaveAs =
    "; save it as UTF-8 or as UTF-16 (\"Unicode\") with its byte order mark";

// Counts line feeds before offset, which must not be past the end of text.
std::string LineAt(std::string_view text, std::size_t offset) {
    return std::to_string(1 + std::count(text.begin(), text.begin() + offset, '\n'));
}

}  // namespace

std::string DecodeListText(std::string& text) {
    const std::string_view bytes(text);
    // Tested first because FF FE 00 00 also begins with the UTF-16 mark FF FE. The length is given
    // since the literals hold zero bytes, at which a plain C string would end.
    if (bytes.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
        bytes.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return std::string("the file is UTF-32 text, which is not read") + kSaveAs;
    const bool little = bytes.starts_with("\xFF\xFE");
    if (little || bytes.starts_with("\xFE\xFF")) {
        const char* name = little ? "UTF-16 little-endian" : "UTF-16 big-endian";
        std::string decoded;
        std::size_t bad = 0;
        if (!Utf16ToUtf8(bytes.substr(2), !little, decoded, bad)) {
            // The decoder did not see the two bytes of the mark, so they are added back.
            return std::string("the file is ") + name + " text with a broken character at byte " +
                   std::to_string(bad + 2) + kSaveAs;
        }
        // bytes viewed the old text and must not be used after this.
        text = std::move(decoded);
        return {};
    }
    // UTF-16 without its mark: a zero byte beside the first letter (no list
    // in UTF-8 starts with a NUL).
    if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) {
        return std::string("the file looks like UTF-16 ") +
               (bytes[0] == '\0' ? "big-endian" : "little-endian") +
               " text without its byte order mark" + kSaveAs;
    }
    const std::size_t bad = FirstInvalidUtf8(bytes);
    if (bad == std::string_view::npos)
        return {};
    char shown[8];
    std::snprintf(shown, sizeof shown, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(bytes[bad])));
    return "the file is not UTF-8 text: line " + LineAt(bytes, bad) + " holds the byte " + shown +
           ", as text in an 8-bit code page (ANSI, such as Windows-1252) does" + kSaveAs;
}
