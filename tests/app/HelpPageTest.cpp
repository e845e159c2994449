// The help page that Help > Contents and F1 open: it exists, has the anchors
// that the window's help contexts lead to, and explains every message the
// program can show.

// GCC 12 with the sanitizers warns of std::function members inside <regex>
// that are initialised on every path; the warning is a false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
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

// The page's text as a reader sees it: no tags, entities decoded, every run
// of white space one space.
std::string ReadableText(const std::string& html) {
    std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
    for (const auto& [entity, c] : {std::pair<const char*, const char*>{"&lt;", "<"},
                                    {"&gt;", ">"},
                                    {"&hellip;", "..."},
                                    {"&amp;", "&"}})
        text = std::regex_replace(text, std::regex(entity), c);
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// Every text of a box of the exchange controller, and every caption, as its
// source spells them: the string literals of src/exchange that hold a word
// and a space (the others are values such as the zero MAC address), cut at
// line breaks and trimmed.
std::set<std::string> ControllerBoxTexts() {
    std::set<std::string> texts;
    const std::regex lines("[^\n]+");
    const std::regex literal("\"((?:[^\"\\\\]|\\\\.)*)\"");
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ZERANT_SOURCE_DIR) + "/src/exchange")) {
        const std::string source = ReadFileBytes(entry.path().string()).value_or("");
        for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it) {
            const std::string value = std::regex_replace((*it)[1].str(), std::regex("\\\\n"), "\n");
            for (std::sregex_iterator part(value.begin(), value.end(), lines), none; part != none;
                 ++part) {
                const std::string line =
                    std::regex_replace(part->str(), std::regex("^\\s+|\\s+$"), "");
                if (line.find(' ') != std::string::npos &&
                    std::regex_search(line, std::regex("[A-Za-z]")))
                    texts.insert(line);
            }
        }
    }
    return texts;
}

TEST(HelpPage, ListsEveryBoxOfTheExchangeController) {
    const std::string page = ReadableText(HelpPage());
    const std::set<std::string> texts = ControllerBoxTexts();
    for (const char* known : {"Invalid MAC ID", "SSID too long", "Input Error",
                              "Configuration Error", "Device does not answer for SET SSID"})
        ASSERT_TRUE(texts.count(known)) << "the source was not read as expected: " << known;
    for (const std::string& text : texts)
        EXPECT_NE(page.find(text), std::string::npos) << "not in the help page: " << text;
    // Each Input Error box says under which caption it comes.
    for (const char* text : {"Invalid MAC ID", "Invalid IP Address", "SSID too long"})
        EXPECT_NE(page.find(std::string(text) + " (Input Error)"), std::string::npos) << text;
}

TEST(HelpPage, NamesTheSettingsFileAndValues) {
    const std::string page = HelpPage();
    for (const char* text :
         {"~/.config/Velmora Systems/Zerant.conf", "[1.01.013]\nUDP_PORT=2887\nDebug=0",
          "XDG_CONFIG_HOME", "from 1 to 65535", "counts as its default", "zerant-cli --debug",
          "Interface=eth1", "id=\"several-networks\"", "--explain"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

// The keyboard table of the page: each key of a row's first cell, with the
// row's text as a reader sees it.
std::map<std::string, std::string> KeyboardTable(const std::string& page) {
    std::map<std::string, std::string> keys;
    const std::size_t start = page.find("<h2 id=\"keys\">");
    const std::size_t end = page.find("</table>", start);
    if (start == std::string::npos || end == std::string::npos)
        return keys;
    const std::string table = page.substr(start, end - start);
    const std::regex row("<tr><td>([\\s\\S]*?)</td>([\\s\\S]*?)</tr>");
    const std::regex kbd("<kbd>([^<]*)</kbd>");
    for (std::sregex_iterator it(table.begin(), table.end(), row), none; it != none; ++it) {
        const std::string cell = (*it)[1].str();
        for (std::sregex_iterator k(cell.begin(), cell.end(), kbd); k != none; ++k)
            keys[(*k)[1].str()] = ReadableText((*it)[2].str());
    }
    return keys;
}

// "Alt+" and the letter after the "&" of a text that has a mnemonic.
void AddMnemonic(std::set<std::string>& keys, const std::string& text) {
    const std::size_t at = text.find('&');
    if (at != std::string::npos && at + 1 < text.size())
        keys.insert(std::string("Alt+") +
                    static_cast<char>(std::toupper(static_cast<unsigned char>(text[at + 1]))));
}

// The page's keyboard table lists exactly the keys that the window takes on
// either system: the ones both hosts route (Enter, Esc, F1, Tab, copying),
// the mnemonics and radio shortcuts that both realise from the main
// window's template and menu, and the window menu, which only Windows has
// and which the row says so of.
TEST(HelpPage, KeyboardTableListsTheKeysOfBothWindows) {
    const std::map<std::string, std::string> table = KeyboardTable(HelpPage());
    ASSERT_FALSE(table.empty()) << "no keyboard table";

    const DialogTemplate& main = MainDialogTemplate();
    std::set<std::string> expected = {"Enter",     "Esc",    "F1",       "Tab",
                                      "Shift+Tab", "Ctrl+C", "Alt+Space"};
    for (const ControlTemplate& c : main.controls) {
        if (!c.noPrefix && c.kind != ControlKind::StaticIcon)
            AddMnemonic(expected, c.text);
    }
    for (const MenuItemTemplate& popup : main.menu->items)
        AddMnemonic(expected, popup.text);
    const std::vector<KeyShortcut> shortcuts = main.RadioShortcuts();
    ASSERT_EQ(shortcuts.size(), 2u);
    for (const KeyShortcut& key : shortcuts)
        expected.insert(key.Key());

    std::set<std::string> listed;
    for (const auto& [key, text] : table)
        listed.insert(key);
    // Keys named inside a row's text (the Help menu's letters) are not rows.
    listed.erase("C");
    listed.erase("A");
    EXPECT_EQ(listed, expected);

    // Each shortcut's row names the button it chooses.
    for (const KeyShortcut& key : shortcuts) {
        for (const ControlTemplate& c : main.controls) {
            if (c.id == key.controlId) {
                EXPECT_NE(table.at(key.Key()).find(c.text), std::string::npos) << key.Key();
            }
        }
    }
    // The Help menu's row names the letter of each of its items.
    const std::string helpRow = table.count("Alt+H") ? table.at("Alt+H") : "";
    for (const MenuItemTemplate& item : main.menu->items.front().items) {
        const std::size_t at = item.text.find('&');
        if (at != std::string::npos) {
            EXPECT_NE(helpRow.find(std::string(" ") + item.text[at + 1] + " for"),
                      std::string::npos)
                << item.text;
        }
    }
    EXPECT_NE(table.at("Alt+Space").find("Windows only"), std::string::npos);
}

TEST(HelpPage, SaysWhichSystemDoesWhatWhereTheyDiffer) {
    const std::string page = ReadableText(HelpPage());
    for (const char* text : {"Linux and Windows", "About Zerant...", "xdg-open", "Zerant.exe",
                             "HKEY_CURRENT_USER", "~/.config/Velmora Systems/Zerant.conf"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
}

}  // namespace
