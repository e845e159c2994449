#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/Catalogue.h"

// A compiled message catalogue (the .mo format msgfmt writes), read from its
// bytes. Parse checks the whole file once: a catalogue whose tables, strings
// or order do not hold up is refused as a whole, so a lookup never reads
// outside the bytes and never misses a text that is there.
class MoCatalogue final : public Catalogue {
public:
    // Nothing when the bytes are not a sound catalogue.
    static std::unique_ptr<MoCatalogue> Parse(std::string bytes);

    std::optional<std::string> Find(std::string_view english) const override;
    std::uint32_t Count() const { return m_count; }

private:
    explicit MoCatalogue(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::uint32_t Word(std::uint32_t offset) const;
    std::string_view Entry(std::uint32_t table, std::uint32_t index) const;

    std::string m_bytes;
    bool m_bigEndian = false;
    std::uint32_t m_count = 0;
    std::uint32_t m_originals = 0;
    std::uint32_t m_translations = 0;
};
