/*
 * Holds the window layouts, menu, icon and message texts as data, the role a resource script plays
 * on Windows. Each dialog template is built once, on first request, and then handed out by
 * reference; both point to the same static icon, and the main one to the static menu. N_ marks
 * texts for translation, and ComposedTextFormats lists the patterns that receive values at run
 * time.
 */
#include "ui/Resources.h"

#include "exchange/ExchangeMessages.h"
#include "framework/Translatable.h"
#include "net/CDeviceSocket.h"

namespace {

using K = ControlKind;

// Icon 128, the application icon.
const IconTemplate& MainIcon() {
    static const IconTemplate icon{IDR_MAINFRAME, {{16, "zerant-16.png"}, {32, "zerant-32.png"}}};
    return icon;
}

// Menu 133, the main window's menu bar.
const MenuTemplate& MainMenu() {
    static const MenuTemplate menu = [] {
        MenuItemTemplate help{N_("&Help"), 0, {}, ""};
        help.items = {
            // F1 opens help from anywhere in the window.
            {N_("&Contents"), ID_HELP_CONTENTS, {}, "F1"},
            {"", 0, {}, ""},
            {N_("&About"), ID_HELP_ABOUT, {}, ""},
        };
        return MenuTemplate{IDR_MENU, {help}};
    }();
    return menu;
}

DialogTemplate MakeMainDialog() {
    DialogTemplate d;
    d.id = IDD_ZERANT_DIALOG;
    d.caption = "Zerant";
    d.pointSize = 8;
    d.fontName = "MS Sans Serif";
    // The size uses the same units as the control rectangles: the rightmost edge is the Function
    // group's, 224 + 75 = 299 of 316, and the lowest is the action button's, 114 + 14 = 128 of
    // 159.
    d.cx = 316;
    d.cy = 159;
    // The template stores only pointers to the menu and icon; they stay valid because both objects
    // are function-local statics.
    d.menu = &MainMenu();
    d.icon = &MainIcon();
    d.helpAnchor = "main-window";
    d.minimizeBox = true;
    d.systemMenu = true;
    d.appWindow = true;
    // Template order is tab order.
    d.controls = {
        {K::StaticText, IDC_MAC_LABEL, N_("Device MAC ID:"), 18, 26, 52, 8, false, true},
        {K::Edit, IDC_MAC_ID, "", 90, 26, 110, 14, true, true},
        {K::StaticText, IDC_IP_LABEL, N_("IP Address:"), 33, 54, 37, 8, false, true},
        {K::Edit, IDC_IP_ADDRESS, "", 90, 54, 110, 14, true, true},
        {K::StaticText, IDC_SSID_LABEL, N_("SSID:"), 50, 84, 20, 8, false, true},
        {K::Edit, IDC_SSID, "", 89, 84, 110, 14, true, false},
        {K::GroupBox, IDC_STATIC, N_("Function"), 224, 13, 75, 58, false, false},
        {K::RadioButton, IDC_GET_IP_MODE, N_("Get IP addr"), 233, 26, 52, 10, false, true},
        {K::RadioButton, IDC_SET_PARAMS_MODE, N_("Set Parameters"), 233, 54, 61, 10, false, false},
        {K::DefPushButton, IDC_ACTION, N_("Get IP Address"), 57, 114, 57, 14, true, true},
        {K::PushButton, IDC_EXIT, N_("E&xit"), 201, 113, 57, 14, true, false},
    };
    return d;
}

DialogTemplate MakeAboutDialog() {
    DialogTemplate d;
    d.id = IDD_ABOUTBOX;
    d.caption = N_("About Zerant");
    d.pointSize = 8;
    d.fontName = "MS Sans Serif";
    d.cx = 235;
    d.cy = 73;
    d.helpAnchor = "about-box";
    d.systemMenu = true;
    // Built outside the list because it needs its icon member set, which the positional values do
    // not reach; the version text is separate for the same reason.
    ControlTemplate icon{K::StaticIcon, IDC_STATIC, "", 11, 17, 20, 20};
    icon.icon = &MainIcon();
    ControlTemplate version{K::StaticText, IDC_STATIC, "Zerant Version 1.01.013", 45, 15, 119, 8,
                            false,         true};
    // Keeps an ampersand in this text from being read as a mnemonic mark.
    version.noPrefix = true;
    d.controls = {
        icon,
        version,
        {K::StaticText, IDC_STATIC, N_("Finds and sets device addresses."), 45, 47, 119, 8, false,
         true},
        {K::DefPushButton, 1, N_("OK"), 178, 7, 50, 14, true, true},
        {K::StaticText, IDC_STATIC, "Velmora Systems Inc.", 45, 31, 70, 8, false, true},
    };
    return d;
}

}  // namespace

const DialogTemplate& MainDialogTemplate() {
    static const DialogTemplate t = MakeMainDialog();
    return t;
}

const DialogTemplate& AboutDialogTemplate() {
    static const DialogTemplate t = MakeAboutDialog();
    return t;
}

// OnInitDialog relies on the empty result to leave out the About item.
std::string LoadString(int id) {
    switch (id) {
        case IDS_ABOUTBOX:
            return N_("&About Zerant...");
        case IDS_SOCKETS_INIT_FAILED:
            return N_("Windows sockets initialization failed.");
        case IDS_FAILED_TO_LAUNCH_HELP:
            return kFailedToLaunchHelpText;
        case IDS_PARSE_STRING_SIZE:
            return kParseStringSizeText;
        default:
            return {};
    }
}

// A text composed at run time must match exactly one of these formats, so a change to its wording
// has to be made here as well.
std::vector<std::string> ComposedTextFormats() {
    // The different-address question, as DifferentIpQuestion composes it.
    const char* const differentIp =
        N_("Device has a different IP assigned: %s \nDo you wish to continue?");
    return {differentIp, kParseStringSizeText, kShortcutHintFormat,
            CDeviceSocket::kUnknownErrorFormat};
}
