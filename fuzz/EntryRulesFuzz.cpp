// The MAC and IP entry rules and the address conversions on any text.
//
// Invariants:
// - ValidateMacText accepts exactly the texts of 6 or 12 hexadecimal digits
//   and the 17-character texts with hexadecimal pairs at 0, 3, ..., 15; an
//   accepted text becomes six pairs joined by "-", with the typed digits in
//   their typed case (and "004096" in front of a 6-digit text).
// - ParseMacText of an accepted text gives bytes that FormatMac turns back
//   into the same text, ignoring case, and shows no "Bad MAC ID"; of any
//   text it writes at most six bytes and shows the box exactly when the text
//   has another number of tokens than six.
// - An accepted IP text has four groups of digits; ParseIpText gives each
//   group's value modulo 256, and dotted formatting of those bytes gives the
//   same numbers. ParseIpText writes exactly four bytes.
// - HexPairValue reads the first two characters of a token.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "framework/Application.h"
#include "headless/HeadlessHost.h"
#include "protocol/CDevicePacket.h"
#include "protocol/EntryRules.h"
#include "support/MemorySettings.h"

namespace {

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllHex(std::string_view s) {
    for (char c : s) {
        if (!IsHex(c))
            return false;
    }
    return true;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            if (i > start)
                parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The digits of the MAC text that the rules accept, in order, or empty.
std::string AcceptedMacDigits(const std::string& typed) {
    if (typed.size() == 6 && AllHex(typed))
        return "004096" + typed;
    if (typed.size() == 12 && AllHex(typed))
        return typed;
    if (typed.size() == 17) {
        std::string digits;
        for (std::size_t p = 0; p < 17; p += 3) {
            if (!IsHex(typed[p]) || !IsHex(typed[p + 1]))
                return {};
            digits += typed.substr(p, 2);
        }
        return digits;
    }
    return {};
}

void CheckMac(const CDevicePacket& packet, HeadlessHost& host, const std::string& typed) {
    std::string text = typed;
    const bool accepted = ValidateMacText(text);
    const std::string digits = AcceptedMacDigits(typed);
    FUZZ_CHECK(accepted == !digits.empty());
    if (!accepted)
        return;

    FUZZ_CHECK(text.size() == 17);
    for (std::size_t i = 0; i < 17; ++i) {
        if (i % 3 == 2)
            FUZZ_CHECK(text[i] == '-');
        else
            FUZZ_CHECK(text[i] == digits[i / 3 * 2 + i % 3]);
    }

    unsigned char bytes[6];
    host.boxes.clear();
    packet.ParseMacText(text, bytes);
    FUZZ_CHECK(host.boxes.empty());
    FUZZ_CHECK(EqualIgnoringCase(CDevicePacket::FormatMac(bytes), text));
}

void CheckMacConversion(const CDevicePacket& packet, HeadlessHost& host, const std::string& text) {
    const std::vector<std::string_view> tokens = Split(text, ".- ");
    // Six bytes with guards on both sides; the bytes not written keep theirs.
    unsigned char area[6 + 16];
    std::memset(area, 0xA5, sizeof area);
    unsigned char* bytes = area + 8;
    host.boxes.clear();
    packet.ParseMacText(text, bytes);
    FUZZ_CHECK(host.boxes.size() == (tokens.size() == 6 ? 0u : 1u));
    if (tokens.size() != 6)
        FUZZ_CHECK(host.boxes[0].text == "Bad MAC ID");
    for (std::size_t i = 0; i < sizeof area; ++i) {
        const std::size_t index = i - 8;
        if (i < 8 || index >= 6 || index >= tokens.size()) {
            FUZZ_CHECK(area[i] == 0xA5);
        } else {
            const std::string_view token = tokens[index];
            const int expected =
                HexValue(token[0]) * 16 + (token.size() > 1 ? HexValue(token[1]) : 0);
            FUZZ_CHECK(area[i] == expected);
            // The conversion of one token agrees with HexPairValue of it.
            const std::string ownToken(token);
            FUZZ_CHECK(CDevicePacket::HexPairValue(ownToken.c_str()) == area[i] ||
                       ownToken.find('\0') < 2);
        }
    }
}

void CheckIp(const CDevicePacket& packet, const std::string& text) {
    // Four bytes with guards: exactly four are written, whatever the text.
    unsigned char area[4 + 16];
    std::memset(area, 0x5A, sizeof area);
    unsigned char* bytes = area + 8;
    packet.ParseIpText(text, bytes);
    for (std::size_t i = 0; i < 8; ++i) {
        FUZZ_CHECK(area[i] == 0x5A);
        FUZZ_CHECK(area[12 + i] == 0x5A);
    }

    if (!ValidateIpText(text))
        return;
    const std::vector<std::string_view> groups = Split(text, ".");
    FUZZ_CHECK(groups.size() == 4);
    char dotted[16];
    std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    const std::vector<std::string_view> shown = Split(dotted, ".");
    FUZZ_CHECK(shown.size() == 4);
    for (std::size_t g = 0; g < 4; ++g) {
        unsigned value = 0;
        for (char c : groups[g]) {
            FUZZ_CHECK(IsDigit(c));
            value = (value * 10 + static_cast<unsigned>(c - '0')) % 256;
        }
        FUZZ_CHECK(bytes[g] == value);
        FUZZ_CHECK(std::to_string(value) == shown[g]);
    }
}

struct Fixture {
    HeadlessHost host;
    MemorySettings settings;
    Application app{host, settings, "/opt/zerant/Zerant"};
    CDevicePacket packet{app};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture* fixture = new Fixture;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckMac(fixture->packet, fixture->host, text);
    CheckMacConversion(fixture->packet, fixture->host, text);
    CheckIp(fixture->packet, text);
    fixture->host.boxes.clear();
    return 0;
}
