// What reaches standard output and the terminal: JSON string escaping and the
// one-line, control-free form of box texts and file contents, and a standard
// output that cannot be written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "CliRunner.h"
#include "JsonWriter.h"
#include "OutputChannel.h"
#include "ResultRecord.h"
#include "TerminalText.h"
#include "support/TempDir.h"

namespace {

struct TextCase {
    std::string in;
    std::string out;
};

TEST(JsonWriter, QuotesEveryByteSafely) {
    const std::vector<TextCase> cases = {
        {"", R"("")"},
        {"plain 10.0.0.7", R"("plain 10.0.0.7")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"\xe2\x80\xa8\xe2\x80\xa9", R"("\u2028\u2029")"},
        {"Latin-1 \xe9t\xe9", R"("Latin-1 \u00e9t\u00e9")"},
        {"\xc3", R"("\u00c3")"},                                // truncated sequence
        {"\xc0\xaf", R"("\u00c0\u00af")"},                      // overlong form
        {"\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},            // surrogate
        {"\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},  // above U+10FFFF
        {"\x80z", R"("\u0080z")"},                              // stray continuation byte
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(JsonWriter::Quote(c.in), c.out);
    }
}

TEST(JsonWriter, FieldsInOrder) {
    JsonWriter json;
    EXPECT_EQ(json.Text(), "{}");
    json.Field("line", 3).Field("mac", "a\"b").Field("dryRun", true).Field("n", -1);
    EXPECT_EQ(json.Text(), R"({"line":3,"mac":"a\"b","dryRun":true,"n":-1})");
}

TEST(TerminalText, OneLineWithoutControls) {
    const std::vector<TextCase> cases = {
        {"Device does not answer", "Device does not answer"},
        {"assigned: 10.0.0.7 \nDo you wish", "assigned: 10.0.0.7 Do you wish"},
        {"a\r\n\r\nb", "a b"},
        {"a  b\tc", "a  b\tc"},  // blanks without a line break stay
        {"\x1b[2Jx\x07", "\\x1b[2Jx\\x07"},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},  // C1 control in UTF-8
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xe9t\xe9", "\\xe9t\\xe9"},
        // Bidirectional controls, which would reorder the rest of the line.
        {"lab\xe2\x80\xaenorth", "lab\\xe2\\x80\\xaenorth"},  // U+202E
        {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9",
         "\\xe2\\x80\\xaa\\xe2\\x81\\xa6\\xe2\\x81\\xa9"},         // U+202A, U+2066, U+2069
        {"\xe2\x80\xa9\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x81\xaa"},  // U+2029, U+206A stay
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(TerminalText(c.in), c.out);
    }
}

TEST(CliOutput, ResultsThatCannotBeWrittenFailTheRun) {
    TempDir dir;
    const std::filesystem::path rows = dir.Path() / "rows.csv";
    std::ofstream(rows) << "mac,ip\n0a0b0c,10.0.0.7\n";
    struct OutputCase {
        std::vector<std::string> args;
        int exitCode;
    };
    const std::vector<OutputCase> cases = {
        {{"--help"}, 1},
        {{"--version"}, 1},
        {{"batch", rows.string(), "--dry-run", "--json"}, 1},
        {{"batch", rows.string(), "--dry-run"}, 0},  // nothing for standard output
        {{"get"}, 2},                                // a usage error keeps its code
    };
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Standard output on a full disk: every write fails.
        const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(full, 0);
        int code = 0;
        OutputChannel err;
        {
            OutputChannel out(full, OutputChannel::Flush::Explicit);
            code = RunCli(c.args, out, err);
        }
        close(full);
        EXPECT_EQ(code, c.exitCode);
        const bool reported =
            err.Text().find("zerant-cli: the results could not be written to standard output\n") !=
            std::string::npos;
        EXPECT_EQ(reported, c.exitCode == 1) << err.Text();
    }
}

}  // namespace

// The JSON keys and result words that the man page documents are those the
// command line writes: each example's keys, in order, are the keys of that
// command's objects, every key has its entry, and every result word is named
// in the man page and in --help.
TEST(CliOutput, ManPageDocumentsEveryJsonKeyAndResult) {
    std::ifstream page(std::string(ZERANT_SOURCE_DIR) + "/docs/zerant-cli.1");
    ASSERT_TRUE(page);
    std::vector<std::string> lines;
    for (std::string line; std::getline(page, line);) {
        // Dropping the backslash of "\-" leaves the hyphen (an erase, which
        // GCC 12's Release build compiles without its false -Wrestrict).
        for (std::size_t at; (at = line.find("\\-")) != std::string::npos;)
            line.erase(at, 1);
        lines.push_back(line);
    }
    // The names in a one-line object whose values hold no ":" after a quote.
    const auto keysOf = [](const std::string& json) {
        std::vector<std::string> keys;
        for (std::size_t at = 0; (at = json.find("\":", at)) != std::string::npos; ++at) {
            const std::size_t open = json.rfind('"', at - 1);
            if (open != std::string::npos && open > 0 &&
                (json[open - 1] == '{' || json[open - 1] == ','))
                keys.push_back(json.substr(open + 1, at - open - 1));
        }
        return keys;
    };
    std::set<std::string> documented;
    for (const char* command : {"get", "set", "batch"}) {
        SCOPED_TRACE(command);
        ResultRecord record;
        record.command = command;
        const std::vector<std::string> written = keysOf(ResultJson(record));
        const std::string prefix = std::string("{\"command\":\"") + command + "\"";
        const auto example = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.starts_with(prefix);
        });
        ASSERT_NE(example, lines.end()) << "no example for " << command;
        EXPECT_EQ(keysOf(*example), written) << *example;
        documented.insert(written.begin(), written.end());
    }
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    for (const std::string& key : documented)
        EXPECT_TRUE(has(".B " + key)) << key;
    const std::string usage = CliUsage();
    for (ExchangeResult result :
         {ExchangeResult::Ok, ExchangeResult::Checked, ExchangeResult::InvalidInput,
          ExchangeResult::NoAnswer, ExchangeResult::SendFailed, ExchangeResult::Refused,
          ExchangeResult::Declined, ExchangeResult::Interrupted, ExchangeResult::Error}) {
        const std::string word = ResultWord(result);
        EXPECT_TRUE(has(".B " + word)) << word;
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}
