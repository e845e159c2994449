#pragma once

// Texts and numbers that belong to the dialog framework rather than to the
// program: the data exchange's length refusal, the help failure, and the
// base of the help contexts of dialogs.
enum : int {
    IDS_FAILED_TO_LAUNCH_HELP = 61703,
    IDS_PARSE_STRING_SIZE = 61716,
};

inline constexpr const char* kFailedToLaunchHelpText = "Failed to launch help.";
inline constexpr const char* kParseStringSizeText = "Please enter no more than %1 characters.";

// Help contexts: 0x20000 plus the dialog's resource number.
inline constexpr unsigned kHelpDialogBase = 0x20000;
