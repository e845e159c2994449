#pragma once

#include <string>

// The texts and captions of every box the exchange controller shows. They are
// defined here once: the controller shows them, and whatever reads the boxes
// (the command line, for one) recognises an outcome by them.
namespace ExchangeMessages {

inline constexpr const char* kInputErrorCaption = "Input Error";
inline constexpr const char* kInvalidMacId = "Invalid MAC ID";
inline constexpr const char* kInvalidIpAddress = "Invalid IP Address";
inline constexpr const char* kSsidTooLong = "SSID too long";

inline constexpr const char* kConfigurationErrorCaption = "Configuration Error";
inline constexpr const char* kDifferentIpPrefix = "Device has a different IP assigned: ";
inline constexpr const char* kDifferentIpSuffix = " \nDo you wish to continue?";

inline constexpr const char* kSsidSet = "SSID was successfully set";
inline constexpr const char* kSsidInvalidConfiguration =
    "SSID update failed: Invalid configuration";
inline constexpr const char* kSsidAlreadyConfigured = "SSID update failed: Already configured";
inline constexpr const char* kInvalidResponse = "Invalid response from device";

inline constexpr const char* kNoAnswer = "Device does not answer";
inline constexpr const char* kNoAnswerSetIp = "Device does not answer for SET IP";
inline constexpr const char* kNoAnswerSetSsid = "Device does not answer for SET SSID";

// The question when the readback reports another address than the typed one.
inline std::string DifferentIpQuestion(const std::string& reportedIp) {
    return kDifferentIpPrefix + reportedIp + kDifferentIpSuffix;
}

// The box text for the status byte of a SET SSID reply.
inline const char* SsidVerdict(int status) {
    switch (status) {
        case 0:
            return kSsidSet;
        case 1:
            return kSsidInvalidConfiguration;
        case 2:
            return kSsidAlreadyConfigured;
        default:
            return kInvalidResponse;
    }
}

}  // namespace ExchangeMessages
