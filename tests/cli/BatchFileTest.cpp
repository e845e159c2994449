// Reading batch files: CSV records, the header, and the checks that decide
// which rows are skipped before anything is sent.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BatchFile.h"
#include "CsvReader.h"
#include "support/TempDir.h"

namespace {

// Checks the two layers that turn a batch file's bytes into rows. CsvReader splits text into
// records that carry their starting line and a possible error; BatchFile works on whole files,
// with a header, an encoding and size limits, and yields rows. A fault in one row ends up in that
// row's problem and the later rows still come, while a fault of the whole file ends up in Error().
// Most tests are tables of input and exact expected wording, so a changed message in the reader
// must be changed here too.
const std::string kNoEntryHolds =
    "the SSID holds a line break or a NUL character, which no entry of the window can hold";

// Draws rows until NextRow returns false. Rows with a problem are returned like the others, so the
// result has one entry for each data record and not only for the usable ones.
std::vector<BatchRow> RowsOf(BatchFile& file) {
    std::vector<BatchRow> rows;
    for (BatchRow row; file.NextRow(row);)
        rows.push_back(row);
    return rows;
}

// Records with an error are collected too: Next returns true for them, and false only at the end
// of the text. The reader gets a view, so the text must outlive this call's loop.
std::vector<CsvRecord> ReadAll(std::string_view text) {
    CsvReader reader(text);
    std::vector<CsvRecord> records;
    for (CsvRecord r; reader.Next(r);)
        records.push_back(r);
    return records;
}

TEST(CsvReader, RecordsFieldsAndLines) {
    struct Expected {
        std::size_t line;
        std::vector<std::string> fields;
        std::string error;
    };
    struct Case {
        const char* name;
        std::string text;
        std::vector<Expected> records;
    };
    const std::vector<Case> cases = {
        {"LF, no end on the last", "a,b\nc,d", {{1, {"a", "b"}, ""}, {2, {"c", "d"}, ""}}},
        {"CRLF and a lone CR",
         "a,b\r\nc\rd\r\n",
         {{1, {"a", "b"}, ""}, {2, {"c"}, ""}, {3, {"d"}, ""}}},
        {"byte order mark", "\xEF\xBB\xBFmac,ip\n", {{1, {"mac", "ip"}, ""}}},
        {"empty fields", ",,\n", {{1, {"", "", ""}, ""}}},
        {"blank lines skipped", "\n  \na\n\r\n\tb\n", {{3, {"a"}, ""}, {5, {"\tb"}, ""}}},
        {"quoted comma, quote and line break",
         "\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\"\nz\n",
         {{1, {"a,b", "say \"hi\"", "x\r\ny"}, ""}, {3, {"z"}, ""}}},
        {"quoted empty field is a record", "\"\"\n", {{1, {""}, ""}}},
        {"quote inside an unquoted field kept", "a\"b,c\n", {{1, {"a\"b", "c"}, ""}}},
        {"text after a closing quote",
         "\"a\"b,c\nd\n",
         {{1, {}, "unexpected text after a closing quote"}, {2, {"d"}, ""}}},
        {"unclosed quote costs one line",
         "x\n\"a,b\nc,d\ne\n",
         {{1, {"x"}, ""},
          {2, {}, "a quoted field is not closed"},
          {3, {"c", "d"}, ""},
          {4, {"e"}, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CsvRecord> records = ReadAll(c.text);
        // Must be an ASSERT: the loop below indexes both vectors with the same i, and going on
        // after a mismatch could read past the shorter one.
        ASSERT_EQ(records.size(), c.records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].line, c.records[i].line) << i;
            EXPECT_EQ(records[i].error, c.records[i].error) << i;
            // The fields of a failed record are left unchecked, so the reader may leave anything
            // there; callers must look at error first.
            if (c.records[i].error.empty()) {
                EXPECT_EQ(records[i].fields, c.records[i].fields) << i;
            }
        }
    }
}

TEST(BatchFile, HeaderForms) {
    struct Case {
        std::string text;
        bool usable;
        std::string ssidOfFirstRow;
    };
    // Column names may come in any order and letter case, with spaces around them. Only ssid may
    // be missing, which gives an empty SSID. A missing, repeated or unknown column makes the file
    // unusable, and so does a first line that is already data: it is not taken as a row under an
    // assumed header.
    const std::vector<Case> cases = {
        {"mac,ip,ssid\n0a0b0c,10.0.0.1,net\n", true, "net"},
        {"mac,ip\n0a0b0c,10.0.0.1\n", true, ""},
        {" SSID , IP ,Mac\nnet,10.0.0.1,0a0b0c\n", true, "net"},
        {"mac,ip,ssid\n0a0b0c,10.0.0.1,\n", true, ""},
        {"", false, ""},
        {"\n\n", false, ""},
        {"mac\n0a0b0c\n", false, ""},
        {"mac,ip,ip\n", false, ""},
        {"mac,ip,name\n", false, ""},
        {"0a0b0c,10.0.0.1\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        BatchFile file(c.text);
        EXPECT_EQ(file.Error().empty(), c.usable) << file.Error();
        if (c.usable) {
            const std::vector<BatchRow> rows = RowsOf(file);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(file.RowCount(), 1u);
            EXPECT_EQ(rows[0].problem, "");
            EXPECT_EQ(rows[0].ssid, c.ssidOfFirstRow);
        }
    }
}

TEST(BatchFile, RowChecks) {
    const std::string longSsid(2029, 's');
    // The trailing numbers are the lines at which the rows start, matched by the table below. A
    // quoted line break takes two lines, hence the step from 12 to 14. The NUL is added as a
    // std::string of length 1, because a literal joined as a C string would end at it and lose the
    // "b".
    const std::string text =
        "mac,ip,ssid\n"
        "0a0b0c,10.0.0.1, spaced \n"         // 2
        " 00:40:96:0A:0B:0D , 10.0.0.2 ,\n"  // 3
        "0a0b0g,10.0.0.3,\n"                 // 4
        "0a0b0c,10.0.0,\n"                   // 5
        "0a0b0c,256.0.0.1,\n"                // 6
        "0a0b0c,0010.000.000.001,\n"         // 7
        "0a0b0c,10.0.0.1,\"" +
        longSsid +
        "\"\n"  // 8
        "0a0b0c,10.0.0.1,\"" +
        longSsid.substr(1) +
        "\"\n"                          // 9
        "0a0b0c,10.0.0.1\n"             // 10
        "0a0b0c,10.0.0.1,a,b\n"         // 11
        "0a0b0c,10.0.0.1,\"a\r\nb\"\n"  // 12, 13
        "0a0b0c,10.0.0.1,\"a\nb\"\n"    // 14, 15
        "0a0b0c,10.0.0.1,a" +
        std::string(1, '\0') + "b\n";  // 16
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {2, ""},
        {3, ""},
        {4, "Invalid MAC ID \"0a0b0g\""},
        {5, "Invalid IP Address \"10.0.0\""},
        {6, "Invalid IP Address \"256.0.0.1\""},
        {7, "Invalid IP Address \"0010.000.000.001\": longer than 15 characters"},
        {8, "SSID too long: 2029 bytes, at most 2028 fit"},
        {9, ""},
        {10, "2 fields where the header has 3"},
        {11, "4 fields where the header has 3"},
        {12, kNoEntryHolds},
        {14, kNoEntryHolds},
        {16, kNoEntryHolds},
    };
    BatchFile file(text);
    ASSERT_EQ(file.Error(), "");
    const std::vector<BatchRow> rows = RowsOf(file);
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_EQ(file.RowCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rows[i].line, expected[i].first);
        EXPECT_EQ(rows[i].problem, expected[i].second) << "line " << expected[i].first;
    }
    // Addresses lose the spaces around them, the SSID keeps them.
    EXPECT_EQ(rows[0].ssid, " spaced ");
    // mac keeps the user's spelling without the outer spaces, while normalisedMac has the colons
    // turned into dashes.
    EXPECT_EQ(rows[1].mac, "00:40:96:0A:0B:0D");
    EXPECT_EQ(rows[1].normalisedMac, "00-40-96-0A-0B-0D");
    EXPECT_EQ(rows[1].ip, "10.0.0.2");
}

// The same list saved as Windows saves text reads into the same rows, SSID
// bytes included: UTF-8 with or without its mark, UTF-16 of either byte
// order with its mark (a letter outside the BMP as a surrogate pair). A
// file in any other encoding is refused as a whole, naming the encoding.
TEST(BatchFile, EncodingsOfWindowsReadAlike) {
    const std::u16string list =
        u"mac,ip,ssid\r\n0a0b0c,10.0.0.7,Caf\u00e9 \u0414\u043e\u043c \U0001F600\r\n";
    const std::string utf8 =
        "mac,ip,ssid\r\n0a0b0c,10.0.0.7,Caf\xC3\xA9 \xD0\x94\xD0\xBE\xD0\xBC "
        "\xF0\x9F\x98\x80\r\n";
    // Puts the byte order mark first, then splits each 16-bit unit into two bytes: "m" (0x006D)
    // becomes 00 6D in big-endian and 6D 00 in little-endian order. The braces build a string of
    // exactly two characters, so zero bytes are kept.
    const auto utf16 = [&](bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : list) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    // All four forms must give the same UTF-8 bytes in ssid, whatever the file held, so code
    // behind BatchFile needs to know only one encoding.
    for (const std::string& text : {utf8, "\xEF\xBB\xBF" + utf8, utf16(false), utf16(true)}) {
        BatchFile file(text);
        ASSERT_EQ(file.Error(), "");
        const std::vector<BatchRow> rows = RowsOf(file);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].line, 2u);
        EXPECT_EQ(rows[0].ssid, "Caf\xC3\xA9 \xD0\x94\xD0\xBE\xD0\xBC \xF0\x9F\x98\x80");
        EXPECT_EQ(rows[0].problem, "");
    }

    const std::string saveAs =
        "; save it as UTF-8 or as UTF-16 (\"Unicode\") with its byte order mark";
    // Cutting two bytes with substr(2) removes the mark, and the text is then refused rather than
    // read on a guess. The extra "m" leaves half a unit at the end, reported at its offset counted
    // from the start of the file, mark included. The UTF-32 text begins with the same FF FE as
    // UTF-16, so the two zero bytes after it decide; its length of 8 is given because the literal
    // contains NULs.
    const struct {
        std::string text;
        std::string error;
    } refused[] = {
        {"mac,ip,ssid\n0a0b0c,10.0.0.7,Caf\xE9\n",
         "the file is not UTF-8 text: line 2 holds the byte 0xE9, as text in an 8-bit code page "
         "(ANSI, such as Windows-1252) does" +
             saveAs},
        {utf16(false).substr(2),
         "the file looks like UTF-16 little-endian text without its byte "
         "order mark" +
             saveAs},
        {utf16(true).substr(2),
         "the file looks like UTF-16 big-endian text without its byte "
         "order mark" +
             saveAs},
        {utf16(false) + "m",
         "the file is UTF-16 little-endian text with a broken character at "
         "byte " +
             std::to_string(utf16(false).size()) + saveAs},
        {std::string("\xFF\xFE") + "\x3D\xD8" + "a\0",
         "the file is UTF-16 little-endian text "
         "with a broken character at byte 2" +
             saveAs},
        {std::string("\xFF\xFE\0\0m\0\0\0", 8),
         "the file is UTF-32 text, which is not read" + saveAs},
    };
    for (const auto& c : refused) {
        BatchFile file(c.text);
        EXPECT_EQ(file.Error(), c.error);
        EXPECT_EQ(file.RowCount(), 0u);
    }
}

// Each limit: a file just at it is usable, one just past it is refused as a
// whole, with a message that names the limit.
TEST(BatchFile, LimitsRefuseTheWholeFile) {
    const std::string header = "mac,ip\n";
    const std::string row = "0a0b0c,10.0.0.1\n";
    // The header does not count as a row. At 16 bytes a row this text is about 1.6 million bytes,
    // far below the file limit, so only the row limit can be hit.
    std::string rowsAtLimit = header;
    for (std::size_t i = 0; i < kMaxBatchRows; ++i)
        rowsAtLimit += row;
    // A line of exactly the limit: the SSID field padded with spaces.
    const std::string longLine = "0a0b0c,10.0.0.1,x";
    // The line break is not counted: 8192 bytes plus "\n" pass, and one more space is refused. The
    // padded SSID is far too long for a row, but that is a matter for the row's problem, and
    // Error() stays empty.
    const std::string lineAtLimit =
        longLine + std::string(kMaxBatchLineBytes - longLine.size(), ' ');
    // A quoted field whose lines are short but which, as a record, is not.
    std::string longRecord = "0a0b0c,10.0.0.1,\"";
    // Each line adds 9 bytes, and the loop ends only beyond 8200, so the record is over the limit
    // while its longest line has 25 bytes.
    while (longRecord.size() <= kMaxBatchLineBytes + 8)
        longRecord += "abcdefgh\n";
    longRecord += "\"\n";
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    // Each text breaks one limit without reaching another first. The oversized file is nothing but
    // line breaks: no long line and no rows, so only its size can be named.
    const std::vector<Case> cases = {
        {"rows at the limit", rowsAtLimit, ""},
        {"one row more", rowsAtLimit + row,
         "more than 100000 rows, the most a batch file may hold"},
        {"a line at the limit", "mac,ip,ssid\n" + lineAtLimit + "\n", ""},
        {"a line past it", "mac,ip,ssid\n" + lineAtLimit + " \n",
         "line 2 is longer than 8192 bytes, the most a line may hold"},
        {"a header past it", std::string(kMaxBatchLineBytes + 1, 'm'),
         "line 1 is longer than 8192 bytes, the most a line may hold"},
        {"a record past it", "mac,ip,ssid\n" + longRecord,
         "the record at line 2 is longer than 8192 bytes, the most a row may hold"},
        {"bytes past the file limit", std::string(kMaxBatchFileBytes + 1, '\n'),
         "larger than 16777216 bytes, the most a batch file may hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Being const, the file cannot have rows drawn from it here: the limits, the row count
        // among them, must be known before the first NextRow.
        const BatchFile file(c.text);
        EXPECT_EQ(file.Error(), c.error);
    }
}

TEST(BatchFile, UnreadableFileNamesTheReason) {
    TempDir dir;
    // Load returns an object even when reading fails, and the reason is in its Error(), so callers
    // test that and not the pointer.
    EXPECT_EQ(
        BatchFile::Load((dir.Path() / "none.csv").string())->Error(),
        "cannot read '" + (dir.Path() / "none.csv").string() + "': No such file or directory");
    EXPECT_EQ(BatchFile::Load(dir.Path().string())->Error(),
              "cannot read '" + dir.Path().string() + "': Is a directory");
    const auto path = dir.Path() / "rows.csv";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(path) << "mac,ip\r\n0a0b0c,10.0.0.1\r\n";
    const std::unique_ptr<BatchFile> file = BatchFile::Load(path.string());
    EXPECT_EQ(file->Error(), "");
    EXPECT_EQ(RowsOf(*file).size(), 1u);
}

}  // namespace
