#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Dialog templates, menus and strings as plain data. Every host realises the
// same template; none re-describes it. Positions and sizes are dialog units of
// the template's font.

enum class ControlKind {
    StaticText,    // left-aligned label
    StaticIcon,    // icon given by iconId
    Edit,          // one-line entry with border, scrolls horizontally
    GroupBox,
    RadioButton,   // automatic radio button
    PushButton,
    DefPushButton  // the default push button
};

struct ControlTemplate {
    ControlKind kind;
    int id;  // -1: never addressed by the code
    std::string text;
    int x, y, cx, cy;
    bool tabStop = false;
    bool group = false;    // starts a group
    bool noPrefix = false; // "&" is shown as it is, not as a mnemonic
    int iconId = 0;        // StaticIcon only
};

struct DialogTemplate {
    int id;
    std::string caption;
    int pointSize;
    std::string fontName;
    int cx, cy;
    int menuId = 0;  // 0: no menu bar
    bool minimizeBox = false;
    bool systemMenu = true;
    bool appWindow = false;  // shown on the taskbar
    std::vector<ControlTemplate> controls;  // template order = tab order
};

struct MenuItemTemplate {
    std::string text;  // empty: separator
    int command = 0;   // 0 for a pop-up or a separator
    std::vector<MenuItemTemplate> items;  // pop-up contents
};

struct MenuTemplate {
    int id;
    std::vector<MenuItemTemplate> items;
};
