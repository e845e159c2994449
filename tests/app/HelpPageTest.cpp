// The help page that Help > Contents and F1 open: it exists, has the anchors
// that the window's help contexts lead to, and explains every message the
// program can show.

#include <gtest/gtest.h>

#include <string>

#include "support/FileBytes.h"
#include "ui/Resources.h"

namespace {

std::string HelpPage() {
    return ReadFileBytes(std::string(ZERANT_SOURCE_DIR) + "/docs/help/Zerant.html").value_or("");
}

std::string Replace1(std::string text, const std::string& arg) {
    if (const auto at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, arg);
    return text;
}

TEST(HelpPage, HasTheAnchorsOfTheHelpContexts) {
    const std::string page = HelpPage();
    ASSERT_FALSE(page.empty());
    for (const char* anchor : {"id=\"main-window\"", "id=\"about-box\""})
        EXPECT_NE(page.find(anchor), std::string::npos) << anchor;
}

TEST(HelpPage, ExplainsEveryMessage) {
    const std::string page = HelpPage();
    const std::string messages[] = {
        LoadString(IDS_SOCKETS_INIT_FAILED),
        LoadString(IDS_FAILED_TO_LAUNCH_HELP),
        Replace1(LoadString(IDS_PARSE_STRING_SIZE), "17"),
        "Invalid MAC ID",
        "Invalid IP Address",
        "Device has a different IP assigned: ",
        "Do you wish to continue?",
        "SSID was successfully set",
        "SSID update failed: Invalid configuration",
        "SSID update failed: Already configured",
        "Invalid response from device",
        "Device does not answer",
        "Device does not answer for SET IP",
        "Device does not answer for SET SSID",
        "AfxSocketInit failed",
        "CreateClient:",
        "DoSend:",
        "DoReceive:",
    };
    for (const std::string& text : messages) {
        ASSERT_FALSE(text.empty());
        EXPECT_NE(page.find(text), std::string::npos) << "not explained: " << text;
    }
}

TEST(HelpPage, NamesTheSettingsFileAndValues) {
    const std::string page = HelpPage();
    for (const char* text :
         {"~/.config/Velmora Systems/Zerant.conf", "[1.01.013]\nUDP_PORT=2887\nDebug=0",
          "XDG_CONFIG_HOME", "from 1 to 65535", "counts as its default", "zerant-cli --debug"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

}  // namespace
