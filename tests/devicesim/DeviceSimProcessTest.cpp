// The emulator as a program: command line, start-up refusal, stopping.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "DeviceReply.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/UdpPeer.h"

namespace {

// The plain MAC=IP form that most tests here pass; some cases add a flag to it, such as ",mute".
const std::string kDeviceA = std::string(kMacA) + "=127.0.0.7";

// The parameter is the number of the signal to send.
class DeviceSimStopSignal : public ::testing::TestWithParam<int> {};

TEST_P(DeviceSimStopSignal, ExitsWithZero) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    DeviceSim sim({"--device", kDeviceA});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    UdpPeer probe;
    ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
    // An answer shows that the emulator is already serving, so the signal meets it at work and not
    // during its start.
    ASSERT_TRUE(probe.Receive());
    ASSERT_EQ(kill(sim.Pid(), GetParam()), 0);
    // The exit code must be 0: being told to stop by a signal counts as a normal end.
    EXPECT_EQ(sim.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, DeviceSimStopSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& testInfo) {
                             // Gives the tests readable names in place of gtest's default, the
                             // index of the parameter.
                             return testInfo.param == SIGTERM ? "Term" : "Int";
                         });

TEST(DeviceSimProcess, RestartsOnTheSamePort) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    for (int run = 0; run < 2; ++run) {
        // Declared inside the loop, so the first emulator is destroyed before the second starts.
        // Both use the default port, which must be free again at once.
        DeviceSim sim({"--device", kDeviceA});
        ASSERT_TRUE(sim.Started()) << sim.Failure();
        UdpPeer probe;
        ASSERT_TRUE(probe.SendTo(kGroup, kDefaultPort, kLookupA));
        EXPECT_TRUE(IsReply(probe.Receive(), kLookupReplyA)) << "run " << run;
    }
}

// The message is only a part of the expected first line, so a case can name the fault without
// fixing the full wording.
struct BadArgs {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

// Found by gtest through the namespace of BadArgs, so it must stay in the same one. Without it
// gtest would print the struct as raw bytes, pointers included.
void PrintTo(const BadArgs& c, std::ostream* os) {
    *os << c.name;
}

class DeviceSimBadOptions : public ::testing::TestWithParam<BadArgs> {};

// A refusal is one line that names the fault and one that points at --help;
// the whole help would bury the fault.
TEST_P(DeviceSimBadOptions, ExitWith2AndOneLine) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    // Returns once the program has ended, with its exit code and both outputs.
    const auto result = DeviceSim::Run(GetParam().args);
    EXPECT_EQ(result.exitCode, 2);
    const std::size_t lineEnd = result.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << result.err;
    // Looks in the first line only, so the pointer to --help cannot supply the words by chance.
    EXPECT_NE(result.err.substr(0, lineEnd).find(GetParam().message), std::string::npos)
        << result.err;
    // Takes all that follows the first line feed, so a third line would fail as well.
    EXPECT_EQ(result.err.substr(lineEnd + 1),
              "Try 'zerant-devicesim --help' for more information.\n");
    EXPECT_EQ(result.out, "");
}

// Most cases give a valid device, so that the fault under test is the only one. In "-kxs" the k is
// accepted and the message names just "-x"; in "-kp" the p has nothing after it and is reported by
// its long name. DuplicateMac writes the same address with other separators and capitals, so the
// comparison must go by value. The numbers lie just past their limits: 65536 is one above the
// highest port, 256 and 0x100 are one above the largest byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSimBadOptions,
    ::testing::Values(
        BadArgs{"NoDevice", {}, "at least one --device"},
        BadArgs{"Unknown", {"--device", kDeviceA, "--bogus"}, "unknown option '--bogus'"},
        BadArgs{"UnknownInCluster", {"-kxs", "--device", kDeviceA}, "unknown option '-x'"},
        BadArgs{"Ambiguous", {"--device", kDeviceA, "--s"}, "ambiguous option '--s'"},
        BadArgs{"Positional", {"--device", kDeviceA, "extra"}, "unexpected argument 'extra'"},
        BadArgs{"AfterDoubleDash",
                {"--device", kDeviceA, "--", "--silent"},
                "unexpected argument '--silent'"},
        BadArgs{"ClusterValueMissing", {"--device", kDeviceA, "-kp"}, "--port needs a value"},
        BadArgs{"DeviceWithoutIp", {"--device", kMacA}, "--device needs MAC=IP"},
        BadArgs{"DeviceMissing", {"--device"}, "--device needs a value"},
        BadArgs{"MacFivePairs", {"--device", "00-40-96-0a-0b=127.0.0.7"}, "--device needs MAC=IP"},
        BadArgs{"MacMixedSeparators", {"--device", "00-40:96-0a-0b-0c=127.0.0.7"}, "MAC=IP"},
        BadArgs{"MacNotHex", {"--device", "00-40-96-0a-0b-0g=127.0.0.7"}, "MAC=IP"},
        BadArgs{"IpOutOfRange", {"--device", std::string(kMacA) + "=256.0.0.1"}, "MAC=IP"},
        BadArgs{"IpMulticast", {"--device", std::string(kMacA) + "=224.0.1.40"}, "MAC=IP"},
        BadArgs{"DeviceUnknownFlag", {"--device", kDeviceA + ",mute"}, "MAC=IP[,silent]"},
        BadArgs{"DeviceEmptyFlag", {"--device", kDeviceA + ",silent,"}, "MAC=IP[,silent]"},
        BadArgs{"DuplicateMac",
                {"--device", kDeviceA, "--device", "00:40:96:0A:0B:0C=127.0.0.8"},
                "given twice"},
        BadArgs{"PortZero", {"--device", kDeviceA, "--port", "0"}, "--port: '0'"},
        BadArgs{"PortTooBig", {"--device", kDeviceA, "--port", "65536"}, "--port: '65536'"},
        BadArgs{"PortMissing", {"--device", kDeviceA, "--port"}, "--port needs a value"},
        BadArgs{"PortSigned", {"--device", kDeviceA, "--port=+3000"}, "--port: '+3000'"},
        BadArgs{"StatusTooBig", {"--device", kDeviceA, "--ssid-status", "256"}, "--ssid-status"},
        BadArgs{"KindTooBig", {"--device", kDeviceA, "--reply-kind", "0x100"}, "--reply-kind"},
        BadArgs{"KindNotNumber", {"--device", kDeviceA, "--reply-kind", "0x"}, "--reply-kind"},
        BadArgs{"DelayNegative", {"--device", kDeviceA, "--delay-ms", "-1"}, "--delay-ms"},
        BadArgs{"FlagWithValue", {"--device", kDeviceA, "--silent=1"}, "--silent takes no value"},
        BadArgs{"LogEmpty", {"--device", kDeviceA, "--log="}, "--log needs a file name"},
        BadArgs{"ReplyFromNoAddress",
                {"--device", kDeviceA, "--ssid-reply-from", "127.0.0"},
                "--ssid-reply-from needs an IPv4 address"},
        BadArgs{"ReportIpThreeGroups",
                {"--device", kDeviceA, "--report-ip", "224.0.1"},
                "--report-ip needs an IPv4 address"},
        BadArgs{"ForeignWithoutIp",
                {"--device", kDeviceA, "--foreign-reply", kMacA},
                "--foreign-reply needs MAC=IP"},
        BadArgs{"InterfaceEmpty",
                {"--device", kDeviceA, "--interface="},
                "--interface needs an interface name"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Clustered short options, a value glued to its option, --name=value, an
// abbreviated long name and "--" all reach the emulator; the ready line
// shows the port they set.
TEST(DeviceSimProcess, ConventionalOptionForms) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    // The three forms ask for the same thing: one device and port 3001, which is not the default,
    // so the ready line proves that the option was taken. In "-kd" the last letter takes the next
    // argument as its value, while in "-p3001" the value is glued on. "--dev" and "--keep" are
    // long names cut short, which works as long as one option alone fits.
    const std::vector<std::vector<std::string>> forms = {
        {"-kd", kDeviceA, "-p3001", "--"},
        {"--dev=" + kDeviceA, "--port=3001", "--keep"},
        {"-d" + kDeviceA, "-kp", "3001"},
    };
    for (const auto& args : forms) {
        // Ends with each turn of the loop, as all three forms want the same port.
        DeviceSim sim(args);
        ASSERT_TRUE(sim.Started()) << sim.Failure() << " with " << args[0];
        EXPECT_EQ(sim.ReadyLine(), "ready port=3001 devices=1") << args[0];
    }
}

TEST(DeviceSimProcess, VersionIsOneLineOnStdout) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    const auto result = DeviceSim::Run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // Only the major number is fixed, so a new minor version needs no change here.
    EXPECT_TRUE(result.out.starts_with("zerant-devicesim 1.")) << result.out;
    // The first line feed must also be the last character. With an empty output both sides would
    // be the same huge value and agree; the check above is the one that fails then.
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << result.out;
}

// Help that was asked for goes to standard output with exit code 0, unlike a refusal, which goes
// to standard error with 2.
TEST(DeviceSimProcess, HelpDescribesTheDevicesOnStdout) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    const auto result = DeviceSim::Run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // Fragments only: the text around them can be reworded freely, but an option dropped from the
    // help is noticed.
    for (const char* text : {"usage: zerant-devicesim", "--device MAC=IP", "--keep-ip",
                             "--reply-kind", "SET IP", "sends no reply", "--ssid-reply-from",
                             "--report-ip", "--foreign-reply", "--foreign-delay-ms"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
}

TEST(DeviceSimProcess, UnknownInterfaceIsRefused) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    const auto result = DeviceSim::Run({"--device", kDeviceA, "--interface", "zz9"});
    EXPECT_EQ(result.exitCode, 2);
    // The whole of standard error: the option is well formed, so no line points at --help here.
    EXPECT_EQ(result.err, "zerant-devicesim: --interface zz9: no such interface\n");
    EXPECT_EQ(result.out, "");
}

TEST(DeviceSimProcess, UnwritableLogFails) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    const auto result = DeviceSim::Run({"--device", kDeviceA, "--log", "/nonexistent/dir/log"});
    // Here the code is 1 and not 2: the command line is right, but the file cannot be opened.
    EXPECT_EQ(result.exitCode, 1);
    // Only the path is looked for, which leaves the wording of the reason open.
    EXPECT_NE(result.err.find("/nonexistent/dir/log"), std::string::npos) << result.err;
}

// In a namespace of its own that has one more interface than lo, traffic could
// leave through it: the emulator must not start there.
// A namespace with an interface other than lo and veth links, or with a
// way out (a default route), could carry device traffic off the machine.
TEST(DeviceSimProcess, RefusesANamespaceThatIsNotPrivate) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    // Each setup is a shell command that runs inside the new namespace. A veth link alone is
    // allowed, so the second one adds a default route to be refused. Its order matters: the kernel
    // takes a route only through a link that is up, so the links come up first.
    const std::vector<std::pair<const char*, const char*>> setups = {
        {"bridge", "ip link add zsim0 type bridge"},
        {"veth link with a default route",
         "ip link add zsim0 type veth peer name zsim1 && ip link set zsim0 up && "
         "ip link set zsim1 up && ip addr add 10.9.0.1/24 dev zsim0 && "
         "ip route add default dev zsim0"},
    };
    for (const auto& [name, setup] : setups) {
        SCOPED_TRACE(name);
        // unshare makes a user and a network namespace in which the shell is root and may add
        // links. The argument after the script becomes its $0, here the emulator's path, and the
        // rest become "$@". The exec replaces the shell by the emulator, so the exit code seen
        // below is the emulator's own.
        const auto result =
            DeviceSim::RunCommand({"unshare", "--user", "--map-root-user", "--net", "sh", "-c",
                                   std::string(setup) + " || exit 77; exec \"$0\" \"$@\"",
                                   ZERANT_DEVICESIM_PATH, "--device", kDeviceA});
        // 77 comes from the script when its setup fails, which tells a machine that forbids such
        // links from an emulator that misbehaves. The skip leaves the whole test, later setups
        // included.
        if (result.exitCode == 77)
            GTEST_SKIP() << "cannot add an interface here: " << result.err;
        EXPECT_EQ(result.exitCode, 2);
        // Wrong options also end with 2, so the message is needed to show that the namespace was
        // the reason.
        EXPECT_NE(result.err.find("refusing to start"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

}  // namespace
