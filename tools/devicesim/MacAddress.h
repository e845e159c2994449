#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devicesim {

// Six bytes of a device's hardware address, first pair of the text first.
struct MacAddress {
    std::array<std::uint8_t, 6> bytes{};

    // Accepts aa-bb-cc-dd-ee-ff, aa:bb:cc:dd:ee:ff (one separator throughout) or
    // aabbccddeeff; letters in either case.
    static std::optional<MacAddress> Parse(std::string_view text);
    // Lower-case pairs joined by "-".
    std::string ToString() const;

    bool operator==(const MacAddress&) const = default;
};

}  // namespace devicesim
