/*
 * Converts between code points and UTF-8 and checks byte strings. One strict decoder does the
 * validating: FirstInvalidUtf8 steps through a text by the lengths it returns and stops at the
 * first 0. Utf16ToUtf8 joins surrogate pairs and encodes through AppendUtf8, which checks nothing
 * itself.
 */
#include "Utf8.h"

// pos must lie inside text, since the lead byte is read without a check. When the result is 0,
// codePoint is left as it was.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos, std::uint32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t value = 0;
    // The least value a sequence of this length may carry, to refuse overlong forms: E0 80 AF
    // decodes to 0x2F, below 0x800.
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - pos < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // F4 90 80 80 would be 0x110000 and ED A0 80 the surrogate 0xD800; both get past the lead
    // byte's ranges and fail here.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

void AppendUtf8(std::string& out, std::uint32_t codePoint) {
    const auto put = [&](std::uint32_t byte) { out += static_cast<char>(byte); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | codePoint >> 6);
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // U+20AC takes this branch and gives E2 82 AC.
        put(0xE0 | codePoint >> 12);
        put(0x80 | (codePoint >> 6 & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | codePoint >> 18);
        put(0x80 | (codePoint >> 12 & 0x3F));
        put(0x80 | (codePoint >> 6 & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

std::size_t FirstInvalidUtf8(std::string_view text) {
    std::uint32_t codePoint = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i, codePoint);
        if (length == 0)
            return i;
        i += length;
    }
    return std::string_view::npos;
}

// On failure out keeps what was converted before badOffset, which counts bytes, not units; on
// success badOffset is not touched. bytes must not point into out, which is cleared first.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out, std::size_t& badOffset) {
    const auto unit = [&](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? static_cast<std::uint32_t>(first << 8 | second)
                         : static_cast<std::uint32_t>(second << 8 | first);
    };
    out.clear();
    out.reserve(bytes.size());
    const std::size_t whole = bytes.size() & ~static_cast<std::size_t>(1);
    for (std::size_t i = 0; i < whole; i += 2) {
        std::uint32_t value = unit(i);
        if (value >= 0xD800 && value <= 0xDBFF && i + 3 < whole) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600.
                AppendUtf8(out, 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // Reached by a high surrogate without its low one, also at the very end, and by a low one
        // standing alone.
        if (value >= 0xD800 && value <= 0xDFFF) {
            badOffset = i;
            return false;
        }
        AppendUtf8(out, value);
    }
    // Checked after the loop so that an earlier bad surrogate is reported first; an input of 7
    // bytes gives offset 6.
    if (whole != bytes.size()) {
        badOffset = whole;
        return false;
    }
    return true;
}
