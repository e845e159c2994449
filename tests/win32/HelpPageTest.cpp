// Opening the help page at a topic: the address given to the browser and the
// command line built from the command registered for web pages.

#include <gtest/gtest.h>

#include <string>

#include "win32/HelpPage.h"

namespace {

// Compares three string functions with exact results; no browser is started. HelpPageUrl makes the
// kind of address that BrowserCommandLine puts into a registered command, and StartsWineBrowser
// judges such a command by the program it names.
TEST(WindowsHelpPage, AddressIsAnEncodedFileUrlWithTheAnchor) {
    EXPECT_EQ(HelpPageUrl("C:\\Program Files\\Zerant\\Zerant.html", "main-window"),
              "file:///C:/Program%20Files/Zerant/Zerant.html#main-window");
    // The # of the path has to become %23, since the first bare # in a URL starts the anchor. An
    // empty topic adds no # at all.
    EXPECT_EQ(HelpPageUrl("C:\\a#b&c\\Zerant.html", ""), "file:///C:/a%23b%26c/Zerant.html");
    EXPECT_EQ(HelpPageUrl("C:\\Zerant.html", "a b\"c"), "file:///C:/Zerant.html#a%20b%22c");
}

TEST(WindowsHelpPage, RegisteredCommandGetsTheAddress) {
    const std::wstring url = L"file:///C:/Z.html#main-window";
    const struct {
        const wchar_t* command;
        const wchar_t* line;
    } cases[] = {
        {L"\"C:\\B\\browser.exe\" --single-argument %1",
         L"\"C:\\B\\browser.exe\" --single-argument file:///C:/Z.html#main-window"},
        {L"\"C:\\B\\browser.exe\" -osint -url \"%1\"",
         L"\"C:\\B\\browser.exe\" -osint -url \"file:///C:/Z.html#main-window\""},
        {L"C:\\B\\browser.exe %L %*", L"C:\\B\\browser.exe file:///C:/Z.html#main-window "},
        {L"C:\\B\\browser.exe", L"C:\\B\\browser.exe \"file:///C:/Z.html#main-window\""},
        {L"b.exe 100%% %1 %", L"b.exe 100% file:///C:/Z.html#main-window %"},
        {L"b.exe /i %I %1", L"b.exe /i  file:///C:/Z.html#main-window"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserCommandLine(c.command, url), c.line);
}

TEST(WindowsHelpPage, TellsWinesBrowserLauncherFromOtherPrograms) {
    EXPECT_TRUE(StartsWineBrowser(L"\"C:\\windows\\system32\\winebrowser.exe\" \"%1\""));
    EXPECT_TRUE(StartsWineBrowser(L"C:\\windows\\system32\\WineBrowser.EXE %1"));
    EXPECT_TRUE(StartsWineBrowser(L"winebrowser %1"));
    EXPECT_FALSE(StartsWineBrowser(L"\"C:\\Program Files\\B\\browser.exe\" %1"));
    // The quoted program ends at its closing quote, so winebrowser.exe inside a folder name does
    // not count.
    EXPECT_FALSE(StartsWineBrowser(L"\"C:\\winebrowser.exe tools\\b.exe\" %1"));
    EXPECT_FALSE(StartsWineBrowser(L""));
}

}  // namespace
