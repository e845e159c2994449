#pragma once

#include <optional>
#include <string>
#include <string_view>

// The translations of one language: English text in, translated text out.
class Catalogue {
public:
    virtual ~Catalogue() = default;
    // The translation of exactly that English text; nothing when the
    // catalogue has none (or an empty one).
    virtual std::optional<std::string> Find(std::string_view english) const = 0;
};
