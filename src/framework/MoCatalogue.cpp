#include "framework/MoCatalogue.h"

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kHeaderWords = 7;

}  // namespace

std::uint32_t MoCatalogue::Word(std::uint32_t offset) const {
    const auto byte = [&](std::uint32_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[offset + i]));
    };
    if (m_bigEndian)
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    return byte(3) << 24 | byte(2) << 16 | byte(1) << 8 | byte(0);
}

// A string of a table: its length and offset words, checked by Parse.
std::string_view MoCatalogue::Entry(std::uint32_t table, std::uint32_t index) const {
    const std::uint32_t at = table + index * 8;
    return std::string_view(m_bytes).substr(Word(at + 4), Word(at));
}

std::unique_ptr<MoCatalogue> MoCatalogue::Parse(std::string bytes) {
    if (bytes.size() < kHeaderWords * 4 || bytes.size() > 0x7fffffff)
        return nullptr;
    std::unique_ptr<MoCatalogue> mo(new MoCatalogue(std::move(bytes)));
    const std::uint64_t size = mo->m_bytes.size();
    if (mo->Word(0) != kMagic) {
        mo->m_bigEndian = true;
        if (mo->Word(0) != kMagic)
            return nullptr;
    }
    // Major revision 0 is the format described here; a minor one only adds.
    if (mo->Word(4) >> 16 != 0)
        return nullptr;
    mo->m_count = mo->Word(8);
    mo->m_originals = mo->Word(12);
    mo->m_translations = mo->Word(16);
    for (const std::uint32_t table : {mo->m_originals, mo->m_translations}) {
        if (table % 4 != 0 || table + std::uint64_t{mo->m_count} * 8 > size)
            return nullptr;
        for (std::uint32_t i = 0; i < mo->m_count; ++i) {
            const std::uint64_t length = mo->Word(table + i * 8);
            const std::uint64_t offset = mo->Word(table + i * 8 + 4);
            // Every string ends in a NUL inside the file.
            if (offset + length >= size || mo->m_bytes[offset + length] != '\0')
                return nullptr;
        }
    }
    // Lookups halve the sorted originals; unsorted ones would hide texts.
    for (std::uint32_t i = 1; i < mo->m_count; ++i) {
        if (!(mo->Entry(mo->m_originals, i - 1) < mo->Entry(mo->m_originals, i)))
            return nullptr;
    }
    return mo;
}

std::optional<std::string> MoCatalogue::Find(std::string_view english) const {
    if (english.empty())  // the catalogue's own header, not a text
        return std::nullopt;
    std::uint32_t low = 0;
    std::uint32_t high = m_count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const std::string_view original = Entry(m_originals, middle);
        if (original == english) {
            // A plural entry holds its forms NUL-separated; the first is the one.
            std::string_view text = Entry(m_translations, middle);
            text = text.substr(0, text.find('\0'));
            if (text.empty())
                return std::nullopt;
            return std::string(text);
        }
        if (original < english)
            low = middle + 1;
        else
            high = middle;
    }
    return std::nullopt;
}
