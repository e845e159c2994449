#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/FrameworkStrings.h"

// Dialog templates, menus, icons and strings as plain data. Every host
// realises the same template; none re-describes it. A dialog template carries
// everything a host needs to realise it: its controls, its menu bar, its
// icon's pictures and its help topic. Positions and sizes are dialog units of
// the template's font.

// One picture of an icon: a square image, named by its file among the
// program's icon pictures (data/icons). A host embeds those files and finds
// each picture by that name.
struct IconImage {
    int size;          // width and height in pixels
    std::string file;  // "zerant-16.png"
};

struct IconTemplate {
    int id;
    std::vector<IconImage> images;  // smallest first
};

struct MenuItemTemplate {
    std::string text;                     // empty: separator
    int command = 0;                      // 0 for a pop-up or a separator
    std::vector<MenuItemTemplate> items;  // pop-up contents
    // The key shown beside the item ("F1"); only shown: the window itself
    // handles that key.
    std::string keyHint;
};

struct MenuTemplate {
    int id;
    std::vector<MenuItemTemplate> items;
};

enum class ControlKind {
    StaticText,  // left-aligned label
    StaticIcon,  // shows its icon
    Edit,        // one-line entry with border, scrolls horizontally
    GroupBox,
    RadioButton,  // automatic radio button
    PushButton,
    DefPushButton  // the default push button
};

struct ControlTemplate {
    ControlKind kind;
    int id;  // -1: never addressed by the code
    std::string text;
    int x, y, cx, cy;
    bool tabStop = false;
    bool group = false;                  // starts a group
    bool noPrefix = false;               // "&" is shown as it is, not as a mnemonic
    const IconTemplate* icon = nullptr;  // StaticIcon only
};

struct DialogTemplate {
    int id;
    std::string caption;
    int pointSize;
    std::string fontName;
    int cx, cy;
    const MenuTemplate* menu = nullptr;  // the menu bar; null: none
    // The window's icon: the dialog sets it by its id (Host::SetIcon).
    const IconTemplate* icon = nullptr;
    // The anchor of this dialog's topic on the help page; a host opens help
    // for HelpContext() there.
    std::string helpAnchor;
    bool minimizeBox = false;
    bool systemMenu = true;
    bool appWindow = false;                 // shown on the taskbar
    std::vector<ControlTemplate> controls;  // template order = tab order

    // The help context of the dialog: 0x20000 plus its resource number.
    unsigned HelpContext() const { return kHelpDialogBase + static_cast<unsigned>(id); }
    // The icon with that id among the window's and its controls', or null.
    const IconTemplate* FindIcon(int iconId) const {
        if (icon && icon->id == iconId)
            return icon;
        for (const ControlTemplate& c : controls) {
            if (c.icon && c.icon->id == iconId)
                return c.icon;
        }
        return nullptr;
    }
};
