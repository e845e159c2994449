/*
 * Walks the text from left to right and copies, collapses or escapes one piece at a time: a run of
 * blanks, an ASCII byte or a UTF-8 sequence. What fails to decode is escaped byte by byte, so the
 * walk gets in step again at the next good character. The cutting helpers are separate and count
 * bytes, moving back to a character's start.
 */
#include "TerminalText.h"

#include <cstdio>

#include "Utf8.h"

namespace {

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || IsLineBreak(c);
}

// The embedding, override and isolate controls of bidirectional text: they
// reorder what follows on the line, so a name could show as another.
bool IsBidiControl(std::uint32_t codePoint) {
    return (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

void AppendByteEscapes(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        char buf[8];
        // Cast through unsigned char first, else a byte such as 0xE2 could be sign-extended and
        // print as ffffffe2.
        std::snprintf(buf, sizeof buf, "\\x%02x",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += buf;
    }
}

}  // namespace

std::string TerminalText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (IsBlank(text[i])) {
            std::size_t end = i;
            bool lineBreak = false;
            while (end < text.size() && IsBlank(text[end])) {
                lineBreak = lineBreak || IsLineBreak(text[end]);
                ++end;
            }
            // Without a line break the run is left to the code below, which copies it blank by
            // blank: "a  b" keeps both spaces, while "a \r\n b" becomes "a b".
            if (lineBreak) {
                out += ' ';
                i = end;
                continue;
            }
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t' || (c >= 0x20 && c < 0x7F)) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::uint32_t codePoint = 0;
        std::size_t length = Utf8SequenceLength(text, i, codePoint);
        if (length == 0 || codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) ||
            IsBidiControl(codePoint)) {
            // The whole sequence is escaped, so U+202E comes out as \xe2\x80\xae.
            AppendByteEscapes(out, text.substr(i, length == 0 ? 1 : length));
            i += length == 0 ? 1 : length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::size_t ArgumentCut(std::string_view text, std::size_t shown) {
    if (text.size() <= shown)
        return text.size();
    std::size_t cut = shown;
    // text[cut] is the first byte left out; if it is a continuation byte, the cut would split a
    // character. For the bytes 61 C3 A9 and shown 2, the cut moves back to 1.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

std::string CutArgument(std::string_view text, std::string_view quote, std::size_t shown) {
    const std::size_t cut = ArgumentCut(text, shown);
    std::string echoed = std::string(quote) + std::string(text.substr(0, cut)) + std::string(quote);
    if (cut < text.size())
        echoed += "... (" + std::to_string(text.size()) + " bytes)";
    return echoed;
}
