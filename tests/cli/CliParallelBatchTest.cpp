// zerant-cli batch --jobs N as a process against the device emulator: rows
// of a site with answering, silent and declining devices run at once, each
// on an endpoint of its own, and every row's reported result agrees with
// what the emulator received; signals and a closed output pipe end every
// row in flight as a single row would.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CliProcess.h"
#include "support/DeviceSim.h"
#include "support/MulticastRoute.h"
#include "support/PrivateNetwork.h"

namespace {

using namespace std::chrono_literals;

enum class Kind { Answers, Silent, Declines, Skipped };

struct SiteRow {
    int n;  // device 00-40-96-00-01-<n>, first at 127.0.1.<n>, given 127.0.2.<n>
    Kind kind;
};

const std::vector<SiteRow> kSite = {
    {1, Kind::Silent},  {2, Kind::Answers},   {3, Kind::Declines}, {4, Kind::Answers},
    {5, Kind::Skipped}, {6, Kind::Silent},    {7, Kind::Answers},  {8, Kind::Answers},
    {9, Kind::Answers}, {10, Kind::Declines}, {11, Kind::Silent},  {12, Kind::Answers},
};

std::string Hex2(int n) {
    const char* digits = "0123456789ABCDEF";
    return {digits[n >> 4], digits[n & 15]};
}

std::string Mac(int n) {
    return "00-40-96-00-01-" + Hex2(n);
}

// The device's MAC as it appears in the data of a logged request.
std::string MacBytes(int n) {
    return "00 40 96 00 01 " + Hex2(n);
}

std::vector<std::string> SimArgs() {
    std::vector<std::string> args;
    for (const SiteRow& row : kSite) {
        args.push_back("--device");
        args.push_back(Mac(row.n) + "=127.0.1." + std::to_string(row.n) +
                       (row.kind == Kind::Silent     ? ",silent"
                        : row.kind == Kind::Declines ? ",keep-ip"
                                                     : ""));
    }
    return args;
}

std::string SiteFile() {
    std::string text = "mac,ip,ssid\n";
    for (const SiteRow& row : kSite) {
        const std::string mac = row.kind == Kind::Skipped ? "00-40-96-00-01" : Mac(row.n);
        text += mac + ",127.0.2." + std::to_string(row.n) + ",net-" + std::to_string(row.n) + "\n";
    }
    return text;
}

// What the emulator received for one device: its requests by kind, and the
// local ports they came from.
struct Received {
    int setIp = 0;
    int lookup = 0;
    int setSsid = 0;
    std::string setSsidTo;
    std::set<std::string> fromPorts;
};

std::map<int, Received> ByDevice(const std::vector<std::string>& log) {
    std::map<int, Received> received;
    for (const std::string& line : log) {
        const std::size_t data = line.find("data=");
        if (data == std::string::npos || line.size() < data + 5 + 3 * 10)
            continue;
        // kind and opcode at 2 and 3, the device MAC at 4.
        const std::string bytes = line.substr(data + 5);
        for (const SiteRow& row : kSite) {
            if (bytes.compare(12, 17, MacBytes(row.n)) != 0)
                continue;
            Received& r = received[row.n];
            const std::string kindOp = bytes.substr(6, 5);
            const std::string from = line.substr(5, line.find(' ') - 5);
            r.fromPorts.insert(from.substr(from.find(':') + 1));
            if (kindOp == "42 06") {
                ++r.setIp;
            } else if (kindOp == "40 01") {
                ++r.lookup;
            } else if (kindOp == "42 05") {
                ++r.setSsid;
                const std::size_t to = line.find(" to=") + 4;
                r.setSsidTo = line.substr(to, line.find(' ', to) - to);
            }
        }
    }
    return received;
}

class CliParallelBatch : public CliProcessTest {};

TEST_F(CliParallelBatch, EveryRowAgreesWithWhatTheDevicesReceived) {
    DeviceSim sim(SimArgs());
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run =
        Run({"batch", WriteFile("site.csv", SiteFile()), "--jobs", "5", "--no", "--json"});
    EXPECT_EQ(run.exitCode, 5) << run.err;
    const std::vector<std::string> out = LinesOf(run.out);
    ASSERT_EQ(out.size(), kSite.size()) << run.out;
    const std::map<int, Received> received = ByDevice(sim.WaitForLogLines(2 * 11 + 6));

    std::set<std::string> ports;
    for (std::size_t i = 0; i < kSite.size(); ++i) {
        const SiteRow& row = kSite[i];
        const std::string& json = out[i];
        SCOPED_TRACE(json);
        // File order, whatever order the rows ended in.
        EXPECT_NE(json.find("\"line\":" + std::to_string(i + 2) + ","), std::string::npos);
        const std::string given = "127.0.2." + std::to_string(row.n);
        const auto it = received.find(row.n);
        if (row.kind == Kind::Skipped) {
            EXPECT_NE(json.find(R"("result":"invalid-input")"), std::string::npos);
            EXPECT_EQ(it, received.end()) << "a skipped row sent something";
            continue;
        }
        ASSERT_NE(it, received.end()) << "nothing reached device " << row.n;
        const Received& r = it->second;
        // Exactly the requests of a single row, from one endpoint of its own.
        EXPECT_EQ(r.setIp, 1);
        EXPECT_EQ(r.lookup, 1);
        ASSERT_EQ(r.fromPorts.size(), 1u);
        EXPECT_TRUE(ports.insert(*r.fromPorts.begin()).second) << "an endpoint served two rows";
        switch (row.kind) {
            case Kind::Answers:
                EXPECT_NE(json.find(R"("ip":")" + given + R"(","result":"ok")"), std::string::npos);
                EXPECT_EQ(r.setSsid, 1);
                EXPECT_EQ(r.setSsidTo, given + ":2887");
                break;
            case Kind::Silent:
                EXPECT_NE(json.find(R"("result":"no-answer")"), std::string::npos);
                EXPECT_EQ(r.setSsid, 0);
                break;
            case Kind::Declines:
                EXPECT_NE(json.find(R"("ip":"127.0.1.)" + std::to_string(row.n) +
                                    R"(","result":"declined")"),
                          std::string::npos);
                EXPECT_EQ(r.setSsid, 0);
                break;
            case Kind::Skipped:
                break;
        }
    }
    EXPECT_NE(run.err.find("12 rows: 6 ok, 5 failed, 1 skipped\n"), std::string::npos) << run.err;
    // Standard error is no terminal: no progress line.
    EXPECT_EQ(run.err.find("rows done"), std::string::npos);
}

// SIGINT while silent rows wait: each row in flight is reported as
// interrupted, the rows done keep their results, nothing more is started.
TEST_F(CliParallelBatch, SignalEndsEveryRowInFlight) {
    DeviceSim sim(SimArgs());
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    CliRunOptions options;
    options.meanwhile = [](pid_t pid) {
        std::this_thread::sleep_for(1500ms);
        kill(pid, SIGINT);
    };
    const CliRun run = Run(
        {"batch", WriteFile("site.csv", SiteFile()), "--jobs", "3", "--yes", "--json"}, options);
    EXPECT_EQ(run.exitCode, 130) << run.err;
    const std::vector<std::string> out = LinesOf(run.out);
    const auto count = [&](const std::string& word) {
        return std::count_if(out.begin(), out.end(), [&](const std::string& line) {
            return line.find(R"("result":")" + word + "\"") != std::string::npos;
        });
    };
    // Rows 1, 6 and 11 are silent: by then they hold the 3 lanes, the rows
    // between them have ended, and row 12 waits for a lane.
    EXPECT_EQ(count("interrupted"), 3) << run.out;
    EXPECT_EQ(count("no-answer"), 0) << run.out;
    EXPECT_EQ(out.size(), kSite.size() - 1) << run.out;
    EXPECT_NE(run.err.find(", 3 interrupted, 1 not run (interrupted by SIGINT)\n"),
              std::string::npos)
        << run.err;
}

TEST_F(CliParallelBatch, ClosedOutputStartsNoFurtherRow) {
    DeviceSim sim(SimArgs());
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    CliRunOptions options;
    options.closeOutAfterFirstLine = true;
    const CliRun run = Run(
        {"batch", WriteFile("site.csv", SiteFile()), "--jobs", "2", "--yes", "--json"}, options);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("(stopped: the results could not be written)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("not run"), std::string::npos) << run.err;
}

// Two rows raise the question at about the same time: it is asked for one
// row at a time, naming the row's line, and each answer goes to its row.
TEST_F(CliParallelBatch, QuestionsAreAskedOneRowAtATime) {
    DeviceSim sim(SimArgs());
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    std::string shown;
    const CliRun run =
        RunCliOnTerminal({"batch", WriteFile("site.csv", SiteFile()), "--jobs", "12", "--json"},
                         m_dir.Path(), "y\nn\n", shown);
    EXPECT_EQ(run.exitCode, 5) << run.err;
    std::size_t questions = 0;
    for (std::size_t at = 0; (at = shown.find("Do you wish to continue?", at)) != shown.npos; ++at)
        ++questions;
    EXPECT_EQ(questions, 2u) << shown;
    EXPECT_NE(shown.find("line 4: Device has a different IP assigned: 127.0.1.3"), shown.npos)
        << shown;
    EXPECT_NE(shown.find("line 11: Device has a different IP assigned: 127.0.1.10"), shown.npos)
        << shown;
    // The first question asked got Yes and set the SSID; the second got No.
    const std::vector<std::string> out = LinesOf(run.out);
    ASSERT_EQ(out.size(), kSite.size()) << run.out;
    const std::string row3 = out[2];
    const std::string row10 = out[9];
    const bool firstIs3 = shown.find("line 4:") < shown.find("line 11:");
    EXPECT_NE((firstIs3 ? row3 : row10).find(R"("result":"ok")"), std::string::npos) << run.out;
    EXPECT_NE((firstIs3 ? row10 : row3).find(R"("result":"declined")"), std::string::npos)
        << run.out;
}

// No route to the group: every row, in whichever lane, says what failed at
// once and nothing reaches a device.
TEST_F(CliParallelBatch, RowsWhoseRequestsCannotBeSentSayWhatFailed) {
    DeviceSim sim(SimArgs());
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const DeviceSim::Result removed = RemoveMulticastRoute();
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    const CliRun run =
        Run({"batch", WriteFile("site.csv", SiteFile()), "--jobs", "4", "--yes", "--json"});
    RestoreMulticastRoute();
    EXPECT_EQ(run.exitCode, 5) << run.err;
    const std::vector<std::string> out = LinesOf(run.out);
    ASSERT_EQ(out.size(), kSite.size()) << run.out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (kSite[i].kind == Kind::Skipped)
            continue;
        EXPECT_NE(out[i].find(R"("result":"send-failed","message":"cannot send the SET IP )"
                              R"(request to 224.0.1.40:2887: Network is unreachable"})"),
                  std::string::npos)
            << out[i];
    }
    EXPECT_NE(run.err.find("12 rows: 0 ok, 11 failed, 1 skipped\n"), std::string::npos) << run.err;
    EXPECT_EQ(sim.LogLines().size(), 0u);
}

}  // namespace
