#pragma once

#include <string>

#include "framework/Translatable.h"

// The texts and captions of every box the exchange controller shows. They are
// defined here once: the controller shows them, and whatever reads the boxes
// (the command line, for one) recognises an outcome by them.
namespace ExchangeMessages {

inline constexpr const char* kInputErrorCaption = N_("Input Error");
inline constexpr const char* kInvalidMacId = N_("Invalid MAC ID");
inline constexpr const char* kInvalidIpAddress = N_("Invalid IP Address");
inline constexpr const char* kSsidTooLong = N_("SSID too long");

inline constexpr const char* kConfigurationErrorCaption = N_("Configuration Error");
// The question is composed around the address the device reports; the
// translators see it whole (ComposedTextFormats in ui/Resources).
inline constexpr const char* kDifferentIpPrefix = "Device has a different IP assigned: ";
inline constexpr const char* kDifferentIpSuffix = " \nDo you wish to continue?";

inline constexpr const char* kSsidSet = N_("SSID was successfully set");
inline constexpr const char* kSsidInvalidConfiguration =
    N_("SSID update failed: Invalid configuration");
inline constexpr const char* kSsidAlreadyConfigured = N_("SSID update failed: Already configured");
inline constexpr const char* kInvalidResponse = N_("Invalid response from device");

inline constexpr const char* kNoAnswer = N_("Device does not answer");
inline constexpr const char* kNoAnswerSetIp = N_("Device does not answer for SET IP");
inline constexpr const char* kNoAnswerSetSsid = N_("Device does not answer for SET SSID");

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
