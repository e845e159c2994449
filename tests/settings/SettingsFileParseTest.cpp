/*
 * Feeds whole settings files to the store and checks what it makes of the UDP_PORT value in one
 * section. Each case is written to a fresh temporary directory, opened through the store and
 * queried once, so the reading rules are tested through the public calls and not through a parser
 * of their own. One parameterised test serves four tables: number formats, file layout, letter
 * case and the byte-order mark. A result of nullopt covers both a value that is absent and one
 * that is no valid number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "SettingsFiles.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"

namespace {

struct ParseCase {
    const char* label;
    std::string file;  // the whole of Zerant.conf
    // nullopt when the section opens but gives no usable number. It does not stand for a section
    // that failed to open, which PortFrom reports as a failure.
    std::optional<std::uint32_t> port;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.label;
}

// UDP_PORT as the store reads it from a given Zerant.conf.
std::optional<std::uint32_t> PortFrom(const std::string& file) {
    // Declared first and so destroyed last: the directory has to outlast the store and the key,
    // and the key still needs the file when it is queried in the return statement.
    TempDir tmp;
    WriteFileBytes(tmp.Path() / "Velmora Systems" / "Zerant.conf", file);
    FileSettingsStore store(tmp.Path().string());
    const SettingsOpen open = store.OpenSection({"Velmora Systems", "Zerant", "1.01.013"});
    // Without the added failure, a section that did not open would pass as a case that expects
    // nullopt. ADD_FAILURE is used because the ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    if (!open.key) {
        ADD_FAILURE() << "section did not open: " << store.ErrorText(open.error);
        return std::nullopt;
    }
    return open.key->QueryDword("UDP_PORT");
}

std::string Port(const std::string& text) {
    // The text goes in unchanged, including blanks and quotes, so Port("0xBB8") gives a file of
    // two lines, the second being UDP_PORT=0xBB8.
    return "[1.01.013]\nUDP_PORT=" + text + "\n";
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsUdpPort) {
    // For example 0xBB8 is 11 * 256 + 11 * 16 + 8 = 3000. The largest value taken is 4294967295,
    // which is 0xFFFFFFFF; one more needs a 33rd bit and gives nullopt instead of wrapping to 0. A
    // bad first value also hides a good later one: "abc" followed by 4000 is nullopt, not 4000.
    EXPECT_EQ(PortFrom(GetParam().file), GetParam().port);
}

// Only a decimal or 0x hexadecimal number that fits in 32 bits is a value.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseTest,
    testing::Values(ParseCase{"Decimal", Port("3000"), 3000}, ParseCase{"Zero", Port("0"), 0},
                    ParseCase{"LeadingZeros", Port("0003000"), 3000},
                    ParseCase{"Hex", Port("0xBB8"), 3000},
                    ParseCase{"HexUpperX", Port("0XbB8"), 3000},
                    ParseCase{"Max", Port("4294967295"), 4294967295u},
                    ParseCase{"HexMax", Port("0xFFFFFFFF"), 4294967295u},
                    ParseCase{"BlanksAround", Port(" \t3000 "), 3000},
                    ParseCase{"OutOfRange", Port("4294967296"), std::nullopt},
                    ParseCase{"HexOutOfRange", Port("0x100000000"), std::nullopt},
                    ParseCase{"Huge", Port("99999999999999999999999"), std::nullopt},
                    ParseCase{"Negative", Port("-1"), std::nullopt},
                    ParseCase{"Plus", Port("+1"), std::nullopt},
                    ParseCase{"Quoted", Port("\"3000\""), std::nullopt},
                    ParseCase{"Word", Port("abc"), std::nullopt},
                    ParseCase{"Empty", Port(""), std::nullopt},
                    ParseCase{"TrailingText", Port("3000abc"), std::nullopt},
                    ParseCase{"TrailingComment", Port("3000 ; port"), std::nullopt},
                    ParseCase{"InnerBlank", Port("3 000"), std::nullopt},
                    ParseCase{"BareHexPrefix", Port("0x"), std::nullopt},
                    ParseCase{"DoubleHexPrefix", Port("0x0x1"), std::nullopt},
                    ParseCase{"HexSign", Port("0x-1"), std::nullopt},
                    ParseCase{"Exponent", Port("3e3"), std::nullopt}),
    settings_files::ByLabel());

// Where a value counts and where it does not.
INSTANTIATE_TEST_SUITE_P(
    Layout, ParseTest,
    testing::Values(
        ParseCase{"NoValue", "[1.01.013]\n", std::nullopt},
        ParseCase{"BlanksAroundName", "[1.01.013]\n  UDP_PORT = 3000\n", 3000},
        ParseCase{"CommentsAndBlankLines",
                  "; note\n# note\n\n[1.01.013]\n\n;UDP_PORT=1\nUDP_PORT=3000\n", 3000},
        ParseCase{"BeforeAnySection", "UDP_PORT=1\n[1.01.013]\n", std::nullopt},
        ParseCase{"OtherSection", "[1.01.013]\n[Other]\nUDP_PORT=1\n", std::nullopt},
        ParseCase{"SectionNameIsExact", "[1.01.013]\n[1.01.013 ]\nUDP_PORT=1\n", std::nullopt},
        ParseCase{"NameNotAPrefix", "[1.01.013]\nUDP_PORT_X=1\nUDP_PORTX=2\n", std::nullopt},
        ParseCase{"UnrecognisedLinesSkipped", "[1.01.013]\ngarbage\n[x\nUDP_PORT=3000\n", 3000},
        ParseCase{"CrLf", "[1.01.013]\r\nUDP_PORT=3000\r\n", 3000},
        ParseCase{"LastLineWithoutNewline", "[1.01.013]\nUDP_PORT=3000", 3000},
        ParseCase{"FirstKeyWins", "[1.01.013]\nUDP_PORT=3000\nUDP_PORT=4000\n", 3000},
        ParseCase{"UnreadableFirstKeyWins", "[1.01.013]\nUDP_PORT=abc\nUDP_PORT=4000\n",
                  std::nullopt},
        ParseCase{"FirstSectionWins", "[1.01.013]\n[Other]\n[1.01.013]\nUDP_PORT=4000\n",
                  std::nullopt},
        // A line too long to be a setting is skipped, and reading goes on.
        ParseCase{"OverlongLineSkipped",
                  "[1.01.013]\nUDP_PORT=1" + std::string(100000, '1') + "\nUDP_PORT=3000\n", 3000},
        ParseCase{"OverlongHeaderSkipped",
                  std::string("[") + std::string(100000, 'x') + "]\n[1.01.013]\nUDP_PORT=3000\n",
                  3000}),
    settings_files::ByLabel());

// Names in any letter case, as registry names are read; the first line of a
// name in any case wins.
INSTANTIATE_TEST_SUITE_P(
    LetterCase, ParseTest,
    testing::Values(
        ParseCase{"LowerCaseName", "[1.01.013]\nudp_port=3000\n", 3000},
        ParseCase{"MixedCaseName", "[1.01.013]\nUdp_Port = 3000\n", 3000},
        ParseCase{"FirstNameInAnyCaseWins", "[1.01.013]\nudp_port=3000\nUDP_PORT=4000\n", 3000},
        ParseCase{"UnreadableFirstNameInAnyCaseWins", "[1.01.013]\nUdp_port=x\nUDP_PORT=4000\n",
                  std::nullopt},
        // Only ASCII letters fold: a dotless i is another name.
        ParseCase{"NonAsciiIsNotFolded", "[1.01.013]\nUDP_PORT\xC4\xB1=1\n", std::nullopt}),
    settings_files::ByLabel());

// A UTF-8 byte-order mark at the very start is skipped; anywhere else it is
// a byte of the line.
const std::string kMark = "\xEF\xBB\xBF";
// In OnASecondLine the mark becomes part of the name, so that line is not UDP_PORT and 3999 is
// found below it. In OnlyOneSkipped and PartialMarkIsText the leftover bytes spoil the first
// header; UDP_PORT=1 then lies before any section and the second header is the one that counts.
// LongestFirstLine pads the 10 characters of the header to exactly kMaxLine, so counting the 3
// bytes of the mark would push the line over the limit and lose the section.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMark, ParseTest,
    testing::Values(
        ParseCase{"BeforeSection", kMark + "[1.01.013]\nUDP_PORT=3999\n", 3999},
        ParseCase{"BeforeSectionCrLf", kMark + "[1.01.013]\r\nUDP_PORT=3999\r\n", 3999},
        ParseCase{"BeforeComment", kMark + "; mine\n[1.01.013]\nUDP_PORT=3999\n", 3999},
        ParseCase{"BeforeBlanks", kMark + "  [1.01.013]\nUDP_PORT=3999\n", 3999},
        ParseCase{"OnASecondLine", "[1.01.013]\n" + kMark + "UDP_PORT=1\nUDP_PORT=3999\n", 3999},
        ParseCase{"OnlyOneSkipped",
                  kMark + kMark + "[1.01.013]\nUDP_PORT=1\n[1.01.013]\nUDP_PORT=3999\n", 3999},
        ParseCase{"PartialMarkIsText",
                  "\xEF\xBB[1.01.013]\nUDP_PORT=1\n[1.01.013]\nUDP_PORT=3999\n", 3999},
        // The mark is not part of the first line's length.
        ParseCase{"LongestFirstLine",
                  kMark + "[1.01.013]" + std::string(FileSettingsStore::kMaxLine - 10, ' ') +
                      "\nUDP_PORT=3999\n",
                  3999}),
    settings_files::ByLabel());

}  // namespace
