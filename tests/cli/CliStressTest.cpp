// zerant-cli under stress, as a process against the device emulator: batch
// files past their limits, replies that come after their row has ended, a
// process stopped and continued mid-batch, SIGINT and SIGTERM, a closed
// output pipe, requests that cannot be sent, and a list read from standard
// input.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CliProcess.h"
#include "support/DeviceSim.h"
#include "support/MulticastRoute.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

class CliStress : public CliProcessTest {
protected:
    static std::size_t LinesMentioning(const std::vector<std::string>& log,
                                       const std::string& bytes) {
        const auto lowered = [](std::string text) {
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return text;
        };
        return static_cast<std::size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& line) {
                return lowered(line).find(lowered(bytes)) != line.npos;
            }));
    }
    // The source port of a logged datagram ("from=127.0.0.1:PORT ...").
    static std::string SourcePort(const std::string& line) {
        const std::size_t colon = line.find(':');
        return line.substr(colon + 1, line.find(' ') - colon - 1);
    }

    // Waits for the emulator's log to hold count lines, then does what.
    static std::function<void(pid_t)> After(const DeviceSim& sim, std::size_t count,
                                            std::function<void(pid_t)> what) {
        return [&sim, count, what](pid_t pid) {
            if (sim.WaitForLogLines(count, 10s).size() >= count)
                what(pid);
        };
    }
};

// The MAC bytes of the devices as the emulator logs them.
const std::string kFirstMac = "00 40 96 0A 0B 0C";
const std::string kThirdMac = "00 40 96 0A 0B 0D";

TEST_F(CliStress, InputPastTheLimitsIsRefusedBeforeAnythingIsSent) {
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    std::string manyRows = "mac,ip\n";
    while (manyRows.size() < 20 * 1024 * 1024)
        manyRows += "0a0b0c,127.0.0.7\n";
    std::string tooManyRows = "mac,ip\n";
    for (int i = 0; i <= 100000; ++i)
        tooManyRows += "0a0b0c,127.0.0.7\n";
    const std::string big = WriteFile("big.csv", manyRows);
    const std::string rows = WriteFile("rows.csv", tooManyRows);
    const std::string line = WriteFile("line.csv", "mac,ip\n0a0b0c," + std::string(9000, '1'));
    struct Case {
        std::string file;
        std::string stdinPath;
        std::string err;
    };
    const std::string larger = ": larger than 16777216 bytes, the most a batch file may hold\n";
    const std::vector<Case> cases = {
        {big, "/dev/null", "zerant-cli: '" + big + "'" + larger},
        {"/dev/zero", "/dev/null", "zerant-cli: '/dev/zero'" + larger},
        {"/dev/urandom", "/dev/null", "zerant-cli: '/dev/urandom'" + larger},
        {"-", "/dev/zero", "zerant-cli: standard input" + larger},
        {rows, "/dev/null",
         "zerant-cli: '" + rows + "': more than 100000 rows, the most a batch file may hold\n"},
        {line, "/dev/null",
         "zerant-cli: '" + line +
             "': line 2 is longer than 8192 bytes, the most a line may hold\n"},
    };
    for (const Case& c : cases) {
        for (const char* mode : {"--dry-run", "--json"}) {
            SCOPED_TRACE(c.file + " " + mode);
            CliRunOptions options;
            options.stdinPath = c.stdinPath;
            const CliRun run = Run({"batch", c.file, mode}, options);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.err);
        }
    }
    EXPECT_EQ(sim.LogLines().size(), 0u);
}

TEST_F(CliStress, LateRepliesReachAClosedPort) {
    // The device answers each request 4.4 s late, after the SET IP step's
    // time-out (4.1 to 4.2 s): row 1's readback comes while row 2 waits, and
    // would be taken as row 2's on a shared socket (both rows name the same
    // device). Each row has a socket of its own, so both time out.
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--delay-ms", "4400"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run = Run({"batch",
                            WriteFile("rows.csv",
                                      "mac,ip\n0a0b0c,127.0.0.8\n0a0b0c,"
                                      "127.0.0.9\n"),
                            "--json", "--yes"});
    EXPECT_EQ(run.exitCode, 5) << run.err;
    const std::vector<std::string> out = LinesOf(run.out);
    ASSERT_EQ(out.size(), 2u) << run.out;
    for (const std::string& line : out)
        EXPECT_NE(line.find(R"("ip":"","result":"no-answer")"), line.npos) << line;
    // Four requests, from two ports: one per row.
    const std::vector<std::string> log = sim.WaitForLogLines(4);
    ASSERT_EQ(log.size(), 4u);
    std::set<std::string> ports;
    for (const std::string& entry : log)
        ports.insert(SourcePort(entry));
    EXPECT_EQ(ports.size(), 2u);
    EXPECT_EQ(SourcePort(log[0]), SourcePort(log[1]));
}

TEST_F(CliStress, StoppedAndContinuedProcessFinishesEveryRow) {
    // Stopped for longer than a set step's time-out (42 ticks, 4.2 s) while
    // row 1 waits for its readback (a laptop's lid closed): the window's
    // ticks do not catch up, so the reply waiting in the socket completes
    // row 1, and the other rows run as usual.
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--delay-ms", "300"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const std::string file = WriteFile("rows.csv",
                                       "mac,ip,ssid\n0a0b0c,127.0.0.7,a\n0a0b0c,127.0.0.7,b\n"
                                       "0a0b0c,127.0.0.7,c\n");
    CliRunOptions options;
    options.meanwhile = After(sim, 2, [](pid_t pid) {
        kill(pid, SIGSTOP);
        std::this_thread::sleep_for(5s);
        kill(pid, SIGCONT);
    });
    const CliRun run = Run({"batch", file, "--jobs", "1"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("[1/3] 00-40-96-0a-0b-0c ok 127.0.0.7: SSID was successfully set\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("3 rows: 3 ok, 0 failed, 0 skipped\n"), std::string::npos) << run.err;
}

TEST_F(CliStress, SignalReportsTheRowInFlight) {
    struct Case {
        int signal;
        std::vector<std::string> cli;
        std::size_t logLines;  // sent before the signal
        int exitCode;
        std::string out;  // a line of stdout
        std::string err;  // a line of stderr
    };
    const std::string rows =
        WriteFile("rows.csv", "mac,ip\n0a0b0c,127.0.0.7\n0a0b0e,127.0.0.8\n0a0b0d,127.0.0.9\n");
    const std::vector<Case> cases = {
        {SIGINT,
         {"batch", rows, "--json", "--jobs", "1"},
         4,
         130,
         R"({"command":"batch","line":3,"mac":"00-40-96-0a-0b-0e","requestedIp":"127.0.0.8",)"
         R"("ssid":"","ip":"","result":"interrupted","message":"interrupted by SIGINT: the SET )"
         R"(IP and lookup requests had been sent, no reply had come"})",
         "3 rows: 1 ok, 0 failed, 0 skipped, 1 interrupted, 1 not run (interrupted by SIGINT)"},
        {SIGTERM,
         {"batch", rows, "--jobs", "1"},
         4,
         143,
         "",
         "[2/3] 00-40-96-0a-0b-0e interrupted: interrupted by SIGTERM: the SET IP and lookup "
         "requests had been sent, no reply had come"},
        {SIGTERM,
         {"set", "0a0b0e", "127.0.0.8", "--ssid", "x"},
         2,
         143,
         "",
         "zerant-cli: interrupted by SIGTERM: the SET IP and lookup requests had been sent, no "
         "reply had come"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        DeviceSim sim(
            {"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--device", "00-40-96-0a-0b-0d=127.0.0.3"});
        ASSERT_TRUE(sim.Started()) << sim.Failure();
        CliRunOptions options;
        const int signal = c.signal;
        options.meanwhile = After(sim, c.logLines, [signal](pid_t pid) { kill(pid, signal); });
        const CliRun run = Run(c.cli, options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_LT(run.wall, 3s);  // ended at the signal, not by a time-out
        const std::vector<std::string> out = LinesOf(run.out);
        if (!c.out.empty()) {
            EXPECT_NE(std::find(out.begin(), out.end(), c.out), out.end()) << run.out;
        }
        const std::vector<std::string> err = LinesOf(run.err);
        EXPECT_NE(std::find(err.begin(), err.end(), c.err), err.end()) << run.err;
        // No row started after the signal.
        EXPECT_EQ(LinesMentioning(sim.LogLines(), kThirdMac), 0u);
    }
}

TEST_F(CliStress, ClosedOutputPipeEndsTheRun) {
    // As "batch --json | head -n 1": row 2's result cannot be written, so the
    // run ends there, and SIGPIPE does not end it. One row at a time, so that
    // row 3 is not yet under way (CliParallelBatch has the parallel case).
    DeviceSim sim(
        {"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--device", "00-40-96-0a-0b-0d=127.0.0.3"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    CliRunOptions options;
    options.closeOutAfterFirstLine = true;
    const CliRun run = Run({"batch", "--json", "--jobs", "1",
                            WriteFile("rows.csv",
                                      "mac,ip\n0a0b0c,127.0.0.7\n0a0b0e,127.0.0.8\n"
                                      "0a0b0d,127.0.0.9\n")},
                           options);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(LinesOf(run.out).size(), 1u);
    EXPECT_NE(run.err.find("zerant-cli: the results could not be written to standard output\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(", 1 not run (stopped: the results could not be written)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(LinesMentioning(sim.LogLines(), kThirdMac), 0u);
}

TEST_F(CliStress, RequestThatCannotBeSentSaysWhatFailed) {
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const DeviceSim::Result removed = RemoveMulticastRoute();
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    const CliRun get = Run({"get", "0a0b0c"});
    const CliRun set = Run({"set", "0a0b0c", "127.0.0.7", "--json"});
    const CliRun batch =
        Run({"batch", WriteFile("rows.csv", "mac,ip\n0a0b0c,127.0.0.7\n"), "--json"});
    RestoreMulticastRoute();

    EXPECT_EQ(get.exitCode, 6);
    EXPECT_EQ(get.out, "");
    EXPECT_EQ(get.err,
              "zerant-cli: cannot send the lookup request to 224.0.1.40:2887: Network is "
              "unreachable\n");
    EXPECT_LT(get.wall, 1s);  // no time-out waited for
    EXPECT_EQ(set.exitCode, 6);
    EXPECT_EQ(set.out, R"({"command":"set","mac":"00-40-96-0a-0b-0c","requestedIp":"127.0.0.7",)"
                       R"("ssid":"","ip":"","result":"send-failed","message":"cannot send the )"
                       R"(SET IP request to 224.0.1.40:2887: Network is unreachable"})"
                       "\n");
    EXPECT_EQ(batch.exitCode, 5);
    EXPECT_NE(batch.out.find(R"("result":"send-failed","message":"cannot send the SET IP )"
                             R"(request to 224.0.1.40:2887: Network is unreachable"})"),
              std::string::npos)
        << batch.out;
    EXPECT_NE(batch.err.find("1 row: 0 ok, 1 failed, 0 skipped\n"), std::string::npos) << batch.err;
    EXPECT_EQ(sim.LogLines().size(), 0u);
}

TEST_F(CliStress, ListFromStandardInputAndTheQuestionAnsweredNoEachTime) {
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--keep-ip"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    CliRunOptions options;
    options.stdinPath = WriteFile("rows.csv", "mac,ip\n0a0b0c,127.0.0.8\n0a0b0c,127.0.0.9\n");
    const CliRun run = Run({"batch", "-"}, options);
    EXPECT_EQ(run.exitCode, 5);
    const std::vector<std::string> err = LinesOf(run.err);
    EXPECT_EQ(std::count(err.begin(), err.end(),
                         "zerant-cli: answered No, as standard input is no terminal (--yes "
                         "continues)"),
              2)
        << run.err;
    EXPECT_NE(run.err.find("2 rows: 0 ok, 2 failed, 0 skipped\n"), std::string::npos) << run.err;
}

}  // namespace
