// The command line: what each form gives, and which forms are usage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliOptions.h"

namespace {

// Each row is parsed and the outcome compared field by field, so a field the arguments do not
// mention is checked to have kept its default. The rows mix options before, between and after the
// operands, and give values both as the next argument (--port 3000) and after an equals sign
// (--port=65535).
TEST(CliOptions, CommandsOperandsAndOptions) {
    // Rows are filled by position: mac, ip, ssid and file are four strings in a row, and json,
    // debug and dryRun three bools, so two swapped values still compile and only show as a failed
    // comparison.
    struct Case {
        std::vector<std::string> args;
        CliCommand command;
        std::string mac, ip, ssid, file;
        CliAnswer answer;
        std::uint32_t port;  // 0: none
        bool json, debug, dryRun;
    };
    // Some rows pin how a value or operand is cut out. --ssid=a=b splits at the first equals sign
    // only and gives a=b; after a bare -- the argument -rows.csv is an operand, though it starts
    // with a dash.
    const std::vector<Case> cases = {
        {{"get", "0a0b0c"},
         CliCommand::Get,
         "0a0b0c",
         "",
         "",
         "",
         CliAnswer::Ask,
         0,
         false,
         false,
         false},
        {{"--json", "get", "0a0b0c", "--port", "3000", "--debug"},
         CliCommand::Get,
         "0a0b0c",
         "",
         "",
         "",
         CliAnswer::Ask,
         3000,
         true,
         true,
         false},
        {{"set", "m", "1.2.3.4", "--ssid", "net", "--yes"},
         CliCommand::Set,
         "m",
         "1.2.3.4",
         "net",
         "",
         CliAnswer::Yes,
         0,
         false,
         false,
         false},
        {{"set", "--ssid=a=b", "m", "ip", "-n", "--port=65535"},
         CliCommand::Set,
         "m",
         "ip",
         "a=b",
         "",
         CliAnswer::No,
         65535,
         false,
         false,
         false},
        {{"set", "m", "ip", "--ssid", "--yes"},  // a value is taken as it is
         CliCommand::Set,
         "m",
         "ip",
         "--yes",
         "",
         CliAnswer::Ask,
         0,
         false,
         false,
         false},
        {{"--port=7", "-y", "batch", "-", "--json"},  // "-" is standard input
         CliCommand::Batch,
         "",
         "",
         "",
         "-",
         CliAnswer::Yes,
         7,
         true,
         false,
         false},
        {{"batch", "--dry-run", "--", "-rows.csv"},
         CliCommand::Batch,
         "",
         "",
         "",
         "-rows.csv",
         CliAnswer::Ask,
         0,
         false,
         false,
         true},
        {{"batch", "rows.csv", "--no", "--port", "1"},
         CliCommand::Batch,
         "",
         "",
         "",
         "rows.csv",
         CliAnswer::No,
         1,
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the trace prints the arguments to tell which one failed.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliParse parse = ParseCliOptions(c.args);
        // The fields mean something only after a successful parse. A failure here leaves the whole
        // test, so the rows after it are not run.
        ASSERT_TRUE(parse.Ok()) << parse.error;
        const CliOptions& o = parse.options;
        EXPECT_EQ(o.command, c.command);
        EXPECT_EQ(o.mac, c.mac);
        EXPECT_EQ(o.ip, c.ip);
        EXPECT_EQ(o.ssid, c.ssid);
        EXPECT_EQ(o.file, c.file);
        EXPECT_EQ(o.answer, c.answer);
        // An absent port is read as 0. That cannot hide a given one, since the parser refuses
        // --port 0, as UsageErrors checks.
        EXPECT_EQ(o.port.value_or(0), c.port);
        EXPECT_EQ(o.json, c.json);
        EXPECT_EQ(o.debug, c.debug);
        EXPECT_EQ(o.dryRun, c.dryRun);
    }
}

// The messages are compared whole, so a change of wording, quoting or a limit in the parser has to
// be made here too. The numeric rows sit just outside the ranges: 0 and 65536 for the port, 0 and
// 65 for the jobs, 1001 for the pace.
TEST(CliOptions, UsageErrors) {
    const std::string kHuge(100000, '9');
    // The cut keeps the first 40 characters, closes the quote before the dots and gives the full
    // size. For an unknown option the two dashes count as well: 2 dashes and 38 nines are shown,
    // and the size is 100002.
    const std::string kHugeShown = "'" + std::string(40, '9') + "'... (100000 bytes)";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no command given (get, set or batch)"},
        {{"put", "m"}, "unknown command 'put'"},
        {{"get"}, "missing arguments: usage is 'zerant-cli get MAC'"},
        {{"get", "a", "b"}, "too many arguments: usage is 'zerant-cli get MAC'"},
        {{"set", "m"}, "missing arguments: usage is 'zerant-cli set MAC IP'"},
        {{"batch"}, "missing arguments: usage is 'zerant-cli batch FILE'"},
        {{"get", "m", "--verbose"}, "unknown option '--verbose'"},
        {{"get", "m", "--json=1"}, "option '--json' takes no value"},
        {{"get", "m", "--port"}, "option '--port' needs a value"},
        {{"get", "m", "--port", "0"}, "--port needs a number from 1 to 65535, got '0'"},
        {{"get", "m", "--port", "65536"}, "--port needs a number from 1 to 65535, got '65536'"},
        {{"get", "m", "--port", "0x50"}, "--port needs a number from 1 to 65535, got '0x50'"},
        {{"get", "m", "--port", ""}, "--port needs a number from 1 to 65535, got ''"},
        {{"set", "m", "ip", "--yes", "--no"}, "--yes and --no exclude each other"},
        {{"get", "m", "--ssid", "x"}, "--ssid belongs to the set command"},
        {{"set", "m", "ip", "--ssid", "x", "--ssid-file", "f"},
         "--ssid and --ssid-file exclude each other"},
        {{"get", "m", "--ssid-file", "f"}, "--ssid-file belongs to the set command"},
        {{"batch", "f", "--ssid-file=-"}, "--ssid-file belongs to the set command"},
        {{"set", "m", "ip", "--ssid-file="},
         "--ssid-file needs a file name, or - for standard input"},
        {{"get", "m", "--yes"}, "--yes and --no belong to the set and batch commands"},
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
        // Grouped short options are read one by one, and refused for what they say.
        {{"set", "m", "ip", "-yn"}, "--yes and --no exclude each other"},
        {{"get", "m", "-yx"}, "unknown option '-x'"},
        {{"get", "m", "--port=0"}, "--port needs a number from 1 to 65535, got '0'"},
        {{"batch", "f", "--jobs", "0"}, "--jobs needs a number from 1 to 64, got '0'"},
        {{"batch", "f", "--jobs=65"}, "--jobs needs a number from 1 to 64, got '65'"},
        {{"batch", "f", "--jobs", "-4"}, "--jobs needs a number from 1 to 64, got '-4'"},
        {{"batch", "f", "--pace", "1001"},
         "--pace needs a number of milliseconds from 0 to 1000, got '1001'"},
        {{"batch", "f", "--pace", "0.5"},
         "--pace needs a number of milliseconds from 0 to 1000, got '0.5'"},
        {{"set", "m", "ip", "--jobs", "4"}, "--jobs and --pace belong to the batch command"},
        {{"get", "m", "--pace", "2"}, "--jobs and --pace belong to the batch command"},
        // A huge refused value is echoed cut, with its size.
        {{"get", "m", "--port", kHuge}, "--port needs a number from 1 to 65535, got " + kHugeShown},
        {{"batch", "f", "--jobs", kHuge}, "--jobs needs a number from 1 to 64, got " + kHugeShown},
        {{"batch", "f", "--pace=" + kHuge},
         "--pace needs a number of milliseconds from 0 to 1000, got " + kHugeShown},
        {{"get", "m", "--" + kHuge},
         "unknown option '--" + std::string(38, '9') + "'... (100002 bytes)"},
        {{kHuge, "m"}, "unknown command " + kHugeShown},
    };
    for (const auto& [args, error] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        // An EXPECT, so one wrong message does not keep the remaining rows from being checked.
        EXPECT_EQ(ParseCliOptions(args).error, error);
    }
}

// No file is created here: parsing only records the name, or - for standard input, in ssidFile and
// leaves ssid empty. --dry-run is accepted with get and set here, and with batch in the first
// test.
TEST(CliOptions, SsidFileAndDryRunOfEachCommand) {
    struct Case {
        std::vector<std::string> args;
        std::string ssid, ssidFile;
        bool dryRun;
    };
    const std::vector<Case> cases = {
        {{"set", "m", "ip", "--ssid-file", "-"}, "", "-", false},
        {{"set", "m", "ip", "--ssid-file=/run/ssid", "--dry-run"}, "", "/run/ssid", true},
        {{"set", "--dry-run", "m", "ip", "--ssid", "office"}, "office", "", true},
        {{"get", "m", "--dry-run"}, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliParse parse = ParseCliOptions(c.args);
        ASSERT_TRUE(parse.Ok()) << parse.error;
        EXPECT_EQ(parse.options.ssid, c.ssid);
        EXPECT_EQ(parse.options.ssidFile, c.ssidFile);
        EXPECT_EQ(parse.options.dryRun, c.dryRun);
    }
}

// Help is granted although get lacks its MAC or the port is 0, both of which are errors on their
// own. An unknown option is not forgiven: UsageErrors expects --help --bogus to be refused.
TEST(CliOptions, HelpAndVersionWinOverOtherMistakes) {
    // The first element spells out its type because the list's element type is deduced from it;
    // the bare braces after it are then converted to the same vector.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"get", "--help"}, {"-h", "--port", "0"}}) {
        const CliParse parse = ParseCliOptions(args);
        EXPECT_TRUE(parse.Ok()) << parse.error;
        EXPECT_TRUE(parse.options.help);
    }
    // set without MAC and IP would be a missing-arguments error if --version were not there.
    const CliParse version = ParseCliOptions({"set", "--version"});
    EXPECT_TRUE(version.Ok());
    EXPECT_TRUE(version.options.version);
}

TEST(CliOptions, JobsAndPaceOfABatch) {
    const CliParse defaults = ParseCliOptions({"batch", "rows.csv"});
    ASSERT_TRUE(defaults.Ok()) << defaults.error;
    // Compared with the parser's own constant, so another default number of jobs needs no change
    // here, while the default pace below is a literal.
    EXPECT_EQ(defaults.options.jobs, CliOptions::kDefaultJobs);
    EXPECT_EQ(defaults.options.paceMs, 1u);
    // 64 is the highest number of jobs and 0 the lowest pace that are accepted, so both ends are
    // tried from the inside.
    const CliParse given = ParseCliOptions({"batch", "--jobs=64", "rows.csv", "--pace", "0"});
    ASSERT_TRUE(given.Ok()) << given.error;
    EXPECT_EQ(given.options.jobs, 64u);
    EXPECT_EQ(given.options.paceMs, 0u);
}

TEST(CliOptions, HelpNamesEveryCommandOptionAndExitCode) {
    const std::string usage = CliUsage();
    // The one-digit exit codes are searched with two spaces on either side, as they stand in their
    // column; a bare 1 would already be found in other text, such as a number range. The
    // three-digit codes are searched without spaces.
    for (const char* word :
         {"get MAC",     "set MAC IP", "batch FILE", "--ssid", "--yes",   "--no",
          "--ssid-file", "--dry-run",  "--json",     "--port", "--debug", "--help",
          "--version",   "--jobs",     "--pace",     "  0  ",  "  1  ",   "  2  ",
          "  3  ",       "  4  ",      "  5  ",      "  6  ",  "130",     "143"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

}  // namespace
