// Reading batch files: CSV records, the header, and the checks that decide
// which rows are skipped before anything is sent.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "BatchFile.h"
#include "CsvReader.h"
#include "support/TempDir.h"

namespace {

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
        ASSERT_EQ(records.size(), c.records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].line, c.records[i].line) << i;
            EXPECT_EQ(records[i].error, c.records[i].error) << i;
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
        const BatchFile file = ParseBatchText(c.text);
        EXPECT_EQ(file.error.empty(), c.usable) << file.error;
        if (c.usable) {
            ASSERT_EQ(file.rows.size(), 1u);
            EXPECT_EQ(file.rows[0].problem, "");
            EXPECT_EQ(file.rows[0].ssid, c.ssidOfFirstRow);
        }
    }
}

TEST(BatchFile, RowChecks) {
    const std::string longSsid(2029, 's');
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
        "\"\n"                    // 9
        "0a0b0c,10.0.0.1\n"       // 10
        "0a0b0c,10.0.0.1,a,b\n";  // 11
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
    };
    const BatchFile file = ParseBatchText(text);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(file.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(file.rows[i].line, expected[i].first);
        EXPECT_EQ(file.rows[i].problem, expected[i].second) << "line " << expected[i].first;
    }
    // Addresses lose the spaces around them, the SSID keeps them.
    EXPECT_EQ(file.rows[0].ssid, " spaced ");
    EXPECT_EQ(file.rows[1].mac, "00:40:96:0A:0B:0D");
    EXPECT_EQ(file.rows[1].normalisedMac, "00-40-96-0A-0B-0D");
    EXPECT_EQ(file.rows[1].ip, "10.0.0.2");
}

TEST(BatchFile, UnreadableFileNamesTheReason) {
    TempDir dir;
    EXPECT_EQ(
        LoadBatchFile((dir.Path() / "none.csv").string()).error,
        "cannot read '" + (dir.Path() / "none.csv").string() + "': No such file or directory");
    EXPECT_EQ(LoadBatchFile(dir.Path().string()).error,
              "cannot read '" + dir.Path().string() + "': Is a directory");
    const auto path = dir.Path() / "rows.csv";
    std::ofstream(path) << "mac,ip\r\n0a0b0c,10.0.0.1\r\n";
    const BatchFile file = LoadBatchFile(path.string());
    EXPECT_EQ(file.error, "");
    EXPECT_EQ(file.rows.size(), 1u);
}

}  // namespace
