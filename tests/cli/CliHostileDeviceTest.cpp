// zerant-cli against an emulated device that answers in ways a real network
// may: a verdict from another address, a readback that reports a group or
// broadcast address, another device's reply while the question is open. The
// emulator's log shows what went over the wire.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

const std::string kDevice = "00-40-96-0a-0b-0c=127.0.0.7";

// The destination (to=ADDR:PORT) of a line of the emulator's log.
std::string Destination(const std::string& line) {
    const std::size_t at = line.find(" to=");
    if (at == std::string::npos)
        return "";
    return line.substr(at + 4, line.find(' ', at + 4) - at - 4);
}

bool HasLine(const std::string& text, const std::string& line) {
    const std::vector<std::string> lines = LinesOf(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class CliHostileDevice : public ::testing::Test {
protected:
    void SetUp() override { ZERANT_REQUIRE_PRIVATE_NETWORK(); }
    TempDir m_config;
};

TEST_F(CliHostileDevice, VerdictFromAnotherAddressIsNoAnswer) {
    DeviceSim sim({"--device", kDevice, "--ssid-reply-from", "127.0.0.99"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run = RunCli({"set", "0a0b0c", "127.0.0.7", "--ssid", "office"}, m_config.Path());
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Zerant: Device does not answer for SET SSID\n");
    const std::vector<std::string> lines = sim.WaitForLogLines(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Destination(lines[2]), "127.0.0.7:2887");
}

TEST_F(CliHostileDevice, ReadbackOfNoHostsAddressSendsNoSsid) {
    struct Case {
        const char* reported;
        bool withSsid;
    };
    for (const Case& c : {Case{"224.0.1.40", true}, Case{"255.255.255.255", true},
                          Case{"0.0.0.0", false}, Case{"240.0.0.1", false}}) {
        SCOPED_TRACE(c.reported);
        DeviceSim sim({"--device", kDevice, "--report-ip", c.reported});
        ASSERT_TRUE(sim.Started()) << sim.Failure();
        std::vector<std::string> args{"set", "0a0b0c", "127.0.0.7"};
        if (c.withSsid)
            args.insert(args.end(), {"--ssid", "office"});
        const CliRun run = RunCli(args, m_config.Path());
        EXPECT_EQ(run.exitCode, 4) << run.err;
        EXPECT_EQ(run.out, "127.0.0.7\nInvalid response from device\n");
        // Said once, on standard output, with the typed address.
        EXPECT_FALSE(HasLine(run.err, "Zerant: Invalid response from device")) << run.err;
        // SET IP and the lookup, and nothing after them.
        EXPECT_EQ(sim.WaitForLogLines(3, std::chrono::milliseconds(300)).size(), 2u);
    }
}

TEST_F(CliHostileDevice, ForeignReplyAroundTheQuestionDoesNotRedirectTheSsid) {
    DeviceSim sim({"--device", kDevice, "--keep-ip", "--foreign-reply",
                   "00-40-96-0a-0b-0d=127.0.0.66", "--foreign-delay-ms", "0"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    std::string shown;
    const CliRun run = RunCliOnTerminal({"set", "0a0b0c", "127.0.0.8", "--ssid", "office"},
                                        m_config.Path(), "y\n", shown);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "127.0.0.7\nSSID was successfully set\n");
    EXPECT_NE(shown.find("Device has a different IP assigned: 127.0.0.7 Do you wish to continue?"),
              std::string::npos)
        << shown;
    const std::vector<std::string> lines = sim.WaitForLogLines(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Destination(lines[2]), "127.0.0.7:2887");
}

}  // namespace
