/*
 * Tests the parser and the lookup of MoCatalogue on catalogues built in memory and on one the
 * build compiles. MoWriter turns a list of text pairs into the bytes of a catalogue, in either
 * byte order, and the tests parse these as they are or after damaging them. Poke overwrites one
 * word at a known offset, so each damaged case differs from a good catalogue in a single field.
 * Parse must answer damage of the layout with a null pointer, and Find must answer a text without
 * a translation with nullopt.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/MoCatalogue.h"

namespace {

// A catalogue as msgfmt lays it out: header, the two tables, then the
// strings, each with its NUL; the originals sorted.
struct MoWriter {
    bool bigEndian = false;
    std::vector<std::pair<std::string, std::string>> entries;

    // Appends four bytes, the lowest first unless bigEndian is set: 28 becomes 1c 00 00 00, or 00
    // 00 00 1c.
    void Word(std::string& out, std::uint32_t w) const {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out += static_cast<char>((w >> shift) & 0xff);
        }
    }
    std::string Bytes() const {
        const auto n = static_cast<std::uint32_t>(entries.size());
        std::string out;
        // Seven words make the 28-byte header: magic, revision, count, offset of the originals,
        // offset of the translations, then size and offset of an empty hash table. Each table
        // takes 8 bytes an entry, so five entries put the translations at 68 and the strings at
        // 108.
        for (std::uint32_t w : {0x950412deu, 0u, n, 28u, 28 + 8 * n, 0u, 28 + 16 * n})
            Word(out, w);
        std::string strings;
        std::string originals;
        std::string translations;
        const std::uint32_t base = 28 + 16 * n;
        for (const auto& [english, text] : entries) {
            // The length leaves out the NUL, but the string area includes it. With kEntries the
            // empty key sits at 108 with length 0, and the next original starts at 109.
            Word(originals, static_cast<std::uint32_t>(english.size()));
            Word(originals, base + static_cast<std::uint32_t>(strings.size()));
            strings += english + '\0';
        }
        // A second pass, because the translations' strings follow the last original and their
        // offsets go on from there.
        for (const auto& [english, text] : entries) {
            Word(translations, static_cast<std::uint32_t>(text.size()));
            Word(translations, base + static_cast<std::uint32_t>(strings.size()));
            strings += text + '\0';
        }
        return out + originals + translations + strings;
    }
};

// Must stay sorted by bytes, or Parse refuses the result; '&' sorts before 'r', so "E&xit"
// precedes "Error". The tests below address entries 1 and 2 by position.
const std::vector<std::pair<std::string, std::string>> kEntries = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Device does not answer", "Gerät antwortet nicht"},
    {"E&xit", "&Beenden"},
    {"Error", "Fehler"},
    {"Untranslated", ""},
};

// Writes little-endian, so it fits just the catalogues built with bigEndian false. The four bytes
// from at must lie inside the string.
void Poke(std::string& bytes, std::size_t at, std::uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((w >> (8 * i)) & 0xff);
}

}  // namespace

TEST(MoCatalogueTest, FindsEveryTextInEitherByteOrder) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const auto mo = MoCatalogue::Parse(MoWriter{bigEndian, kEntries}.Bytes());
        ASSERT_NE(mo, nullptr);
        EXPECT_EQ(mo->Find("Device does not answer"), "Gerät antwortet nicht");
        EXPECT_EQ(mo->Find("E&xit"), "&Beenden");
        EXPECT_EQ(mo->Find("Error"), "Fehler");
        // Absent, empty, the header's key and a prefix are no translation.
        for (const char* english : {"Errors", "Err", "Untranslated", "", "Zzz", "A"})
            EXPECT_EQ(mo->Find(english), std::nullopt) << english;
    }
}

TEST(MoCatalogueTest, ReadsTheCataloguesTheBuildCompiles) {
    std::ifstream file(ZERANT_GERMAN_CATALOGUE, std::ios::binary);
    ASSERT_TRUE(file) << ZERANT_GERMAN_CATALOGUE;
    const auto mo = MoCatalogue::Parse(
        std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    ASSERT_NE(mo, nullptr);
    // A loose lower bound, so that adding texts to the catalogue does not break the test.
    EXPECT_GT(mo->Count(), 20u);
    EXPECT_EQ(mo->Find("Device does not answer"), "Gerät antwortet nicht");
    EXPECT_EQ(mo->Find("Please enter no more than %1 characters."),
              "Bitte geben Sie höchstens %1 Zeichen ein.");
}

TEST(MoCatalogueTest, RefusesCataloguesThatDoNotHoldUp) {
    const std::string good = MoWriter{false, kEntries}.Bytes();
    struct Case {
        const char* name;
        std::size_t at;  // the word changed
        std::uint32_t value;
    };
    const std::uint32_t n = static_cast<std::uint32_t>(kEntries.size());
    // Offsets 0 to 16 are header words; 28 + 8 is the length of the second original and the word
    // after it its offset. The wrapping cases aim at 32-bit sums: offset 0xffffffff plus the 22
    // bytes of the second translation would give 21. Length 23 is one more than "Device does not
    // answer" has, so the byte checked for the NUL is the 'E' of the next string.
    const Case cases[] = {
        {"no magic", 0, 0x12345678},
        {"another major revision", 4, 0x00010000},
        {"more entries than bytes", 8, 0x10000000},
        {"count that wraps a table's end", 8, 0xffffffff},
        {"originals past the end", 12, 0xfffffff0},
        {"translations misaligned", 16, 28 + 8 * n + 1},
        {"a length past the end", 28 + 8, 0x7fffffff},
        {"an offset past the end", 28 + 8 + 4, 0xfffffff0},
        {"offset plus length wrapping", 28 + 8 * n + 8 + 4, 0xffffffff},
        {"a string without its NUL", 28 + 8, 23},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        Poke(bad, c.at, c.value);
        EXPECT_EQ(MoCatalogue::Parse(bad), nullptr) << c.name;
    }
    // Originals out of order would hide texts from the halving search.
    MoWriter unsorted{false, kEntries};
    std::swap(unsorted.entries[1], unsorted.entries[2]);
    EXPECT_EQ(MoCatalogue::Parse(unsorted.Bytes()), nullptr);
    MoWriter twice{false, kEntries};
    // Equal neighbours are refused as well, so the originals must be strictly ascending.
    twice.entries[2] = twice.entries[1];
    EXPECT_EQ(MoCatalogue::Parse(twice.Bytes()), nullptr);
}

TEST(MoCatalogueTest, EveryTruncationAndEveryByteFlipIsSafe) {
    // Each cut and each changed byte is either refused or gives a catalogue
    // whose lookups stay inside its bytes (the sanitizers watch).
    const std::string good = MoWriter{false, kEntries}.Bytes();
    const auto lookUpAll = [](const MoCatalogue& mo) {
        for (const auto& [english, text] : kEntries)
            (void)mo.Find(english);
    };
    for (std::size_t size = 0; size < good.size(); ++size) {
        const auto cut = MoCatalogue::Parse(good.substr(0, size));
        // Looks up before the expectation, so a cut accepted by mistake is still exercised.
        if (cut)
            lookUpAll(*cut);
        // The last string's NUL is the last byte: nothing shorter holds up.
        EXPECT_EQ(cut, nullptr) << size;
    }
    for (std::size_t at = 0; at < good.size(); ++at) {
        // Flips the lowest bit, the highest bit and the whole byte. No result is expected here,
        // since a changed letter in a translation still leaves a valid catalogue.
        for (const unsigned char flip : {0x01, 0x80, 0xff}) {
            std::string bad = good;
            bad[at] = static_cast<char>(static_cast<unsigned char>(bad[at]) ^ flip);
            if (const auto mo = MoCatalogue::Parse(bad))
                lookUpAll(*mo);
        }
    }
}
