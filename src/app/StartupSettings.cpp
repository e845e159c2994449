/*
 * Opens the section, then reads the port through its key.
 */
#include "app/StartupSettings.h"

std::uint32_t ReadStartupPort(SettingsStore& store, const std::string& title,
                              std::vector<std::string>* notes) {
    const SettingsOpen open = store.CreateSection({kSettingsCompany, title, kSettingsSection});
    if (!open.key)
        return kDefaultUdpPort;
    // Takes the refusal notes when the caller passed no list, then is dropped.
    std::vector<std::string> unused;
    return ReadUdpPort(*open.key, notes ? *notes : unused);
}
