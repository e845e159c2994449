// The whole program against emulated devices, in real time: start-up reads
// the port from a settings file, the main window runs modally over the
// headless host, and the emulator's log shows what went over the wire.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/CZerantApp.h"
#include "headless/HeadlessHost.h"
#include "support/BoxTexts.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace {

// Differs from the 2887 that SET SSID goes to, so the log shows which requests follow the port
// from the settings file and which do not.
constexpr unsigned kPort = 3000;
const std::string kPortText = std::to_string(kPort);
const char* const kMac = "00-40-96-0a-0b-0c";
// The twelve bytes that follow length word, kind and opcode in the requests checked here: the MAC
// address and six zeros.
const char* const kHeader = "00 40 96 0A 0B 0C 00 00 00 00 00 00";

// One line of the emulator's log: from=ADDR:PORT to=ADDR:PORT ttl=N len=N data=HH ...
struct LoggedDatagram {
    std::string from;
    std::string to;
    std::string ttl;
    std::string len;
    std::string data;
};

LoggedDatagram ParseLogLine(const std::string& line) {
    std::map<std::string, std::string> fields;
    const std::size_t dataAt = line.find("data=");
    std::istringstream head(line.substr(0, dataAt));
    std::string token;
    while (head >> token) {
        const std::size_t eq = token.find('=');
        if (eq != std::string::npos)
            fields[token.substr(0, eq)] = token.substr(eq + 1);
    }
    LoggedDatagram d{fields["from"], fields["to"], fields["ttl"], fields["len"], ""};
    if (dataAt != std::string::npos)
        d.data = line.substr(dataAt + 5);
    // Drops spaces and newlines at the end, so tests can compare the bytes as an exact string.
    while (!d.data.empty() && (d.data.back() == ' ' || d.data.back() == '\n'))
        d.data.pop_back();
    return d;
}

// A test starts its DeviceSim, drives the window in a script passed to RunProgram, and checks the
// boxes and the emulator's log afterwards. The host belongs to the fixture, so its record of boxes
// outlives the program run.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ZERANT_REQUIRE_PRIVATE_NETWORK();
        const std::filesystem::path company = m_root.Path() / "Velmora Systems";
        std::filesystem::create_directories(company);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the program reads it.
        std::ofstream(company / "Zerant.conf") << "[1.01.013]\nUDP_PORT=" << kPort << "\n";
        host.realTime = true;
        // Reads answer when the box opens, not now, so a test can still change it after SetUp.
        // Boxes of other kinds get OK.
        host.onBox = [this](const BoxRequest& box) {
            return box.buttons == BoxButtons::YesNo ? answer : IDOK;
        };
    }

    // Starts the program; script drives its main window and ends the run.
    void RunProgram(const std::function<void(CZerantDlg&, WindowHandle)>& script) {
        FileSettingsStore store(m_root.Path().string());
        CZerantApp app(host, store, "/opt/zerant/Zerant");
        CZerantDlg* window = nullptr;
        // Both hooks must be in place before InitInstance, since the window is created and the
        // script runs inside that call. This one notes the main window so that onModal can
        // recognise it.
        app.onMainWindow = [&](CZerantDlg& dlg) { window = &dlg; };
        // Another modal window, or one opened before the main window is known, is left alone.
        host.onModal = [&](WindowHandle h) {
            if (!window || h != window->Handle())
                return;
            script(*window, h);
            // Ends the run if the script has left the window open. That includes a script cut
            // short by a failed ASSERT, which returns from the script alone and not from the test.
            if (!host.Find(h)->ended)
                host.Click(h, IDC_EXIT);
        };
        EXPECT_FALSE(app.InitInstance());
        ASSERT_NE(window, nullptr);
    }

    // Runs the loop until the action button is enabled again or a box shows.
    bool AwaitOutcome(CZerantDlg& dlg, std::size_t boxesBefore, int timeoutMs = 6000) {
        return host.RunUntil(
            [&] { return dlg.IsItemEnabled(IDC_ACTION) || host.boxes.size() > boxesBefore; },
            timeoutMs);
    }

    // Returns right after the click, while the exchange may still be running; AwaitOutcome waits
    // for its end. In lookup mode ip and ssid are not used, so callers pass empty strings.
    void TypeAndAct(WindowHandle h, bool getMode, const std::string& ip, const std::string& ssid) {
        host.Click(h, getMode ? IDC_GET_IP_MODE : IDC_SET_PARAMS_MODE);
        host.Type(h, IDC_MAC_ID, kMac);
        if (!getMode) {
            host.Type(h, IDC_IP_ADDRESS, ip);
            host.Type(h, IDC_SSID, ssid);
        }
        host.Click(h, IDC_ACTION);
    }

    std::vector<std::string> BoxTexts() const { return BoxTextsOf(host); }

    HeadlessHost host;
    int answer = IDYES;

private:
    TempDir m_root;
};

TEST_F(EndToEnd, LookupShowsTheDevicesAddress) {
    // The device with the other MAC address is listed first, so an answer that ignored the MAC
    // address would show 127.0.0.8.
    DeviceSim sim({"--port", kPortText, "--device", "00-40-96-0a-0b-0d=127.0.0.8", "--device",
                   std::string(kMac) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    unsigned localPort = 0;
    RunProgram([&](CZerantDlg& dlg, WindowHandle h) {
        host.Click(h, IDC_GET_IP_MODE);
        // Six digits are enough: the field is completed to 00-40-96-0A-0B-0C, and the log below
        // shows the completed address on the wire.
        host.Type(h, IDC_MAC_ID, "0A0B0C");
        host.Click(h, IDC_ACTION);
        // Taken inside the script because the program object is local to RunProgram and gone when
        // the log is checked.
        localPort = dlg.m_socket.LocalPort();
        ASSERT_TRUE(AwaitOutcome(dlg, 0));
        EXPECT_EQ(host.GetText(h, IDC_MAC_ID), "00-40-96-0A-0B-0C");
        EXPECT_EQ(host.GetText(h, IDC_IP_ADDRESS), "127.0.0.7");
    });
    // A successful lookup shows its result in the fields alone, without a box.
    EXPECT_TRUE(host.boxes.empty()) << ::testing::PrintToString(BoxTexts());

    const std::vector<std::string> lines = sim.WaitForLogLines(1);
    ASSERT_EQ(lines.size(), 1u);
    const LoggedDatagram lookup = ParseLogLine(lines[0]);
    EXPECT_EQ(lookup.from, "127.0.0.1:" + std::to_string(localPort));
    EXPECT_EQ(lookup.to, "224.0.1.40:" + kPortText);
    EXPECT_EQ(lookup.ttl, "255");
    EXPECT_EQ(lookup.len, "17");
    EXPECT_EQ(lookup.data, "00 11 40 01 00 40 96 0A 0B 0C 00 00 00 00 00 00 01");
}

TEST_F(EndToEnd, SilentDeviceTimesOutAfterAboutTwoSeconds) {
    DeviceSim sim({"--port", kPortText, "--silent", "--device", std::string(kMac) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    RunProgram([&](CZerantDlg& dlg, WindowHandle h) {
        TypeAndAct(h, true, "", "");
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(AwaitOutcome(dlg, 0));
        const auto elapsed = std::chrono::steady_clock::now() - sent;
        // The lower bound rules out giving up early; the upper one leaves a second for a slow
        // machine.
        EXPECT_GE(elapsed, std::chrono::milliseconds(2000));
        EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
    });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Device does not answer"});
}

// Each status byte of the SET SSID reply gives its own verdict.
struct VerdictCase {
    const char* status;
    const char* verdict;
};

void PrintTo(const VerdictCase& c, std::ostream* os) {
    *os << "status " << c.status;
}

// EndToEnd is a plain fixture without parameters, so the parameter comes in through
// WithParamInterface. KeptAddress does the same.
class SsidVerdict : public EndToEnd, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(SsidVerdict, SetExchangeOnTheWire) {
    DeviceSim sim({"--port", kPortText, "--ssid-status", GetParam().status, "--device",
                   std::string(kMac) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    RunProgram([&](CZerantDlg& dlg, WindowHandle h) {
        TypeAndAct(h, false, "127.0.0.9", "home");
        ASSERT_TRUE(AwaitOutcome(dlg, 0));
        // The device takes the new address here, so no question comes up and the verdict is the
        // sole box.
        EXPECT_EQ(host.GetText(h, IDC_IP_ADDRESS), "127.0.0.9");
        // Checked on its own, since AwaitOutcome may have returned for the verdict box alone.
        EXPECT_TRUE(dlg.IsItemEnabled(IDC_ACTION));
    });
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{GetParam().verdict});

    const std::vector<std::string> lines = sim.WaitForLogLines(3);
    ASSERT_EQ(lines.size(), 3u);
    const LoggedDatagram setIp = ParseLogLine(lines[0]);
    const LoggedDatagram readback = ParseLogLine(lines[1]);
    const LoggedDatagram setSsid = ParseLogLine(lines[2]);
    // SET IP and the lookup back to back by multicast, both from one socket.
    EXPECT_EQ(setIp.to, "224.0.1.40:" + kPortText);
    EXPECT_EQ(setIp.ttl, "255");
    EXPECT_EQ(setIp.data, "00 14 42 06 " + std::string(kHeader) + " 7F 00 00 09");
    EXPECT_EQ(readback.to, "224.0.1.40:" + kPortText);
    EXPECT_EQ(readback.ttl, "255");
    EXPECT_EQ(readback.data, "00 11 40 01 " + std::string(kHeader) + " 01");
    // SET SSID by unicast to the reported address on 2887, whatever the port.
    EXPECT_EQ(setSsid.to, "127.0.0.9:2887");
    // The 16-byte header, 4 bytes of element head and the 4 bytes of "home" make 24.
    EXPECT_EQ(setSsid.len, "24");
    EXPECT_EQ(setSsid.data, "00 18 42 05 " + std::string(kHeader) + " B4 00 04 00 68 6F 6D 65");
    // Equal from fields mean the same address and port: the three requests share one socket, where
    // the replies also come in.
    EXPECT_EQ(setIp.from, readback.from);
    EXPECT_EQ(setIp.from, setSsid.from);
}

// clang-format off
const VerdictCase kVerdicts[] = {
    {"0", "SSID was successfully set"},
    {"1", "SSID update failed: Invalid configuration"},
    {"2", "SSID update failed: Already configured"},
    {"200", "Invalid response from device"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Device, SsidVerdict, ::testing::ValuesIn(kVerdicts),
                         [](const ::testing::TestParamInfo<VerdictCase>& row) {
                             return std::string("Status") + row.param.status;
                         });

// A device that keeps its address raises the question; the answer decides.
class KeptAddress : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(KeptAddress, QuestionAnswered) {
    // Has to be set before the run, as the host's box handler reads it when the question appears.
    answer = GetParam();
    DeviceSim sim({"--port", kPortText, "--keep-ip", "--device", std::string(kMac) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    RunProgram([&](CZerantDlg& dlg, WindowHandle h) {
        TypeAndAct(h, false, "127.0.0.9", "home");
        // Returns once the question has been shown, which is the first box. On Yes a second wait
        // is needed for the verdict.
        ASSERT_TRUE(AwaitOutcome(dlg, 0));
        if (answer == IDYES) {
            // The answer is in; the SSID step still runs.
            ASSERT_TRUE(AwaitOutcome(dlg, 1));
            // After Yes the field shows the address that the device reported; after No it keeps
            // what was typed.
            EXPECT_EQ(host.GetText(h, IDC_IP_ADDRESS), "127.0.0.7");
        } else {
            EXPECT_EQ(host.GetText(h, IDC_IP_ADDRESS), "127.0.0.9");
            // Nothing more is sent: give a stray request the time to arrive.
            host.RunUntil([] { return false; }, 300);
        }
        EXPECT_TRUE(dlg.IsItemEnabled(IDC_ACTION));
    });

    ASSERT_GE(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "Device has a different IP assigned: 127.0.0.7 \nDo you wish to continue?");
    EXPECT_EQ(host.boxes[0].caption, "Configuration Error");
    EXPECT_EQ(host.boxes[0].buttons, BoxButtons::YesNo);
    // SET IP and the readback lookup are sent in both cases; SET SSID follows as the third request
    // on Yes alone.
    const std::vector<std::string> lines = sim.WaitForLogLines(answer == IDYES ? 3 : 2);
    if (answer == IDYES) {
        EXPECT_EQ(BoxTexts().back(), "SSID was successfully set");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(ParseLogLine(lines[2]).to, "127.0.0.7:2887");
    } else {
        EXPECT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(lines.size(), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Device, KeptAddress, ::testing::Values(IDYES, IDNO),
                         [](const ::testing::TestParamInfo<int>& row) {
                             return std::string(row.param == IDYES ? "Yes" : "No");
                         });

// While the question box is open the window goes on reading datagrams: another
// device's reply read then must not redirect the SSID, and a readback that
// reports a group address sends no SSID at all.
TEST_F(EndToEnd, ForeignReplyReadDuringTheQuestionDoesNotRedirectTheSsid) {
    // The foreign reply is delayed by 100 ms so that the device's own readback is handled first
    // and opens the question.
    DeviceSim sim({"--port", kPortText, "--keep-ip", "--foreign-reply",
                   "00-40-96-0a-0b-0d=127.0.0.66", "--foreign-delay-ms", "100", "--device",
                   std::string(kMac) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    bool foreignRead = false;
    RunProgram([&](CZerantDlg& dlg, WindowHandle h) {
        host.onBox = [&](const BoxRequest& box) {
            if (box.buttons != BoxButtons::YesNo)
                return IDOK;
            // The box is open: let the other device's reply come in.
            foreignRead = host.RunUntil(
                [&] { return dlg.m_packet.m_pReply[CDevicePacket::kReplyIpOffset + 3] == 66; },
                2000);
            return IDYES;
        };
        TypeAndAct(h, false, "127.0.0.9", "home");
        ASSERT_TRUE(AwaitOutcome(dlg, 0));
        ASSERT_TRUE(AwaitOutcome(dlg, 1));
        EXPECT_EQ(host.GetText(h, IDC_IP_ADDRESS), "127.0.0.7");
    });
    // Without this check the test would also pass when the foreign reply came too late to matter.
    EXPECT_TRUE(foreignRead) << "the other device's reply did not come while the box was open";
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{
                  "Device has a different IP assigned: 127.0.0.7 \nDo you wish to continue?",
                  "SSID was successfully set"}));
    const std::vector<std::string> lines = sim.WaitForLogLines(3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(ParseLogLine(lines[2]).to, "127.0.0.7:2887");
}

TEST_F(EndToEnd, GroupAddressInTheReadbackSendsNoSsid) {
    DeviceSim sim({"--port", kPortText, "--report-ip", "224.0.1.40", "--device",
                   std::string(kMac) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    RunProgram([&](CZerantDlg& dlg, WindowHandle h) {
        // The typed address is the one the device really holds, so the reported group address is
        // the sole cause of the error. It differs from the typed one as well, yet the outcome is
        // an error box and not the question.
        TypeAndAct(h, false, "127.0.0.7", "home");
        ASSERT_TRUE(AwaitOutcome(dlg, 0));
        EXPECT_EQ(host.GetText(h, IDC_IP_ADDRESS), "127.0.0.7");
        EXPECT_TRUE(dlg.IsItemEnabled(IDC_ACTION));
        // The exchange has to be fully over, not just announced as failed: the state is back to
        // idle and the button is enabled.
        EXPECT_EQ(dlg.m_nState, CZerantDlg::kIdle);
    });
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Invalid response from device");
    EXPECT_EQ(host.boxes[0].caption, "Zerant");
    // Asks for a third line so that a stray SET SSID has 300 ms to show up; the two lines are SET
    // IP and the lookup.
    EXPECT_EQ(sim.WaitForLogLines(3, std::chrono::milliseconds(300)).size(), 2u);
}

}  // namespace
