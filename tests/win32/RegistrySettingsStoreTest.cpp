// The registry store and the start-up's and endpoint's readings over it,
// under Wine, below a key of each test's own in HKEY_CURRENT_USER: ctest runs
// the tests side by side in one Wine prefix, so a shared key would be deleted
// by one test's set-up while another reads it.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/CZerantApp.h"
#include "headless/HeadlessHost.h"
#include "net/EndpointSettings.h"
#include "system/win32/RegistrySettingsStore.h"
#include "ui/CZerantDlg.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

namespace {

// Runs RegistrySettingsStore over real registry keys: a test writes values with the Win32 calls
// and reads them back through the store, so the two sides share no code. The fixture makes the
// root key, holds a store built on it and deletes the tree at the end. Tables of cases drive the
// tests of numbers, texts, locations and endpoint readings, and the last tests run the whole
// CZerantApp start-up on a headless host over the same store. The root ends in the running test's
// name, so it can be asked for only while a test is current, as it is when the fixture is
// constructed.
std::string TestRoot() {
    return std::string("Software\\ZerantRegistryTest\\") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what a run that never reached TearDown left behind, which would upset the tests
        // that expect missing keys. The result is not looked at, since the tree is normally
        // absent.
        RegDeleteTreeA(HKEY_CURRENT_USER, m_root.c_str());
        HKEY root = nullptr;
        // Only the root is made here. The company, program and version keys below it stay absent
        // until Put or CreateSection makes them.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, m_root.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &root, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(root);
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, m_root.c_str()); }

    // The path at which a section is expected: root, company, program, version. It has to agree
    // with the three names the tests pass to OpenSection, or Put would write where the store does
    // not look.
    std::string Full(const std::string& app) const {
        return m_root + "\\Velmora Systems\\" + app + "\\1.01.013";
    }
    static bool Exists(const std::string& path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // Gives 0 for a key that cannot be opened as well as for one without values, so a test that
    // expects 0 also has to check Exists.
    static DWORD ValueCount(const std::string& path) {
        HKEY key = nullptr;
        DWORD values = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                             nullptr, nullptr, nullptr, nullptr);
            RegCloseKey(key);
        }
        return values;
    }
    // Writes the data under the given type whether or not the two fit, and creates the missing
    // keys on the way. For the string types the ANSI call stores UTF-16, so five bytes given here
    // take ten in the registry. A failed ASSERT leaves only this function: the test is marked as
    // failed but goes on.
    void Put(const std::string& app, const char* name, DWORD type,
             const std::vector<unsigned char>& data) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Full(app).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
        RegCloseKey(key);
    }

    // Members are initialised in the order of their declaration, so the root has to stay above the
    // store that is built from it.
    const std::string m_root = TestRoot();
    RegistrySettingsStore store{m_root};
};

// A read of nullopt means refused. Four bytes are taken as a little-endian number: B8 0B 00 00 is
// 0x0BB8, or 3000, and the text "300" with its zero, 33 30 30 00, is 0x00303033. Two bytes would
// fit the buffer but are refused as well.
struct ValueCase {
    const char* name;
    DWORD type;
    std::vector<unsigned char> data;
    std::optional<std::uint32_t> read;
};

// The query has room for four bytes and looks at no type.
const ValueCase kValueCases[] = {
    {"dword 3000", REG_DWORD, {0xB8, 0x0B, 0, 0}, 3000u},
    {"dword above 65535", REG_DWORD, {0x01, 0x00, 0x01, 0x00}, 0x10001u},
    {"string 3000, five bytes with its zero", REG_SZ, {'3', '0', '0', '0', 0}, std::nullopt},
    {"string 300, four bytes with its zero", REG_SZ, {'3', '0', '0', 0}, 0x00303033u},
    {"binary of four bytes", REG_BINARY, {0xB8, 0x0B, 0, 0}, 3000u},
    {"binary of five bytes", REG_BINARY, {0xB8, 0x0B, 0, 0, 0}, std::nullopt},
    {"binary of two bytes", REG_BINARY, {0xB8, 0x0B}, std::nullopt},
};

TEST_F(RegistryTest, ValuesReadThroughAFourByteBuffer) {
    for (const ValueCase& c : kValueCases) {
        Put("Zerant", "UDP_PORT", c.type, c.data);
        const SettingsOpen open = store.OpenSection({"Velmora Systems", "Zerant", "1.01.013"});
        ASSERT_TRUE(open.key) << c.name;
        EXPECT_EQ(open.key->QueryDword("UDP_PORT"), c.read) << c.name;
        // Debug is not written in this test: an absent value gives the same nullopt as a refused
        // one, and it takes Locate to tell them apart.
        EXPECT_EQ(open.key->QueryDword("Debug"), std::nullopt) << c.name;
    }
}

// A refused text reads as nullopt, which is not the same as an empty one: a lone zero byte reads
// as "". The limit leaves out the final zero, so 1024 letters are read and 1025 are not.
struct TextCase {
    const char* name;
    DWORD type;
    std::vector<unsigned char> data;
    std::optional<std::string> read;
};

// Texts are REG_SZ only; an expandable text is refused, not expanded.
const TextCase kTextCases[] = {
    {"string with its zero", REG_SZ, {'1', '0', '.', '0', '.', '0', '.', '5', 0}, "10.0.0.5"},
    {"string without its zero", REG_SZ, {'e', 't', 'h', '1'}, "eth1"},
    {"empty string", REG_SZ, {0}, ""},
    {"string cut at an inner zero", REG_SZ, {'a', 0, 'b', 0}, "a"},
    {"expandable string", REG_EXPAND_SZ, {'%', 'X', '%', 0}, std::nullopt},
    {"dword", REG_DWORD, {0xB8, 0x0B, 0, 0}, std::nullopt},
    {"binary", REG_BINARY, {'a', 'b', 0}, std::nullopt},
    {"string longer than the buffer", REG_SZ, std::vector<unsigned char>(2000, 'x'), std::nullopt},
    {"string of the most bytes", REG_SZ, std::vector<unsigned char>(1024, 'x'),
     std::string(1024, 'x')},
    {"string one byte longer", REG_SZ, std::vector<unsigned char>(1025, 'x'), std::nullopt},
};

TEST_F(RegistryTest, TextValuesAreStringsOnly) {
    for (const TextCase& c : kTextCases) {
        Put("Zerant", "Interface", c.type, c.data);
        const SettingsOpen open = store.OpenSection({"Velmora Systems", "Zerant", "1.01.013"});
        ASSERT_TRUE(open.key) << c.name;
        EXPECT_EQ(open.key->QueryString("Interface"), c.read) << c.name;
        EXPECT_EQ(open.key->QueryString("Missing"), std::nullopt) << c.name;
    }
}

// A text written in Unicode reads as UTF-8 whatever the code page, and the
// limit counts those bytes: 600 letters of two bytes each are too long.
TEST_F(RegistryTest, TextValuesReadAsUtf8) {
    // The wide call stores the text without passing it through the code page. Its size is in bytes
    // and counts the final zero, hence the one added before the multiplication.
    const auto putWide = [&](const std::wstring& text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Full("Zerant").c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Interface", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    };
    putWide(L"Ethernet \u00fc 2 \u0414\u043e\u043c");
    SettingsOpen open = store.OpenSection({"Velmora Systems", "Zerant", "1.01.013"});
    ASSERT_TRUE(open.key);
    EXPECT_EQ(open.key->QueryString("Interface"), "Ethernet \xC3\xBC 2 \xD0\x94\xD0\xBE\xD0\xBC");
    putWide(std::wstring(600, L'\u00fc'));
    // The key opened before the second write is asked again and sees the new text, so a value is
    // fetched at the query and not kept from OpenSection. Locate still finds the value that the
    // query refuses.
    EXPECT_EQ(open.key->QueryString("Interface"), std::nullopt);
    EXPECT_NE(open.key->Locate("Interface"), "");
}

// Every value is located by its key, name and type, so that a refusal says
// which value to mend; a missing value is nowhere.
TEST_F(RegistryTest, LocateNamesKeyNameAndType) {
    // Only a REG_DWORD is shown by its number: 70 11 01 00 is 0x00011170, or 70000. The other
    // types show their stored size, which for strings is that of the UTF-16 text: "3000" and its
    // zero are 5 * 2 = 10 bytes.
    const std::string key = "HKEY_CURRENT_USER\\" + Full("Zerant") + " value UDP_PORT: ";
    const struct {
        DWORD type;
        std::vector<unsigned char> data;
        std::string where;
    } cases[] = {
        {REG_DWORD, {0x70, 0x11, 0x01, 0}, key + "REG_DWORD 70000"},
        {REG_SZ, {'3', '0', '0', '0', 0}, key + "REG_SZ of 10 bytes"},
        {REG_QWORD, {0xB8, 0x0B, 0, 0, 0, 0, 0, 0}, key + "REG_QWORD of 8 bytes"},
        {REG_EXPAND_SZ, {'%', 0}, key + "REG_EXPAND_SZ of 4 bytes"},
        {REG_BINARY, {1}, key + "REG_BINARY of 1 byte"},
    };
    for (const auto& c : cases) {
        Put("Zerant", "UDP_PORT", c.type, c.data);
        const SettingsOpen open = store.OpenSection({"Velmora Systems", "Zerant", "1.01.013"});
        ASSERT_TRUE(open.key);
        EXPECT_EQ(open.key->Locate("UDP_PORT"), c.where);
        EXPECT_EQ(open.key->Locate("Debug"), "");
    }
}

// The endpoint's reading over the registry: each value that is there and
// cannot be used is named in a note; an Interface that cannot be read is
// refused, so that nothing leaves by an interface the user did not name.
TEST_F(RegistryTest, EndpointReadingNamesEveryRefusedValue) {
    const std::string key = "HKEY_CURRENT_USER\\" + Full("Zerant") + " value ";
    // Begins with a usable address and goes on in spaces to 1509 characters; with the zero that is
    // 1510, or 3020 bytes as stored. It has to be refused whole, not cut down to the address.
    std::vector<unsigned char> spaced = {'1', '2', '7', '.', '0', '.', '0', '.', '9'};
    spaced.resize(1509, ' ');
    spaced.push_back(0);
    const struct {
        const char* name;
        DWORD type;
        std::vector<unsigned char> data;
        std::uint32_t port;
        std::string note;  // the start of the one note
        bool interfaceRefused;
    } cases[] = {
        {"UDP_PORT",
         REG_SZ,
         {'3', '0', '0', '0', 0},
         2887,
         key + "UDP_PORT: REG_SZ of 10 bytes is refused, not a 32-bit number",
         false},
        {"UDP_PORT",
         REG_QWORD,
         {0xB8, 0x0B, 0, 0, 0, 0, 0, 0},
         2887,
         key + "UDP_PORT: REG_QWORD of 8 bytes is refused, not a 32-bit number",
         false},
        {"UDP_PORT",
         REG_DWORD,
         {0x70, 0x11, 0x01, 0},
         2887,
         key + "UDP_PORT: REG_DWORD 70000 is refused, not a port from 1 to 65535",
         false},
        {"Debug", REG_SZ, {'1', 0}, 2887, key + "Debug: REG_SZ of 4 bytes is refused", false},
        {"Interface",
         REG_EXPAND_SZ,
         {'1', '2', '7', '.', '0', '.', '0', '.', '9', 0},
         2887,
         key + "Interface: REG_EXPAND_SZ of 20 bytes is refused, not a text of at most 1024 bytes",
         true},
        {"Interface", REG_SZ, spaced, 2887,
         key + "Interface: REG_SZ of 3020 bytes is refused, not a text of at most 1024 bytes",
         true},
    };
    for (const auto& c : cases) {
        // Without this the refused value of the case before would still be there and add a second
        // note, while each case expects exactly one.
        RegDeleteTreeA(HKEY_CURRENT_USER, (m_root + "\\Velmora Systems").c_str());
        Put("Zerant", c.name, c.type, c.data);
        const EndpointSettings read = ReadEndpointSettings(store, 1234);
        ASSERT_TRUE(read.opened) << c.note;
        // The cases that refuse UDP_PORT end at 2887 and not at the 1234 passed in, so a refused
        // port does not fall back to that argument.
        EXPECT_EQ(read.port, c.port) << c.note;
        EXPECT_EQ(read.interfaceName, "") << c.note;
        EXPECT_EQ(!read.interfaceRefusal.empty(), c.interfaceRefused) << c.note;
        ASSERT_EQ(read.notes.size(), 1u) << c.note;
        // A search backwards from position 0 can match only there, so this tests that the note
        // starts with the expected text.
        EXPECT_EQ(read.notes[0].rfind(c.note, 0), 0u) << read.notes[0];
    }
}

TEST_F(RegistryTest, CreateMakesTheMissingKeysAndNoValue) {
    ASSERT_FALSE(Exists(Full("Zerant")));
    const SettingsOpen open = store.CreateSection({"Velmora Systems", "Zerant", "1.01.013"});
    ASSERT_TRUE(open.key) << open.error;
    EXPECT_TRUE(Exists(Full("Zerant")));
    EXPECT_EQ(ValueCount(Full("Zerant")), 0u);
    // Created again: the key is opened, its values kept.
    Put("Zerant", "UDP_PORT", REG_DWORD, {0xB8, 0x0B, 0, 0});
    const SettingsOpen again = store.CreateSection({"Velmora Systems", "Zerant", "1.01.013"});
    ASSERT_TRUE(again.key);
    EXPECT_EQ(again.key->QueryDword("UDP_PORT"), 3000u);
}

TEST_F(RegistryTest, MissingKeyIsNotCreatedAndHasTheSystemsText) {
    const SettingsOpen open = store.OpenSection({"Velmora Systems", "Zerant", "1.01.013"});
    EXPECT_FALSE(open.key);
    EXPECT_EQ(open.error, ERROR_FILE_NOT_FOUND);
    // Not even the company key may appear: opening must leave the registry as it was.
    EXPECT_FALSE(Exists(m_root + "\\Velmora Systems"));

    char expected[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_FILE_NOT_FOUND, 0, expected, sizeof expected, nullptr);
    const std::string text = store.ErrorText(open.error);
    EXPECT_FALSE(text.empty());
    // The system's message normally ends in a line break that ErrorText leaves out, so its text is
    // compared as the start of the message and not as the whole.
    EXPECT_EQ(std::string(expected).rfind(text, 0), 0u) << text;
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(store.ErrorText(0x7FFF0001).rfind("Unknown error", 0), 0u);
}

TEST_F(RegistryTest, NamesThatReachOtherKeysAreRefused) {
    // A backslash separates keys, so "A\\B" would reach a key B below a key A. Both calls have to
    // refuse it, and the check after the loop shows that no key A was made on the way.
    for (const char* app : {"", "Zerant\\..\\Other", "A\\B"}) {
        EXPECT_FALSE(store.CreateSection({"Velmora Systems", app, "1.01.013"}).key) << app;
        EXPECT_FALSE(store.OpenSection({"Velmora Systems", app, "1.01.013"}).key) << app;
    }
    EXPECT_FALSE(Exists(m_root + "\\Velmora Systems\\A"));
}

// The start-up over the registry: an executable named Tool.exe with the fixed
// path absent creates its own section, reads its port there and shows the
// endpoint's "Error" box once; UDP_PORT as a string under the fixed path
// counts as missing.
struct StartupRun {
    // The tests expect none of these starting values, so a start-up that never calls onMainWindow
    // fails their comparisons.
    std::uint32_t appPort = 0;
    std::uint32_t socketPort = 0;
    std::int32_t debug = -1;
    std::vector<BoxRequest> boxes;
};

// Runs one start-up to its end and returns what it left. Both handlers have to be set before
// InitInstance, because the main window opens and closes inside that call: onMainWindow copies the
// values while the dialog exists, and Esc ends the modal window. InitInstance returns false in a
// good run too.
StartupRun Start(SettingsStore& store, const char* exe) {
    HeadlessHost host;
    CZerantApp app(host, store, exe);
    StartupRun run;
    app.onMainWindow = [&](CZerantDlg& dlg) {
        run.appPort = app.m_nUdpPort;
        run.socketPort = dlg.m_socket.m_nPort;
        run.debug = dlg.m_socket.m_nDebug;
    };
    host.onModal = [&](WindowHandle w) { host.PressEsc(w); };
    EXPECT_FALSE(app.InitInstance());
    run.boxes = host.boxes;
    return run;
}

TEST_F(RegistryTest, StartupUnderAnotherTitleReportsTheFixedPathOnce) {
    // The section is named after the executable, so Tool.exe reads its 3000 here, and the socket
    // gets the same port although the fixed path is absent.
    Put("Tool", "UDP_PORT", REG_DWORD, {0xB8, 0x0B, 0, 0});
    const StartupRun run = Start(store, "C:\\Tools\\Tool.exe");
    EXPECT_EQ(run.appPort, 3000u);
    EXPECT_EQ(run.socketPort, 3000u);
    EXPECT_EQ(run.debug, 0);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].caption, "Error");
    EXPECT_EQ(run.boxes[0].owner, kNoWindow);
    EXPECT_EQ(run.boxes[0].text, store.ErrorText(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(Exists(Full("Zerant")));
}

TEST_F(RegistryTest, StartupAsZerantReadsTheFixedPath) {
    const StartupRun first = Start(store, "C:\\Zerant\\Zerant.exe");
    EXPECT_EQ(first.socketPort, 2887u);
    // Here the start-up's own section is the fixed path, so it exists by the time the endpoint
    // opens it and no box appears.
    EXPECT_TRUE(first.boxes.empty());
    EXPECT_TRUE(Exists(Full("Zerant")));
    EXPECT_EQ(ValueCount(Full("Zerant")), 0u);

    Put("Zerant", "UDP_PORT", REG_SZ, {'3', '0', '0', '0', 0});
    Put("Zerant", "Debug", REG_DWORD, {1, 0, 0, 0});
    // The string is too long for the four-byte query, so the port stays 2887; Debug is still read,
    // as one refused value does not stop the next.
    const StartupRun stringPort = Start(store, "C:\\Zerant\\Zerant.exe");
    EXPECT_EQ(stringPort.appPort, 2887u);
    EXPECT_EQ(stringPort.socketPort, 2887u);
    EXPECT_EQ(stringPort.debug, 1);
}

}  // namespace
