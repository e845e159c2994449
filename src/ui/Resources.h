#pragma once

#include <string>

#include "framework/DialogTemplate.h"
#include "framework/FrameworkStrings.h"

// Resource ids: dialogs, controls, menu commands, icon and strings.
enum : int {
    IDD_ABOUTBOX = 100,
    IDD_ZERANT_DIALOG = 102,
    IDR_MAINFRAME = 128,
    IDR_MENU = 133,

    IDC_STATIC = -1,
    IDC_MAC_LABEL = 1000,
    IDC_MAC_ID = 1001,
    IDC_IP_LABEL = 1004,
    IDC_IP_ADDRESS = 1005,
    IDC_ACTION = 1006,
    IDC_EXIT = 1007,
    IDC_GET_IP_MODE = 1011,
    IDC_SSID = 1015,
    IDC_SSID_LABEL = 1017,
    IDC_SET_PARAMS_MODE = 1019,

    ID_HELP_CONTENTS = 32775,
    ID_HELP_ABOUT = 32776,
    ID_HELP = 57670,

    IDM_ABOUTBOX = 0x0010,

    IDS_ABOUTBOX = 101,
    IDS_SOCKETS_INIT_FAILED = 103,
};

// The templates carry their menu (133), icon (128) and help topic.
const DialogTemplate& MainDialogTemplate();   // dialog 102
const DialogTemplate& AboutDialogTemplate();  // dialog 100
// The string table; an empty text for an unknown number.
std::string LoadString(int id);
