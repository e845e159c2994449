#include "net/EndpointSettings.h"

#include <optional>
#include <utility>

namespace {

// The endpoint reads this application key whatever the title is.
constexpr const char* kEndpointApp = "Zerant";

constexpr std::uint32_t kHighestPort = 65535;

// The note for a refused value: where it is (or its name and number when the
// store cannot say), why it was refused and what is used instead.
std::string RefusalNote(const SettingsKey& key, const std::string& name,
                        std::optional<std::uint32_t> number, const char* why,
                        const std::string& instead) {
    std::string where = key.Locate(name);
    if (where.empty())
        where = name + "=" + (number ? std::to_string(*number) : std::string("?"));
    return where + " is refused, " + why + "; " + instead;
}

// A 32-bit value of the section; a value that is there and cannot be read
// adds a note.
std::optional<std::uint32_t> ReadDword(const SettingsKey& key, const std::string& name,
                                       const std::string& instead,
                                       std::vector<std::string>& notes) {
    const std::optional<std::uint32_t> value = key.QueryDword(name);
    if (!value && !key.Locate(name).empty())
        notes.push_back(RefusalNote(key, name, value, "not a 32-bit number", instead));
    return value;
}

}  // namespace

std::uint32_t ReadUdpPort(const SettingsKey& key, std::vector<std::string>& notes) {
    const std::string instead = "the port is " + std::to_string(kDefaultUdpPort);
    const std::optional<std::uint32_t> port = ReadDword(key, "UDP_PORT", instead, notes);
    if (!port)
        return kDefaultUdpPort;
    // Only the low 16 bits would reach the wire, so a larger value (or 0)
    // would send to a port that nobody chose.
    if (*port == 0 || *port > kHighestPort) {
        notes.push_back(RefusalNote(key, "UDP_PORT", port, "not a port from 1 to 65535", instead));
        return kDefaultUdpPort;
    }
    return *port;
}

EndpointSettings ReadEndpointSettings(SettingsStore& store, std::uint32_t startPort) {
    const SettingsOpen open = store.OpenSection({kSettingsCompany, kEndpointApp, kSettingsSection});
    if (!open.key)
        return {false, open.error, startPort, 0};
    EndpointSettings settings{true, 0, 0, 0};
    settings.port = ReadUdpPort(*open.key, settings.notes);
    settings.debug = static_cast<std::int32_t>(
        ReadDword(*open.key, "Debug", "Debug is 0", settings.notes).value_or(0));
    if (std::optional<std::string> name = open.key->QueryString("Interface")) {
        settings.interfaceName = std::move(*name);
    } else if (const std::string where = open.key->Locate("Interface"); !where.empty()) {
        settings.interfaceRefusal = where + " is refused, not a text of at most " +
                                    std::to_string(kMaxSettingsTextBytes) + " bytes";
        settings.notes.push_back(settings.interfaceRefusal + "; no request is sent");
    }
    return settings;
}
