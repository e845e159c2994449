// How zerant-cli batch schedules its rows, as a process against the device
// emulator: rows for one device or one new address keep the file's order
// whatever --jobs says; a signal ends the run at once while the file is
// still read and while rows wait for their turn, and nothing leaves after
// it; lanes that cannot make a socket take no rows; the progress line on a
// terminal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliProcess.h"
#include "support/DeviceSim.h"
#include "support/NoMoreDescriptors.h"

namespace {

using namespace std::chrono_literals;

// The requests in an emulator log, in order of arrival: "SET IP 0C", "lookup
// 0C", "SET SSID 0C to 10.0.0.21:2887" (the MAC's last byte).
std::vector<std::string> Requests(const std::vector<std::string>& log) {
    std::vector<std::string> requests;
    for (const std::string& line : log) {
        const std::size_t data = line.find("data=");
        if (data == std::string::npos || line.size() < data + 5 + 3 * 10)
            continue;
        const std::string bytes = line.substr(data + 5);
        const std::string kindOp = bytes.substr(6, 5);
        const std::string macEnd = bytes.substr(27, 2);
        if (kindOp == "42 06") {
            requests.push_back("SET IP " + macEnd);
        } else if (kindOp == "40 01") {
            requests.push_back("lookup " + macEnd);
        } else if (kindOp == "42 05") {
            const std::size_t to = line.find(" to=") + 4;
            requests.push_back("SET SSID " + macEnd + " to " +
                               line.substr(to, line.find(' ', to) - to));
        }
    }
    return requests;
}

// Waits until the child sits in the system call numbered call (as
// /proc/PID/syscall tells), so that a signal is sent while it waits there
// rather than after a guessed time; false after the time-out.
bool WaitUntilInSystemCall(pid_t pid, long call, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path);
        long number = -1;
        if (in >> number && number == call)
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

class CliBatchScheduling : public CliProcessTest {};

struct OrderCase {
    const char* name;
    std::vector<std::string> sim;  // devices and options
    std::string rows;
    std::vector<std::string> requests;  // what the devices receive, in this order
};

// The first case as users met it: row 2's SET IP moved the device before
// row 1's SET SSID left, which then went to an address that was gone. The
// devices answer after 200 ms, as on a real network, so that the later row
// is ready to go while the earlier one waits.
const std::vector<OrderCase> kOrderCases = {
    {"one device named twice",
     {"--device", "00-40-96-0a-0b-0c=10.0.0.20", "--assign-addresses", "--delay-ms", "200"},
     "mac,ip,ssid\n00-40-96-0a-0b-0c,10.0.0.21,first\n0a0b0c,10.0.0.22,second\n",
     {"SET IP 0C", "lookup 0C", "SET SSID 0C to 10.0.0.21:2887", "SET IP 0C", "lookup 0C",
      "SET SSID 0C to 10.0.0.22:2887"}},
    {"two devices given one address",
     {"--device", "00-40-96-0a-0b-0c=10.0.0.40", "--device", "00-40-96-0a-0b-0d=10.0.0.41",
      "--assign-addresses", "--delay-ms", "200"},
     "mac,ip,ssid\n00-40-96-0a-0b-0c,10.0.0.31,first\n00-40-96-0a-0b-0d,10.0.0.031,second\n",
     {"SET IP 0C", "lookup 0C", "SET SSID 0C to 10.0.0.31:2887", "SET IP 0D", "lookup 0D",
      "SET SSID 0D to 10.0.0.31:2887"}},
};

TEST_F(CliBatchScheduling, RowsForOneDeviceOrAddressKeepTheFileOrder) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.name);
        const std::string file = WriteFile("rows.csv", c.rows);
        std::vector<std::string> results;
        // The default lanes first, then one lane: the same requests in the
        // same order, and the same results.
        for (const std::vector<std::string>& jobs :
             {std::vector<std::string>{}, std::vector<std::string>{"--jobs", "1"}}) {
            DeviceSim sim(c.sim);
            ASSERT_TRUE(sim.Started()) << sim.Failure();
            std::vector<std::string> args = {"batch", file, "--yes", "--json"};
            args.insert(args.end(), jobs.begin(), jobs.end());
            const CliRun run = Run(args);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_EQ(Requests(sim.WaitForLogLines(6)), c.requests) << run.err;
            results.push_back(run.out);
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(Count(results[0], R"("result":"ok")"), 2u) << results[0];
    }
}

// A signal while the file is still being read: the run ends at once with
// 128 + the signal, says so, and runs no row. Standard input a FIFO that is
// never closed stands for "sleep 20 | zerant-cli batch -" and for a terminal
// nobody types on; a named FIFO with no writer keeps the opening waiting.
TEST_F(CliBatchScheduling, SignalWhileTheFileIsReadEndsTheRun) {
    const std::string fifo = (m_dir.Path() / "rows.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string stdinPath;
        std::string file;
        long waitsIn;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"standard input that never ends", fifo, "-", SYS_ppoll,
         "zerant-cli: interrupted by SIGTERM while reading standard input: no row was run\n"},
        {"FIFO without a writer", "/dev/null", fifo, SYS_openat,
         "zerant-cli: interrupted by SIGTERM while reading '" + fifo + "': no row was run\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRunOptions options;
        options.stdinPath = c.stdinPath;
        // Before the mend the reading went on after the signal: the time-out
        // ends such a run.
        options.timeout = 20s;
        bool waited = false;
        options.meanwhile = [&](pid_t pid) {
            waited = WaitUntilInSystemCall(pid, c.waitsIn);
            kill(pid, SIGTERM);
        };
        const CliRun run = Run({"batch", c.file, "--yes"}, options);
        EXPECT_TRUE(waited) << "the run never waited for its file";
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 143) << run.err;
        EXPECT_EQ(run.err, c.said);
    }
}

// Rows of answering devices, each request paced a second apart: SIGINT as
// soon as the first row's SET IP and lookup have arrived. The row waiting
// to send its SET SSID and the rows waiting for their first turn end at
// once, nothing more reaches a device, and the row in flight names only the
// two requests that left. A lane that had not yet taken its row when the
// signal came (a slow start, as under the sanitizers) leaves it, and the rows
// after the last one taken, not run.
TEST_F(CliBatchScheduling, SignalWhileRowsWaitAtThePaceSendsNothingMore) {
    std::vector<std::string> simArgs;
    std::string rows = "mac,ip,ssid\n";
    for (int n = 1; n <= 8; ++n) {
        const std::string mac = "00-40-96-00-02-0" + std::to_string(n);
        simArgs.insert(simArgs.end(), {"--device", mac + "=127.0.1." + std::to_string(n)});
        rows += mac + ",127.0.1." + std::to_string(n) + ",net\n";
    }
    DeviceSim sim(simArgs);
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    CliRunOptions options;
    // Eight rows a second apart would take 16 s and more to send.
    options.timeout = 12s;
    std::size_t atSignal = 0;
    options.meanwhile = [&](pid_t pid) {
        atSignal = sim.WaitForLogLines(2, 10s).size();
        kill(pid, SIGINT);
    };
    const CliRun run = Run(
        {"batch", WriteFile("rows.csv", rows), "--jobs", "8", "--pace", "1000", "--yes", "--json"},
        options);
    EXPECT_EQ(atSignal, 2u);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    // Whatever was on its way has arrived by now.
    EXPECT_EQ(Requests(sim.WaitForLogLines(3, 500ms)).size(), 2u);
    const std::vector<std::string> out = LinesOf(run.out);
    ASSERT_GE(out.size(), 1u) << run.out;
    ASSERT_LE(out.size(), 8u) << run.out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::string line = R"("line":)";
        line += std::to_string(i + 2);
        line += ',';
        EXPECT_NE(out[i].find(line), std::string::npos)
            << "the rows reported are the first ones, in order: " << out[i];
    }
    std::size_t sentTwo = 0;
    for (const std::string& line : out) {
        SCOPED_TRACE(line);
        EXPECT_NE(line.find(R"("result":"interrupted")"), std::string::npos);
        EXPECT_EQ(line.find("SET SSID"), std::string::npos) << "no SET SSID left";
        if (line.find("interrupted by SIGINT: the SET IP and lookup requests had been sent, ") !=
            std::string::npos) {
            ++sentTwo;
        } else {
            EXPECT_NE(line.find("interrupted by SIGINT before any request was sent"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(sentTwo, 1u);
    std::string summary = "8 rows: 0 ok, 0 failed, 0 skipped, ";
    summary += std::to_string(out.size());
    summary += " interrupted";
    if (out.size() < 8) {
        summary += ", ";
        summary += std::to_string(8 - out.size());
        summary += " not run";
    }
    summary += " (interrupted by SIGINT)\n";
    EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;
}

// One lane is the same scheduler: after the signal it reports the row in
// flight and starts nothing, the skipped row behind it included.
TEST_F(CliBatchScheduling, OneLaneStopsAtOnceAfterASignal) {
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7,silent", "--device",
                   "00-40-96-0a-0b-0d=127.0.0.8"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    CliRunOptions options;
    options.meanwhile = [&](pid_t pid) {
        sim.WaitForLogLines(2, 10s);
        kill(pid, SIGINT);
    };
    const CliRun run =
        Run({"batch",
             WriteFile("rows.csv", "mac,ip\n0a0b0c,127.0.0.7\n0a0b0c,1.2.3\n0a0b0d,127.0.0.8\n"),
             "--jobs", "1", "--yes"},
            options);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("[1/3] 00-40-96-0a-0b-0c interrupted: interrupted by SIGINT: the SET IP "
                           "and lookup requests had been sent, no reply had come\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("3 rows: 0 ok, 0 failed, 0 skipped, 1 interrupted, 2 not run "
                           "(interrupted by SIGINT)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(sim.WaitForLogLines(3, 300ms).size(), 2u);
}

// Too few descriptors for every lane's socket: the lanes that have one run
// every row, as one lane would, and the run says once how many work.
TEST_F(CliBatchScheduling, LanesWithoutASocketTakeNoRows) {
    // The lanes that work hold every descriptor the limit leaves. The
    // undefined-behaviour runtime checks a member call or access on a
    // polymorphic object whose type its cache does not yet hold by writing
    // the vtable prefix into a pipe it opens for the purpose (to learn
    // whether it can be read), and when pipe() fails it reports a
    // sound object, in any lane, as having an invalid vptr. AddressSanitizer
    // with that check left out, and ThreadSanitizer, find nothing in this run.
    if (kSanitizedBuild)
        GTEST_SKIP() << "the sanitizer runtime needs free descriptors";
    std::vector<std::string> simArgs;
    std::string rows = "mac,ip\n";
    for (int n = 1; n <= 40; ++n) {
        char mac[18];
        std::snprintf(mac, sizeof mac, "00-40-96-00-03-%02x", n);
        simArgs.insert(simArgs.end(),
                       {"--device", std::string(mac) + "=127.0.3." + std::to_string(n)});
        rows += std::string(mac) + ",127.0.3." + std::to_string(n) + "\n";
    }
    DeviceSim sim(simArgs);
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    CliRunOptions options;
    options.limits = {"-n 16"};
    const CliRun run = Run({"batch", WriteFile("rows.csv", rows), "--jobs", "64"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("40 rows: 40 ok, 0 failed, 0 skipped\n"), std::string::npos) << run.err;
    const std::string saying =
        " of 40 lanes work, the others could make no socket: Too many open files\n";
    const std::size_t said = run.err.find(saying);
    EXPECT_NE(said, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(saying, said + 1), std::string::npos) << "said more than once";
}

// Room for one lane's thread alone (stacks of about 1 GB in a space of
// about 1.4 GB): the lanes that started run every row, and the run says how
// many there are, instead of ending on threads left running.
TEST_F(CliBatchScheduling, LanesThatCannotStartLeaveTheRowsToTheOthers) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    DeviceSim sim(
        {"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--device", "00-40-96-0a-0b-0d=127.0.0.8"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    CliRunOptions options;
    options.limits = {"-s 1000000", "-v 1500000"};
    const CliRun run = Run({"batch",
                            WriteFile("rows.csv",
                                      "mac,ip\n0a0b0c,127.0.0.7\n0a0b0d,127.0.0.8\n"
                                      "0a0b0c,127.0.0.7\n0a0b0d,127.0.0.8\n"),
                            "--jobs", "4"},
                           options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(" of 4 lanes could be started: Resource temporarily unavailable\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("4 rows: 4 ok, 0 failed, 0 skipped\n"), std::string::npos) << run.err;
}

// The progress line on a terminal, with and without escape codes.
TEST_F(CliBatchScheduling, ProgressLineWritesEscapesOnlyWhereTheTerminalTakesThem) {
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--delay-ms", "400"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const std::string file = WriteFile("rows.csv", "mac,ip\n0a0b0c,127.0.0.7\n0a0b0c,1.2\n");
    for (const auto& [term, escapes] :
         std::vector<std::pair<std::string, bool>>{{"TERM=dumb", false}, {"TERM=xterm", true}}) {
        SCOPED_TRACE(term);
        std::string shown;
        const CliRun run =
            RunCliWithStderrOnTerminal({"batch", file, "--yes"}, m_dir.Path(), {term}, shown);
        EXPECT_EQ(run.exitCode, 5) << shown;
        EXPECT_NE(shown.find(escapes ? "\r\x1b[Krows done 1/2" : "\rrows done 1/2"),
                  std::string::npos)
            << shown;
        EXPECT_EQ(shown.find('\x1b') != std::string::npos, escapes) << shown;
        EXPECT_NE(shown.find("2 rows: 1 ok, 0 failed, 1 skipped"), std::string::npos) << shown;
    }
}

}  // namespace
