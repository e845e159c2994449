// zerant-cli on a machine with several networks: two more links, each a
// nested namespace joined to the test's private one by a veth pair (zl1,
// zl2), while the group's route keeps pointing at lo. A device there is heard
// only through --interface, --all-interfaces or the Interface setting; a bad
// choice is refused before anything is sent; --explain says what was seen.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/DeviceLink.h"
#include "support/DeviceSim.h"
#include "support/MulticastRoute.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

// Device A sits on link 1, device B on link 2.
const std::string kMacA = "00-40-96-0a-0b-01";
const std::string kMacB = "00-40-96-0a-0b-02";
const std::string kIpA = "10.77.1.7";
const std::string kIpB = "10.77.2.7";

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CliInterface : public ::testing::Test {
protected:
    void SetUp() override {
        ZERANT_REQUIRE_PRIVATE_NETWORK();
        for (int n : {1, 2}) {
            m_links.push_back(std::make_unique<DeviceLink>(n));
            ASSERT_TRUE(m_links.back()->Ok()) << m_links.back()->Failure();
        }
        // On lo, where the routes send the group: a silent listener that
        // tells whether anything left that way.
        m_onLoopback = std::make_unique<DeviceSim>(
            std::vector<std::string>{"--device", "00-40-96-0f-0f-0f=127.0.0.9", "--silent"});
        ASSERT_TRUE(m_onLoopback->Started()) << m_onLoopback->Failure();
    }

    // The emulator with one device on a link, joined to the group there.
    std::unique_ptr<DeviceSim> DeviceOn(DeviceLink& link, const std::string& mac,
                                        const std::string& ip) {
        auto sim = std::make_unique<DeviceSim>(
            std::vector<std::string>{"--device", mac + "=" + ip, "--interface", link.FarName(),
                                     "--assign-addresses"},
            std::chrono::seconds(5), link.Enter());
        EXPECT_TRUE(sim->Started()) << sim->Failure();
        return sim;
    }

    void Setting(const std::string& lines) {
        std::filesystem::create_directories(m_config.Path() / "Velmora Systems");
        std::ofstream(m_config.Path() / "Velmora Systems" / "Zerant.conf") << "[1.01.013]\n"
                                                                           << lines;
    }

    CliRun Run(const std::vector<std::string>& args) { return RunCli(args, m_config.Path()); }

    DeviceLink& Link(int n) { return *m_links[static_cast<std::size_t>(n - 1)]; }

    std::vector<std::unique_ptr<DeviceLink>> m_links;
    std::unique_ptr<DeviceSim> m_onLoopback;
    TempDir m_config;
};

struct SteerCase {
    const char* name;
    std::string setting;  // lines of the Interface setting's section
    std::vector<std::string> options;
    int exitCode;
    std::string out;
};

class CliInterfaceSteer : public CliInterface, public ::testing::WithParamInterface<SteerCase> {};

// Device B on link 2, which the routes do not pick.
TEST_P(CliInterfaceSteer, LookupOfTheDeviceOnTheSecondLink) {
    const SteerCase& c = GetParam();
    const auto deviceB = DeviceOn(Link(2), kMacB, kIpB);
    Setting(c.setting);
    std::vector<std::string> args{"get", kMacB};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, c.out);
    if (c.exitCode == 3) {
        EXPECT_TRUE(Holds(run.err, "Zerant: Device does not answer")) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliInterfaceSteer,
    ::testing::Values(
        SteerCase{"RoutesChoose", "", {}, 3, ""},
        SteerCase{"ByName", "", {"--interface", "zl2"}, 0, kIpB + "\n"},
        SteerCase{"ByAddress", "", {"--interface=10.77.2.1"}, 0, kIpB + "\n"},
        SteerCase{"OtherLink", "", {"--interface", "zl1"}, 3, ""},
        SteerCase{"AllInterfaces", "", {"--all-interfaces"}, 0, kIpB + "\n"},
        SteerCase{"Setting", "Interface=zl2\n", {}, 0, kIpB + "\n"},
        SteerCase{"SettingByAddress", "Interface=10.77.2.1\n", {}, 0, kIpB + "\n"},
        SteerCase{"EmptySetting", "Interface=\n", {}, 3, ""},
        SteerCase{"OptionOverSetting", "Interface=zl1\n", {"--interface", "zl2"}, 0, kIpB + "\n"},
        SteerCase{"AllOverSetting", "Interface=zl1\n", {"--all-interfaces"}, 0, kIpB + "\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CliInterface, AllInterfacesFindsDevicesOnBothLinks) {
    const auto deviceA = DeviceOn(Link(1), kMacA, kIpA);
    const auto deviceB = DeviceOn(Link(2), kMacB, kIpB);
    for (const auto& [mac, ip] : {std::pair{kMacA, kIpA}, std::pair{kMacB, kIpB}}) {
        const CliRun run = Run({"--all-interfaces", "get", mac});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, ip + "\n");
    }
}

// The set exchange finds the device's link first, then runs there alone: the
// new address is on no route of this machine, and SET SSID still reaches it,
// by the link the device answered on; link 1 sees the first lookup only.
TEST_F(CliInterface, SetOverAllInterfacesRunsOnTheLinkThatAnswered) {
    const auto deviceA = DeviceOn(Link(1), kMacA, kIpA);
    const auto deviceB = DeviceOn(Link(2), kMacB, kIpB);
    const CliRun run =
        Run({"set", kMacB, "10.0.0.42", "--ssid", "office", "--yes", "--all-interfaces"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "10.0.0.42\nSSID was successfully set\n");
    const std::vector<std::string> onLink1 = deviceA->LogLines();
    EXPECT_EQ(onLink1.size(), 1u);
    for (const std::string& line : onLink1)
        EXPECT_TRUE(Holds(line, "len=17")) << line;
    EXPECT_TRUE(m_onLoopback->LogLines().empty());
}

// Each row of a batch finds its own device's link.
TEST_F(CliInterface, BatchOverAllInterfacesSetsDevicesOnBothLinks) {
    const auto deviceA = DeviceOn(Link(1), kMacA, kIpA);
    const auto deviceB = DeviceOn(Link(2), kMacB, kIpB);
    const std::filesystem::path file = m_config.Path() / "devices.csv";
    std::ofstream(file) << "mac,ip,ssid\n"
                        << kMacA << ",10.0.1.41,one\n"
                        << kMacB << ",10.0.2.42,two\n";
    const CliRun run = Run({"batch", file.string(), "--yes", "--all-interfaces"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Run({"--interface", "zl1", "get", kMacA}).out, "10.0.1.41\n");
    EXPECT_EQ(Run({"--interface", "zl2", "get", kMacB}).out, "10.0.2.42\n");
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> options;
    std::string message;
};

class CliInterfaceRefusal : public CliInterface,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliInterfaceRefusal, ExitTwoAndNothingSent) {
    const auto deviceB = DeviceOn(Link(2), kMacB, kIpB);
    // zl1 goes down; a third link keeps no IPv4 address.
    DeviceLink third(3);
    ASSERT_TRUE(third.Ok()) << third.Failure();
    ASSERT_EQ(DeviceSim::RunCommand({"ip", "addr", "flush", "dev", third.Name()}).exitCode, 0);
    ASSERT_EQ(DeviceSim::RunCommand({"ip", "link", "set", "zl1", "down"}).exitCode, 0);

    std::vector<std::string> args{"get", kMacB};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zerant-cli: " + GetParam().message + "\n");
    EXPECT_TRUE(deviceB->LogLines().empty());
    EXPECT_TRUE(m_onLoopback->LogLines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliInterfaceRefusal,
    ::testing::Values(
        RefusalCase{"UnknownName",
                    {"--interface", "eth9"},
                    "--interface eth9: no interface is named or has the address eth9"},
        RefusalCase{"AddressOfNone",
                    {"--interface", "10.77.9.1"},
                    "--interface 10.77.9.1: no interface is named or has the address 10.77.9.1"},
        RefusalCase{"Down", {"--interface", "zl1"}, "--interface zl1: interface zl1 is down"},
        RefusalCase{
            "NoIpv4", {"--interface", "zl3"}, "--interface zl3: interface zl3 has no IPv4 address"},
        // A huge name is echoed cut, each time it is named.
        RefusalCase{"HugeName",
                    {"--interface", std::string(100000, 'e')},
                    "--interface " + std::string(40, 'e') +
                        "... (100000 bytes): no interface is named or has the address " +
                        std::string(40, 'e') + "... (100000 bytes)"},
        RefusalCase{"BothChoices",
                    {"--interface", "zl2", "--all-interfaces"},
                    "--interface and --all-interfaces exclude each other"}),
    [](const auto& p) { return std::string(p.param.name); });

// A setting that names no interface is said (it is the user's to mend) and
// nothing leaves: the request could not be sent.
TEST_F(CliInterface, SettingThatNamesNoInterfaceIsSaid) {
    const auto deviceB = DeviceOn(Link(2), kMacB, kIpB);
    Setting("Interface=eth9\n");
    const CliRun run = Run({"get", kMacB});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_TRUE(Holds(run.err,
                      "Zerant: DoSend: Interface eth9: no interface is named or has the address "
                      "eth9\n"))
        << run.err;
    EXPECT_TRUE(Holds(run.err,
                      "zerant-cli: cannot send the lookup request to 224.0.1.40:2887: no "
                      "interface can carry it: No such device\n"))
        << run.err;
    EXPECT_TRUE(m_onLoopback->LogLines().empty());
}

TEST_F(CliInterface, ExplainSaysWhatWasSeen) {
    const auto deviceB = DeviceOn(Link(2), kMacB, kIpB);
    const CliRun silent = Run({"get", kMacB, "--explain"});
    EXPECT_EQ(silent.exitCode, 3);
    for (const char* line :
         {"Zerant: Device does not answer\n",
          "The lookup left by lo from 127.0.0.1: the interface that the routing table picks for "
          "224.0.1.40.\n",
          "Nothing came back: no datagram reached the socket of this lookup.\n",
          "  zl1 (10.77.1.1): zerant-cli --interface zl1 get 00-40-96-0a-0b-02\n",
          "  zl2 (10.77.2.1): zerant-cli --interface zl2 get 00-40-96-0a-0b-02\n",
          "or every one of them at once: zerant-cli --all-interfaces get 00-40-96-0a-0b-02\n"})
        EXPECT_TRUE(Holds(silent.err, line)) << "missing: " << line << "in:\n" << silent.err;

    const CliRun found = Run({"get", kMacB, "--explain", "--interface", "zl2"});
    EXPECT_EQ(found.exitCode, 0) << found.err;
    EXPECT_EQ(found.out, kIpB + "\n");
    EXPECT_TRUE(Holds(found.err, "The lookup left by zl2 (10.77.2.1) (as --interface asks).\n"))
        << found.err;
    EXPECT_TRUE(Holds(found.err,
                      "1 datagram came back, from 10.77.2.2; one is the device's "
                      "answer.\n"))
        << found.err;

    ASSERT_EQ(RemoveMulticastRoute().exitCode, 0);
    const CliRun unrouted = Run({"get", kMacB, "--explain"});
    EXPECT_EQ(unrouted.exitCode, 6);
    EXPECT_TRUE(Holds(unrouted.err,
                      "224.0.1.40 has no route on this machine, so the lookup "
                      "could not leave (Network is unreachable)"))
        << unrouted.err;
}

// A device that this machine's neighbour table knows on link 1 but that
// keeps silent: the explanation says where it was seen and why it may not
// have answered; a MAC address the table lacks is said to be missing. With
// --json the same facts are the record's explain object, and the record and
// the exit status stay those of a silence.
TEST_F(CliInterface, ExplainTellsWhatTheNeighbourTableKnows) {
    auto silentA = std::make_unique<DeviceSim>(
        std::vector<std::string>{"--device", kMacA + "=" + kIpA, "--interface", Link(1).FarName(),
                                 "--silent"},
        std::chrono::seconds(5), Link(1).Enter());
    ASSERT_TRUE(silentA->Started()) << silentA->Failure();
    ASSERT_EQ(DeviceSim::RunCommand({"ip", "neigh", "add", kIpA, "lladdr", "00:40:96:0a:0b:01",
                                     "dev", "zl1", "nud", "permanent"})
                  .exitCode,
              0);
    const std::string seen =
        "00-40-96-0a-0b-01 was seen at 10.77.1.7 on zl1 (permanent): the device is on this "
        "network but did not answer on port 2887:\n"
        "  the device's port may differ from UDP_PORT (2887 here): --port N asks on another\n"
        "  a firewall may drop the reply to this machine's port ";
    const std::string otherInterface =
        "  the lookup left by another interface than zl1: zerant-cli --interface zl1 get "
        "00-40-96-0a-0b-01\n";

    const CliRun byRoutes = Run({"get", "0a0b01", "--explain"});
    EXPECT_EQ(byRoutes.exitCode, 3);
    EXPECT_TRUE(Holds(byRoutes.err, seen)) << byRoutes.err;
    EXPECT_TRUE(Holds(byRoutes.err, otherInterface)) << byRoutes.err;

    // Out of zl1 itself: no other interface is blamed.
    const CliRun byLink = Run({"get", kMacA, "--explain", "--interface", "zl1"});
    EXPECT_EQ(byLink.exitCode, 3);
    EXPECT_TRUE(Holds(byLink.err, seen)) << byLink.err;
    EXPECT_FALSE(Holds(byLink.err, otherInterface)) << byLink.err;

    const CliRun missing = Run({"get", kMacB, "--explain"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_TRUE(Holds(missing.err,
                      "00-40-96-0a-0b-02 is not in this machine's neighbour table: this machine "
                      "has not talked with it lately.\n"))
        << missing.err;

    const CliRun json = Run({"get", kMacA, "--explain", "--json"});
    EXPECT_EQ(json.exitCode, 3);
    EXPECT_TRUE(json.out.starts_with(
        R"({"command":"get","mac":"00-40-96-0a-0b-01","requestedIp":"","ssid":"","ip":"",)"
        R"("result":"no-answer","message":"Device does not answer","explain":{"port":2887,)"))
        << json.out;
    EXPECT_TRUE(Holds(json.out, R"("neighbours":[{"address":"10.77.1.7","mac":"00-40-96-0a-0b-01",)"
                                R"("interface":"zl1","state":"permanent"}]}})"
                                "\n"))
        << json.out;
    EXPECT_FALSE(Holds(json.err, "was seen")) << json.err;
    // The one lookup out of zl1 reached the device, which kept silent.
    EXPECT_EQ(silentA->LogLines().size(), 1u);
}

}  // namespace
