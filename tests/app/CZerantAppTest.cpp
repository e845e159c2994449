// Start-up of the application: socket layer, the two settings readings and
// the modal run of the main window, over the headless host and a file store
// in a temporary directory. The window is opened and closed with Esc; no
// action is pressed, so nothing is sent.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/CZerantApp.h"
#include "headless/HeadlessHost.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "system/AsyncSocket.h"
#include "system/posix/FileSettingsStore.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace fs = std::filesystem;

namespace {

// What one start-up showed and read.
struct Outcome {
    // Starts as the opposite of what the tests expect: InitInstance returns false after a socket
    // failure and also after a completed modal run.
    bool result = true;
    bool windowConstructed = false;
    // Both ports start at 0, outside the accepted range of 1 to 65535, so a start that never built
    // the window cannot pass for one that read a port.
    std::uint32_t appPort = 0;     // m_nUdpPort when the window was constructed
    std::uint32_t socketPort = 0;  // the endpoint's port
    // Neither 0 nor 1, the values that the cases expect, so an unread setting shows up as a
    // failure.
    std::int32_t socketDebug = -1;
    std::size_t boxesBeforeRun = 0;  // boxes shown while the window was built
    bool ranModal = false;
    WindowHandle window = kNoWindow;
    WindowHandle mainWndDuringRun = kNoWindow;
    WindowHandle mainWndAfter = kNoWindow;
    bool windowGoneAfter = false;
    std::vector<std::string> startNotes;   // what the start-up's reading refused
    std::vector<std::string> socketNotes;  // what the endpoint's reading refused
};

// Gives each test its own empty settings directory, store and headless host, so no file or
// recorded box carries over from one test to the next.
class StartupTest : public ::testing::Test {
protected:
    // The failure switch is static and outlives the fixture, so it is reset here even when an
    // assertion ends the test early; otherwise later starts would fail too.
    void TearDown() override { SocketLayer::FailStartsForTesting(false); }

    // The file is named after the application: "Tool" gives Tool.conf in the company folder under
    // the temporary root.
    fs::path ConfFile(const std::string& app) const {
        return m_root.Path() / CZerantApp::kCompany / (app + ".conf");
    }

    void WriteConf(const std::string& app, const std::string& text) {
        WriteFileBytes(ConfFile(app), text);
    }

    // An empty optional means that the file does not exist, which the tests tell apart from a file
    // without content.
    std::optional<std::string> ReadConf(const std::string& app) const {
        return ReadFileBytes(ConfFile(app));
    }

    // Runs the start-up of an executable named `title`; the window, once
    // running, is closed with Esc.
    Outcome Start(const std::string& title) {
        Outcome out;
        // The last part of the path is what matters: the application takes its name from it, and
        // with that its settings file and box caption.
        CZerantApp app(m_host, m_store, "/opt/zerant/bin/" + title);
        // Called once the window is built but before it runs. The values are copied here because
        // Start has no access to the dialog after InitInstance returns.
        app.onMainWindow = [&](CZerantDlg& dlg) {
            out.windowConstructed = true;
            out.appPort = app.m_nUdpPort;
            out.socketPort = dlg.m_socket.m_nPort;
            out.socketDebug = dlg.m_socket.m_nDebug;
            out.startNotes = app.m_settingsNotes;
            out.socketNotes = dlg.m_socket.m_settingsNotes;
            out.boxesBeforeRun = m_host.boxes.size();
        };
        // Pressing Esc inside the callback ends the modal run, so that InitInstance can return.
        // The callback refers to this call's locals, which is why each Start installs a new one
        // before InitInstance.
        m_host.onModal = [&](WindowHandle w) {
            out.ranModal = true;
            out.window = w;
            out.mainWndDuringRun = app.m_hMainWnd;
            m_host.PressEsc(w);
        };
        out.result = app.InitInstance();
        out.mainWndAfter = app.m_hMainWnd;
        // The first condition is needed because a start without any window would otherwise count
        // as one whose window has gone.
        out.windowGoneAfter = out.window != kNoWindow && m_host.Find(out.window) == nullptr;
        return out;
    }

    // Must be declared before m_store, whose initialiser uses its path. Members are destroyed in
    // reverse order, so the directory also outlives the store.
    TempDir m_root;
    FileSettingsStore m_store{m_root.Path().string()};
    HeadlessHost m_host;
};

TEST_F(StartupTest, SocketLayerFailureShowsOneBoxAndTouchesNothing) {
    // Two names show that the caption follows the executable and is not a fixed text.
    for (const std::string title : {"Zerant", "Tool"}) {
        SCOPED_TRACE(title);
        // The host is shared by both rounds, so the first round's box must go before the second
        // expects exactly one.
        m_host.boxes.clear();
        SocketLayer::FailStartsForTesting(true);
        const Outcome out = Start(title);

        EXPECT_FALSE(out.result);
        EXPECT_FALSE(out.windowConstructed);
        EXPECT_FALSE(out.ranModal);
        EXPECT_EQ(m_host.LastCreated(), kNoWindow);
        // An assertion and not an expectation, since the next step reads the first element.
        ASSERT_EQ(m_host.boxes.size(), 1u);
        const BoxRequest& box = m_host.boxes[0];
        EXPECT_EQ(box.text, "Windows sockets initialization failed.");
        EXPECT_EQ(box.caption, title);
        EXPECT_EQ(box.owner, kNoWindow);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_EQ(box.icon, BoxIcon::Warning);
        // Not even the company folder may appear, which proves that the socket layer is started
        // before the settings are opened.
        EXPECT_TRUE(fs::is_empty(m_root.Path())) << "the settings store was touched";
    }
}

// Opening the settings creates the file and its section heading, but the defaults are only used
// and never stored, so no line with an equals sign may appear.
TEST_F(StartupTest, FirstRunCreatesTheSectionAndUsesTheDefaults) {
    const Outcome out = Start("Zerant");

    EXPECT_FALSE(out.result);
    EXPECT_TRUE(m_host.boxes.empty());
    EXPECT_EQ(out.appPort, 2887u);
    EXPECT_EQ(out.socketPort, 2887u);
    EXPECT_EQ(out.socketDebug, 0);
    const std::optional<std::string> conf = ReadConf("Zerant");
    ASSERT_TRUE(conf.has_value());
    EXPECT_NE(conf->find("[1.01.013]"), std::string::npos) << *conf;
    EXPECT_EQ(conf->find('='), std::string::npos) << "a value was written: " << *conf;
}

// m_hMainWnd holds the window's handle only while the modal run lasts and is back at kNoWindow
// when InitInstance returns.
TEST_F(StartupTest, TheWindowIsTheMainWindowForItsRunOnly) {
    const Outcome out = Start("Zerant");

    ASSERT_TRUE(out.ranModal);
    EXPECT_NE(out.window, kNoWindow);
    EXPECT_EQ(out.mainWndDuringRun, out.window);
    EXPECT_EQ(out.mainWndAfter, kNoWindow);
    EXPECT_TRUE(out.windowGoneAfter);
}

// Settings present before the start, and what each reading gives.
struct SettingsCase {
    const char* name;
    const char* title;                         // executable name
    std::map<std::string, std::string> files;  // app key -> file content
    // Comes from the file named after the executable, so a renamed program reads its own, such as
    // Tool.conf.
    std::uint32_t appPort;                     // the start-up's reading
    // The endpoint reads the Zerant file whatever the executable is called. If that cannot be
    // opened, it keeps the start-up's port: Tool's 3100 stays 3100. If it opens, it decides alone:
    // with 3000 there the result is 3000, and with no port there it is the default 2887, even
    // though Tool has 3100.
    std::uint32_t socketPort;                  // the endpoint's, which is used
    // Read only by the endpoint, so Debug=1 in Tool.conf has no effect and the expected value is
    // 0.
    std::int32_t debug;
    bool errorBox;  // the endpoint could not open its path
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class StartupSettingsTest : public StartupTest,
                            public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(StartupSettingsTest, ReadingsAndWinner) {
    const SettingsCase& c = GetParam();
    // The files must be in place before Start, because both readings happen while the application
    // and its window are being set up.
    for (const auto& [app, text] : c.files)
        WriteConf(app, text);

    const Outcome out = Start(c.title);

    ASSERT_TRUE(out.windowConstructed);
    EXPECT_EQ(out.appPort, c.appPort);
    EXPECT_EQ(out.socketPort, c.socketPort);
    EXPECT_EQ(out.socketDebug, c.debug);
    // Equal counts mean that every box, if there is one, came up before the modal run began.
    EXPECT_EQ(out.boxesBeforeRun, m_host.boxes.size()) << "a box appeared during the run";
    if (c.errorBox) {
        ASSERT_EQ(m_host.boxes.size(), 1u);
        const BoxRequest& box = m_host.boxes[0];
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.owner, kNoWindow);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_EQ(box.icon, BoxIcon::Information);
        // The expected text is the store's own wording for a missing file, so the test does not
        // depend on how the system phrases it.
        EXPECT_EQ(box.text, m_store.ErrorText(ENOENT));
    } else {
        EXPECT_TRUE(m_host.boxes.empty());
    }

    // The start-up's path exists afterwards; files that had the section keep
    // every byte, and no other application's file is created.
    const std::optional<std::string> own = ReadConf(c.title);
    // Holds for every case, including those that supply no file for this title, because the
    // start-up creates what is missing.
    ASSERT_TRUE(own.has_value());
    EXPECT_NE(own->find("[1.01.013]"), std::string::npos);
    for (const auto& [app, text] : c.files) {
        // A file that has vanished turns into an empty text, which fails either comparison below
        // since no case supplies empty content.
        const std::string now = ReadConf(app).value_or("");
        // A file without the section gains it at the end, so the old content must survive as a
        // prefix. In SectionAddedToAnExistingFile the port 4000 belongs to another section and is
        // ignored, which leaves 2887.
        if (text.find("[1.01.013]") != std::string::npos)
            EXPECT_EQ(now, text) << app;
        else
            EXPECT_TRUE(now.starts_with(text)) << app << " lost bytes: " << now;
    }
    // The endpoint's failed opening must not create the fixed file as a side effect.
    if (std::string(c.title) != "Zerant" && !c.files.contains("Zerant")) {
        EXPECT_FALSE(ReadConf("Zerant").has_value());
    }
}

// Hexadecimal is accepted: 0xBB8 is 11 * 256 + 11 * 16 + 8 = 3000. A quoted number counts as text
// and is unreadable. 70000, 65536 and 0 lie outside 1 to 65535 and give the default instead of
// wrapping round, and a refused port does not stop Debug from being read. A byte order mark and
// the letter case of names make no difference. The case names become test names, so they must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupSettingsTest,
    ::testing::Values(SettingsCase{"PortSetForZerant",
                                   "Zerant",
                                   {{"Zerant", "[1.01.013]\nUDP_PORT=3000\n"}},
                                   3000,
                                   3000,
                                   0,
                                   false},
                      SettingsCase{"PortAndDebugInHex",
                                   "Zerant",
                                   {{"Zerant", "[1.01.013]\nUDP_PORT=0xBB8\nDebug=0x1\n"}},
                                   3000,
                                   3000,
                                   1,
                                   false},
                      SettingsCase{"PortStoredAsStringIsUnreadable",
                                   "Zerant",
                                   {{"Zerant", "[1.01.013]\nUDP_PORT=\"3000\"\nDebug=yes\n"}},
                                   2887,
                                   2887,
                                   0,
                                   false},
                      SettingsCase{"SectionAddedToAnExistingFile",
                                   "Zerant",
                                   {{"Zerant", "; kept\n[other]\nUDP_PORT=4000\n"}},
                                   2887,
                                   2887,
                                   0,
                                   false},
                      SettingsCase{"RenamedFirstRun", "Tool", {}, 2887, 2887, 0, true},
                      SettingsCase{"RenamedKeepsItsOwnPort",
                                   "Tool",
                                   {{"Tool", "[1.01.013]\nUDP_PORT=3100\nDebug=1\n"}},
                                   3100,
                                   3100,
                                   0,
                                   true},
                      SettingsCase{"RenamedFixedPathWins",
                                   "Tool",
                                   {{"Tool", "[1.01.013]\nUDP_PORT=3100\n"},
                                    {"Zerant", "[1.01.013]\nUDP_PORT=3000\nDebug=1\n"}},
                                   3100,
                                   3000,
                                   1,
                                   false},
                      SettingsCase{"PortAbove16BitsIsRefused",
                                   "Zerant",
                                   {{"Zerant", "[1.01.013]\nUDP_PORT=70000\nDebug=1\n"}},
                                   2887,
                                   2887,
                                   1,
                                   false},
                      SettingsCase{"PortZeroIsRefused",
                                   "Zerant",
                                   {{"Zerant", "[1.01.013]\nUDP_PORT=0\n"}},
                                   2887,
                                   2887,
                                   0,
                                   false},
                      SettingsCase{"RenamedRefusesItsOwnPort",
                                   "Tool",
                                   {{"Tool", "[1.01.013]\nUDP_PORT=65536\n"}},
                                   2887,
                                   2887,
                                   0,
                                   true},
                      SettingsCase{"ByteOrderMark",
                                   "Zerant",
                                   {{"Zerant", "\xEF\xBB\xBF[1.01.013]\nUDP_PORT=3999\nDebug=1\n"}},
                                   3999,
                                   3999,
                                   1,
                                   false},
                      SettingsCase{"NamesInOtherLetterCase",
                                   "Zerant",
                                   {{"Zerant", "[1.01.013]\nudp_port=3000\nDEBUG=1\n"}},
                                   3000,
                                   3000,
                                   1,
                                   false},
                      SettingsCase{
                          "RenamedFixedPathWithoutPortGivesDefault",
                          "Tool",
                          {{"Tool", "[1.01.013]\nUDP_PORT=3100\n"}, {"Zerant", "[1.01.013]\n"}},
                          3100,
                          2887,
                          0,
                          false}),
    [](const ::testing::TestParamInfo<SettingsCase>& param) { return param.param.name; });

// A refused value shows no box; each reading keeps a note of it for
// zerant-cli --debug, naming the file and line.
TEST_F(StartupTest, RefusedValuesAreNotedWithoutABox) {
    // 65537 would become 1, a valid port, if it were cut to 16 bits, so the range has to be
    // checked on the full number.
    WriteConf("Zerant", "[1.01.013]\nUDP_PORT=65537\nDebug=on\n");
    const Outcome out = Start("Zerant");

    EXPECT_TRUE(m_host.boxes.empty());
    EXPECT_EQ(out.socketPort, 2887u);
    EXPECT_EQ(out.socketDebug, 0);
    const std::string file = ConfFile("Zerant").string();
    const std::string port =
        file + " line 2: UDP_PORT=65537 is refused, not a port from 1 to 65535; the port is 2887";
    // The start-up reads only the port and so has one note. The endpoint reads the same file, as
    // the title is Zerant, and repeats the port's note before adding the one on Debug. Lines count
    // from 1 with the section heading first, and the vectors are compared whole, so order and
    // wording both matter.
    EXPECT_EQ(out.startNotes, std::vector<std::string>{port});
    EXPECT_EQ(out.socketNotes,
              (std::vector<std::string>{
                  port, file + " line 3: Debug=on is refused, not a 32-bit number; Debug is 0"}));
}

}  // namespace
