// zerant-cli as a process against the device emulator: what each outcome
// prints and which exit code it gives, the question answered both ways, the
// JSON objects, the port option and the lookup time-out in real time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/DeviceSim.h"
#include "support/FileBytes.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

// The emulated device as MAC=IP. The tests mostly type just its last six digits, 0a0b0c, and the
// JSON cases show the command completing them to 00-40-96-0a-0b-0c.
const std::string kDevice = "00-40-96-0a-0b-0c=127.0.0.7";

// The emulator's arguments for the one device, with more options.
std::vector<std::string> SimArgs(const std::vector<std::string>& more) {
    // The device comes first and the case's own options follow, so {"--keep-ip"} becomes --device,
    // the device, --keep-ip. An empty list still gives a working emulator with the one device.
    std::vector<std::string> args{"--device", kDevice};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// GoogleTest builds a new fixture for each test, so settings never pass from one test to another.
// Within a test the runs share m_config, and a settings file that one run leaves there is read by
// the next.
class CliExchange : public ::testing::Test {
protected:
    void SetUp() override { ZERANT_REQUIRE_PRIVATE_NETWORK(); }

    // Runs the command with the fixture's directory as its configuration directory. Tests that
    // need another directory, or a standard input of their own, call RunCli or RunCliWith
    // directly.
    CliRun Run(const std::vector<std::string>& args) { return RunCli(args, m_config.Path()); }

    TempDir m_config;
};

// One row of the table below: how the emulator is set up, what is typed, and the outcome that
// ExpectOutcome compares.
struct ExchangeCase {
    const char* name;
    std::vector<std::string> sim;  // emulator options besides --device
    std::vector<std::string> cli;
    // 0 when the exchange is done, 2 when the input or usage is refused, 4 when the device's
    // verdict is a refusal or the question is answered No. Tests further down also expect 3 for a
    // time-out and 6 for a request that cannot be sent.
    int exitCode;
    std::string out;  // exact
    std::string err;  // a line that stderr must hold ("" for an empty stderr)
};

// Every case runs quickly: the device answers, or the input is refused before
// anything is sent.
const std::vector<ExchangeCase> kCases = {
    {"get", {}, {"get", "0a0b0c"}, 0, "127.0.0.7\n", ""},
    {"get with separators", {}, {"get", "00:40:96:0A:0B:0C"}, 0, "127.0.0.7\n", ""},
    {"set without SSID", {}, {"set", "0a0b0c", "127.0.0.9"}, 0, "127.0.0.9\n", ""},
    // The device's verdict is a result: said once, on standard output.
    {"set with SSID",
     {},
     {"set", "0a0b0c", "127.0.0.7", "--ssid", "office"},
     0,
     "127.0.0.7\nSSID was successfully set\n",
     ""},
    {"invalid MAC", {}, {"get", "0a0b0g"}, 2, "", "Input Error: Invalid MAC ID"},
    {"invalid IP", {}, {"set", "0a0b0c", "1.2.3"}, 2, "", "Input Error: Invalid IP Address"},
    {"MAC with a line end",
     {},
     {"get", "0a0b0c\n"},
     2,
     "",
     "zerant-cli: the MAC address given is \"0a0b0c\\n\"; it takes 6 or 12 hexadecimal digits, "
     "or six pairs with separators"},
    {"IP with a trailing blank",
     {},
     {"set", "0a0b0c", "10.0.0.7 "},
     2,
     "",
     "zerant-cli: the IP address given is \"10.0.0.7 \"; it takes a dotted IPv4 address such as "
     "10.0.0.7"},
    {"SSID too long",
     {},
     {"set", "0a0b0c", "127.0.0.7", "--ssid", std::string(2029, 's')},
     2,
     "",
     "Input Error: SSID too long"},
    {"IP that fills its entry", {}, {"set", "0a0b0c", "127.000.000.007"}, 0, "127.0.0.7\n", ""},
    {"IP cut by its entry",
     {},
     {"set", "0a0b0c", "0127.000.000.007"},
     2,
     "",
     "zerant-cli: the IP address \"0127.000.000.007\" is longer than the 15 characters its "
     "entry takes"},
    {"MAC cut by its entry",
     {},
     {"get", "00-40-96-0a-0b-0c0"},
     2,
     "",
     "zerant-cli: the MAC address \"00-40-96-0a-0b-0c0\" is longer than the 17 characters its "
     "entry takes"},
    {"huge argument echoed cut",
     {},
     {"get", std::string(100000, '0')},
     2,
     "",
     "zerant-cli: the MAC address \"" + std::string(40, '0') +
         "\"... (100000 bytes) is longer than the 17 characters its entry takes"},
    {"SSID with a line end",
     {},
     {"set", "0a0b0c", "127.0.0.7", "--ssid", "lab\r\nnorth"},
     2,
     "",
     "zerant-cli: the SSID holds a line break or a NUL character, which no entry of the window "
     "can hold"},
    {"usage error",
     {},
     {"get"},
     2,
     "",
     "zerant-cli: missing arguments: usage is 'zerant-cli get MAC'"},
    {"bad port",
     {},
     {"get", "0a0b0c", "--port", "65536"},
     2,
     "",
     "zerant-cli: --port needs a number from 1 to 65535, got '65536'"},
    {"other port", {"--port", "3000"}, {"get", "0a0b0c", "--port", "3000"}, 0, "127.0.0.7\n", ""},
    {"SSID invalid configuration",
     {"--ssid-status", "1"},
     {"set", "0a0b0c", "127.0.0.7", "--ssid", "office"},
     4,
     "127.0.0.7\nSSID update failed: Invalid configuration\n",
     ""},
    {"SSID already configured",
     {"--ssid-status", "2"},
     {"set", "0a0b0c", "127.0.0.7", "--ssid", "office"},
     4,
     "127.0.0.7\nSSID update failed: Already configured\n",
     ""},
    {"SSID invalid response",
     {"--ssid-status", "200"},
     {"set", "0a0b0c", "127.0.0.7", "--ssid", "office"},
     4,
     "127.0.0.7\nInvalid response from device\n",
     ""},
    {"kept address answered No",
     {"--keep-ip"},
     {"set", "0a0b0c", "127.0.0.8", "--ssid", "office", "--no"},
     4,
     "",
     "Configuration Error: Device has a different IP assigned: 127.0.0.7 Do you wish to continue?"},
    {"kept address without a terminal",
     {"--keep-ip"},
     {"set", "0a0b0c", "127.0.0.8"},
     4,
     "",
     "zerant-cli: answered No, as standard input is no terminal (--yes continues)"},
    {"kept address answered Yes",
     {"--keep-ip"},
     {"set", "0a0b0c", "127.0.0.8", "--ssid", "office", "--yes"},
     0,
     "127.0.0.7\nSSID was successfully set\n",
     "Configuration Error: Device has a different IP assigned: 127.0.0.7 Do you wish to continue?"},
};

// The exit code and standard output a case expects, and a line that standard
// error must hold (err "": standard error empty).
void ExpectOutcome(const CliRun& run, int exitCode, const std::string& out,
                   const std::string& err) {
    // EXPECT rather than ASSERT, so that one failing case reports its exit code and both streams
    // together, and the caller's loop goes on to the next case.
    EXPECT_EQ(run.exitCode, exitCode) << run.err;
    EXPECT_EQ(run.out, out);
    if (err.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        // The expected text must equal a whole line, not a part of one. Other lines on standard
        // error do not fail the case, so a row can name the one line it is about.
        const std::vector<std::string> lines = LinesOf(run.err);
        EXPECT_NE(std::find(lines.begin(), lines.end(), err), lines.end()) << run.err;
    }
}

TEST_F(CliExchange, OutputAndExitCodeOfEachOutcome) {
    for (const ExchangeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DeviceSim sim(SimArgs(c.sim));
        // ASSERT leaves the whole test, so the remaining cases are not run either. Without an
        // emulator they would only report time-outs that say nothing about the command.
        ASSERT_TRUE(sim.Started()) << sim.Failure();
        const CliRun run = Run(c.cli);
        ExpectOutcome(run, c.exitCode, c.out, c.err);
    }
}

// Settings that cannot be opened: the window's box gives the system's text,
// and the command line adds which file it is about.
TEST_F(CliExchange, UnusableSettingsDirectoryIsNamed) {
    DeviceSim sim({"--device", kDevice});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    // A regular file stands where the configuration directory should be, so opening any path below
    // it fails with the system's "Not a directory".
    const std::filesystem::path notADirectory = m_config.Path() / "file";
    // The temporary stream is destroyed at the end of the statement, which writes and closes the
    // file before the command starts.
    std::ofstream(notADirectory) << "x";
    const CliRun run = RunCli({"get", "0a0b0c"}, notADirectory);
    // Unusable settings are reported but do not stop the exchange: the lookup still reaches the
    // emulator, here on the default port.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Compared as a whole, so the message must appear once and with nothing beside it.
    EXPECT_EQ(run.err, "Error: Not a directory (settings: " + notADirectory.string() +
                           "/Velmora Systems/Zerant.conf)\n");
}

TEST_F(CliExchange, RefusedInputSendsNothing) {
    DeviceSim sim({"--device", kDevice});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    // Three different checks refuse these inputs: a MAC digit that is not hexadecimal, an address
    // with three parts instead of four, and an address of 16 characters where the entry takes 15.
    EXPECT_EQ(Run({"get", "0a0b0g"}).exitCode, 2);
    EXPECT_EQ(Run({"set", "0a0b0c", "1.2.3"}).exitCode, 2);
    EXPECT_EQ(Run({"set", "0a0b0c", "0127.000.000.007"}).exitCode, 2);
    // A lookup afterwards is the first datagram the emulator sees.
    EXPECT_EQ(Run({"get", "0a0b0c"}).exitCode, 0);
    // A datagram sent by one of the refused commands would stand in the log beside the lookup and
    // make the size 2 or more. Waiting for one line keeps the check from reading the log too
    // early.
    EXPECT_EQ(sim.WaitForLogLines(1).size(), 1u);
}

// How many of the emulator's datagrams are lookups, and how many anything else.
std::pair<std::size_t, std::size_t> LookupsAndOthers(const std::vector<std::string>& log) {
    // count_if returns a signed count; the cast gives it the type of log.size(), for the
    // subtraction below and for comparison with pairs of std::size_t.
    const auto lookups =
        static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [](const std::string& line) {
            // A lookup is recognised by the first bytes of its data. The space at the end makes
            // the fourth byte match in full.
            return line.find("data=00 11 40 01 ") != line.npos;
        }));
    // The rest can't go below zero, since the lookups are counted from the same log. A log with
    // one lookup and one other request gives {1, 1}.
    return {lookups, log.size() - lookups};
}

TEST_F(CliExchange, DryRunOfSetChecksAsSetAndSendsOnlyTheLookup) {
    struct Case {
        std::vector<std::string> cli;
        int exitCode;
        std::string out;
        std::string err;  // a line that stderr must hold ("" for an empty stderr)
        // 1 when the input passes the checks, as the dry run then asks the device for its address;
        // 0 when the input is refused before anything is sent.
        std::size_t lookups;
    };
    const std::vector<Case> cases = {
        {{"set", "0a0b0c", "127.0.0.9", "--ssid", "office", "--dry-run"}, 0, "127.0.0.7\n", "", 1},
        {{"set", "0a0b0c", "127.0.0.9", "--dry-run", "--json"},
         0,
         R"({"command":"set","mac":"00-40-96-0a-0b-0c","requestedIp":"127.0.0.9","ssid":"",)"
         R"("ip":"127.0.0.7","result":"checked","message":"not sent"})"
         "\n",
         "",
         1},
        {{"set", "0a0b0g", "127.0.0.9", "--dry-run"}, 2, "", "Input Error: Invalid MAC ID", 0},
        {{"set", "0a0b0c", "1.2.3", "--dry-run"}, 2, "", "Input Error: Invalid IP Address", 0},
        {{"set", "0a0b0c", "127.0.0.9", "--ssid", std::string(2029, 's'), "--dry-run"},
         2,
         "",
         "Input Error: SSID too long",
         0},
        {{"set", "0a0b0c", "127.0.0.9", "--ssid", "lab\nnorth", "--dry-run"},
         2,
         "",
         "zerant-cli: the SSID holds a line break or a NUL character, which no entry of the window "
         "can hold",
         0},
        {{"set", "0a0b0c", "1.2.3.4; rm -rf /", "--dry-run"},
         2,
         "",
         "zerant-cli: the IP address \"1.2.3.4; rm -rf /\" is longer than the 15 characters its "
         "entry takes",
         0},
    };
    for (const Case& c : cases) {
        // These rows have no name, so the typed arguments identify the failing one.
        SCOPED_TRACE(::testing::PrintToString(c.cli));
        DeviceSim sim({"--device", kDevice});
        ASSERT_TRUE(sim.Started()) << sim.Failure();
        const CliRun run = Run(c.cli);
        ExpectOutcome(run, c.exitCode, c.out, c.err);
        // The zero is the point of the test: neither an address change nor an SSID request may
        // reach the device, whatever the row's outcome.
        EXPECT_EQ(LookupsAndOthers(sim.LogLines()), std::make_pair(c.lookups, std::size_t{0}));
    }
    // A silent device: the lookup's time-out, as get gives it.
    DeviceSim silent({"--device", kDevice, "--silent"});
    ASSERT_TRUE(silent.Started()) << silent.Failure();
    const CliRun run = Run({"set", "0a0b0c", "127.0.0.9", "--dry-run"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "Zerant: Device does not answer\n");
    // The silent emulator still logs what it receives. Exactly one lookup shows that the command
    // waited on a single request and did not repeat it.
    EXPECT_EQ(LookupsAndOthers(silent.LogLines()), std::make_pair(std::size_t{1}, std::size_t{0}));
}

TEST_F(CliExchange, SsidFromAFileOrStandardInput) {
    const std::filesystem::path dir = m_config.Path();
    // Writes a file into the test's directory and returns its path as an argument for the command
    // line. Binary mode keeps CR LF and lone line feeds exactly as given.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    struct Case {
        const char* name;
        std::vector<std::string> cli;
        // When this is empty, no standard input file is set up for the run.
        std::string stdinText;  // for --ssid-file -
        int exitCode;
        std::string errLine;  // a line that stderr must hold
        bool sent;            // whether anything reached the device
    };
    // The line end after the SSID is expected to be dropped, be it CR LF here or LF on standard
    // input. In the next file the first line feed stands between two words, so it remains part of
    // the SSID and is refused.
    const std::string crlf = write("crlf", "office north\r\n");
    const std::string inner = write("inner", "lab\nnorth\n");
    // One byte more than the 4096 that the message names, the smallest size that must be refused.
    const std::string huge = write("huge", std::string(4097, 's'));
    const std::string empty = write("empty", "");
    const std::vector<Case> cases = {
        {"file with CR LF",
         {"--ssid-file", crlf},
         "",
         0,
         "Zerant: SSID was successfully set",
         true},
        {"standard input",
         {"--ssid-file", "-"},
         "office north\n",
         0,
         "Zerant: SSID was successfully set",
         true},
        {"line break inside",
         {"--ssid-file", inner},
         "",
         2,
         "zerant-cli: the SSID holds a line break or a NUL character, which no entry of the window "
         "can hold",
         false},
        {"past the limit",
         {"--ssid-file", huge},
         "",
         2,
         "zerant-cli: --ssid-file: '" + huge +
             "' holds more than 4096 bytes, far more than an SSID",
         false},
        {"missing",
         {"--ssid-file", huge + ".missing"},
         "",
         2,
         "zerant-cli: --ssid-file: cannot read '" + huge + ".missing': No such file or directory",
         false},
        {"a directory",
         {"--ssid-file", dir.string()},
         "",
         2,
         "zerant-cli: --ssid-file: cannot read '" + dir.string() + "': Is a directory",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSim sim({"--device", kDevice});
        ASSERT_TRUE(sim.Started()) << sim.Failure();
        // With --json, standard output holds the object, and the texts for the user go to standard
        // error with "Zerant: " before them. That is why the successful rows look for the verdict
        // there.
        std::vector<std::string> args{"set", "0a0b0c", "127.0.0.7", "--json"};
        args.insert(args.end(), c.cli.begin(), c.cli.end());
        CliRunOptions options;
        // The text goes to the command through a file, as RunCliOptions takes a path. Rows without
        // text leave the option at its default.
        if (!c.stdinText.empty())
            options.stdinPath = write("stdin", c.stdinText);
        const CliRun run = RunCliWith(args, dir, options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const std::vector<std::string> lines = LinesOf(run.err);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.errLine), lines.end()) << run.err;
        // Only a successful row has an SSID to show. The closing quote right after "north" proves
        // that the line end was removed and did not end up in the SSID.
        if (c.exitCode == 0) {
            EXPECT_NE(run.out.find(R"("ssid":"office north")"), std::string::npos) << run.out;
        }
        // The log must be empty for a refused file and hold something for an accepted one, so a
        // file is read and checked before the address is set.
        EXPECT_EQ(sim.LogLines().empty(), !c.sent);
    }
    // An empty file sets no SSID: the exchange ends with the readback.
    DeviceSim sim({"--device", kDevice});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run = Run({"set", "0a0b0c", "127.0.0.7", "--ssid-file", empty});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The address alone: had an SSID request been sent and accepted, a second line, "SSID was
    // successfully set", would follow.
    EXPECT_EQ(run.out, "127.0.0.7\n");
}

TEST_F(CliExchange, SilentDeviceTimesOutOnTheTwentySecondTick) {
    DeviceSim sim({"--device", kDevice, "--silent"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run = Run({"get", "0a0b0c"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Zerant: Device does not answer\n");
    // The wall time of the whole process, so starting the program and reading its settings count
    // as well as the wait.
    const double seconds = std::chrono::duration<double>(run.wall).count();
    // Twenty-two ticks make 2.2 seconds, which is 0.1 second each. The lower bound allows for one
    // tick less; a wait that ended after 20 ticks, at 2.0 seconds, would fail.
    EXPECT_GE(seconds, 2.1);
    EXPECT_LE(seconds, 2.6);  // 2.2 and slack for a loaded machine
}

TEST_F(CliExchange, SsidStepThatCannotBeSentSaysWhy) {
    // The device answers the readback, but nothing routes the SET SSID unicast
    // to its address; without --debug the failed send shows no box. The
    // command line says what failed, at once, with the address read back.
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=10.1.2.3"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run = Run({"set", "0a0b0c", "10.1.2.3", "--ssid", "office", "--json"});
    // A failed send has its own code, so that a script can tell it from the 3 of a device that
    // does not answer.
    EXPECT_EQ(run.exitCode, 6);
    // The address read back stays in the object although the SSID step failed: the first half of
    // the exchange did succeed. The message is the same text that standard error gives below.
    EXPECT_EQ(run.out, R"({"command":"set","mac":"00-40-96-0a-0b-0c","requestedIp":"10.1.2.3",)"
                       R"("ssid":"office","ip":"10.1.2.3","result":"send-failed",)"
                       R"("message":"cannot send the SET SSID request to 10.1.2.3:2887: )"
                       R"(Network is unreachable"})"
                       "\n");
    EXPECT_EQ(run.err,
              "zerant-cli: cannot send the SET SSID request to 10.1.2.3:2887: Network is "
              "unreachable\n");
    // Shorter than the 2.2 seconds of the lookup's time-out, so a command that waited for a reply
    // to the unsent request would fail here.
    EXPECT_LT(run.wall, std::chrono::seconds(2));  // no time-out waited for
}

TEST_F(CliExchange, JsonObjectPerExchange) {
    struct JsonCase {
        std::vector<std::string> sim;
        std::vector<std::string> cli;
        std::string json;
    };
    // The rows fix how values are written. A valid MAC is completed but keeps the typed case, so
    // 0A0B0C becomes 00-40-96-0A-0B-0C, while an invalid one is given back as typed. UTF-8 bytes
    // pass through unchanged and quotes are escaped. Inside the raw strings, \n is a backslash and
    // an n, as JSON writes a line break.
    const std::vector<JsonCase> cases = {
        {{},
         {"get", "0A0B0C", "--json"},
         R"({"command":"get","mac":"00-40-96-0A-0B-0C","requestedIp":"","ssid":"",)"
         R"("ip":"127.0.0.7","result":"ok","message":""})"},
        {{},
         {"--json", "get", "zz"},
         R"({"command":"get","mac":"zz","requestedIp":"","ssid":"","ip":"",)"
         R"("result":"invalid-input","message":"Invalid MAC ID"})"},
        {{"--ssid-status", "1"},
         {"set", "0a0b0c", "127.0.0.7", "--ssid", "caf\xc3\xa9 \"x\"", "--json"},
         R"({"command":"set","mac":"00-40-96-0a-0b-0c","requestedIp":"127.0.0.7",)"
         R"("ssid":"café \"x\"","ip":"127.0.0.7",)"
         R"("result":"refused","message":"SSID update failed: Invalid configuration"})"},
        {{"--keep-ip"},
         {"set", "0a0b0c", "127.0.0.8", "--no", "--json"},
         R"({"command":"set","mac":"00-40-96-0a-0b-0c","requestedIp":"127.0.0.8","ssid":"",)"
         R"("ip":"127.0.0.7",)"
         R"("result":"declined","message":"Device has a different IP assigned: 127.0.0.7 \n)"
         R"(Do you wish to continue?"})"},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.json);
        DeviceSim sim(SimArgs(c.sim));
        ASSERT_TRUE(sim.Started()) << sim.Failure();
        const CliRun run = Run(c.cli);
        // The whole of standard output must be one object and one line end. Any further line would
        // break a reader that takes one object per line.
        EXPECT_EQ(run.out, c.json + "\n") << run.err;
    }
}

TEST_F(CliExchange, ReadsAndCreatesTheWindowSettings) {
    // The window's own key, whatever the command line is called; its port is used.
    const std::filesystem::path dir = m_config.Path() / "Velmora Systems";
    // Opening a file for writing does not create its directory, so it has to exist before the
    // settings are written.
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the stream, so the settings are on disk before the command reads
        // them.
        std::ofstream conf(dir / "Zerant.conf");
        conf << "[1.01.013]\nUDP_PORT=3000\n";
    }
    // The emulator listens on 3000 and not on the default port. An answer is possible only if the
    // command took the port from the settings, as no --port is given.
    DeviceSim sim({"--device", kDevice, "--port", "3000"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run = Run({"get", "0a0b0c"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "127.0.0.7\n");
    // No second file named after the command may appear beside the window's own.
    EXPECT_FALSE(std::filesystem::exists(dir / "zerant-cli.conf"));

    // A fresh configuration directory gets the key created.
    TempDir fresh;
    // The first emulator is still running, but on port 3000, so this one can take the default
    // port.
    DeviceSim sim2887({"--device", kDevice});
    ASSERT_TRUE(sim2887.Started()) << sim2887.Failure();
    EXPECT_EQ(RunCli({"get", "0a0b0c"}, fresh.Path()).exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(fresh.Path() / "Velmora Systems" / "Zerant.conf"));
}

// UDP_PORT as the user wrote it, end to end: the multicast reaches the
// emulator on the port read, or on 2887 when the value is refused, which
// --debug tells with the file and line; the file keeps its bytes.
TEST_F(CliExchange, MulticastGoesToThePortReadOrTo2887WhenRefused) {
    struct PortCase {
        std::string file;  // Zerant.conf
        const char* simPort;
        // The emulator's port in the row above is the expected one: the configured port when it is
        // valid, 2887 when it is refused.
        const char* refused;  // the refused line as --debug tells it; nullptr: none
    };
    const std::string kMark = "\xEF\xBB\xBF";
    // The values sit at the limits: 0 and 65536 just outside, 1 and 65535 just inside. Values cut
    // to 16 bits would pass for real ports, 65537 as 1 and 70000 as 4464, and the emulator on 2887
    // would then hear nothing. The key is also accepted in lower case, and a byte-order mark does
    // not shift the line number.
    const PortCase cases[] = {
        {"[1.01.013]\nUDP_PORT=0\n", "2887", "line 2: UDP_PORT=0"},
        {"[1.01.013]\nUDP_PORT=65536\n", "2887", "line 2: UDP_PORT=65536"},
        {"[1.01.013]\nUDP_PORT=70000\n", "2887", "line 2: UDP_PORT=70000"},
        {"[1.01.013]\nUDP_PORT=65537\n", "2887", "line 2: UDP_PORT=65537"},
        {"[1.01.013]\nUDP_PORT=1\n", "1", nullptr},
        {"[1.01.013]\nUDP_PORT=65535\n", "65535", nullptr},
        {"[1.01.013]\nudp_port=3000\n", "3000", nullptr},
        // An editor's byte-order mark before the section.
        {kMark + "[1.01.013]\r\nUDP_PORT=3999\r\n", "3999", nullptr},
        {kMark + "[1.01.013]\nUDP_PORT=70000\n", "2887", "line 2: UDP_PORT=70000"},
    };
    const std::filesystem::path conf = m_config.Path() / "Velmora Systems" / "Zerant.conf";
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Each row replaces the settings of the row before, and does so before the command reads
        // them.
        WriteFileBytes(conf, c.file);
        DeviceSim sim({"--device", kDevice, "--port", c.simPort});
        ASSERT_TRUE(sim.Started()) << sim.Failure();

        // Without --debug a refused port is passed over in silence; the exchange works, and
        // standard error stays empty.
        const CliRun quiet = Run({"get", "0a0b0c"});
        EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
        EXPECT_EQ(quiet.out, "127.0.0.7\n");
        EXPECT_EQ(quiet.err, "");

        // The same lookup with --debug must give the same result and differ only in the line about
        // the refused value. For a valid port it adds nothing.
        const CliRun debug = Run({"get", "0a0b0c", "--debug"});
        EXPECT_EQ(debug.exitCode, 0) << debug.err;
        EXPECT_EQ(debug.out, "127.0.0.7\n");
        if (c.refused) {
            EXPECT_EQ(debug.err, "zerant-cli: settings: " + conf.string() + " " + c.refused +
                                     " is refused, not a port from 1 to 65535; the port is 2887\n");
        } else {
            EXPECT_EQ(debug.err, "");
        }
        // Checked after both runs: the command may neither correct a refused value nor normalise
        // the line ends, the key's case or the byte-order mark.
        EXPECT_EQ(ReadFileBytes(conf), c.file);
    }
}

TEST_F(CliExchange, DebugShowsTheEndpointsDiagnostics) {
    // The same unreachable address as in SsidStepThatCannotBeSentSaysWhy, so the SET SSID request
    // fails to send and --debug has something to tell.
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=10.1.2.3"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run = Run({"set", "0a0b0c", "10.1.2.3", "--ssid", "x", "--debug"});
    EXPECT_EQ(run.exitCode, 6);
    const std::vector<std::string> lines = LinesOf(run.err);
    // ASSERT, because the lines are indexed below. Two lines mean that --debug adds one diagnostic
    // and the usual message remains.
    ASSERT_EQ(lines.size(), 2u) << run.err;
    // Only the start is compared; the error text that follows is left open and is printed if the
    // check fails.
    EXPECT_TRUE(lines[0].starts_with("Zerant: DoSend: SendTo generated error: ")) << lines[0];
    EXPECT_EQ(lines[1],
              "zerant-cli: cannot send the SET SSID request to 10.1.2.3:2887: Network is "
              "unreachable");
}

}  // namespace
