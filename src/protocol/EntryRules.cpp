#include "protocol/EntryRules.h"

#include <cstddef>

namespace {

// Plain ASCII tests: every byte from 0x80 up is neither kind of digit,
// whatever the locale, and a negative char is never passed to <cctype>.
bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The last six hexadecimal digits alone stand for an address with this prefix.
constexpr const char* kDefaultPrefix = "004096";
constexpr std::size_t kShortLength = 6;
constexpr std::size_t kDigitsLength = 12;
constexpr std::size_t kPairsLength = 17;
// Where the separators go in the 12-digit form, each index counted in the text
// that the earlier insertions left.
constexpr std::size_t kSeparatorAt[] = {2, 5, 8, 11, 14};
constexpr int kIpGroups = 4;
constexpr unsigned kMaxGroupValue = 255;

}  // namespace

bool ValidateMacText(std::string& text) {
    if (text.size() == kShortLength)
        text.insert(0, kDefaultPrefix);

    if (text.size() == kDigitsLength) {
        for (char c : text) {
            if (!IsHexDigit(c))
                return false;
        }
        for (std::size_t at : kSeparatorAt)
            text.insert(at, 1, '-');
        return true;
    }

    if (text.size() == kPairsLength) {
        // Each pair is checked before the separator after it is rewritten, so
        // a refused text keeps the separators written before the failing pair.
        for (std::size_t p = 0; p < kPairsLength; p += 3) {
            if (!IsHexDigit(text[p]) || !IsHexDigit(text[p + 1]))
                return false;
            if (p + 2 < kPairsLength)
                text[p + 2] = '-';
        }
        return true;
    }

    return false;
}

bool ValidateIpText(const std::string& text) {
    int groups = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '.') {
            ++i;
            continue;
        }
        // A group: digits up to the next dot, read as decimal (leading zeros
        // allowed). The value stops growing once it passes 255, so a group of
        // any length cannot overflow; every character is still checked.
        unsigned value = 0;
        for (; i < text.size() && text[i] != '.'; ++i) {
            if (!IsDecimalDigit(text[i]))
                return false;
            if (value <= kMaxGroupValue)
                value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        if (value > kMaxGroupValue)
            return false;
        ++groups;
    }
    return groups == kIpGroups;
}
