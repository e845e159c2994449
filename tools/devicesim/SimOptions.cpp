#include "SimOptions.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace devicesim {
namespace {

// Decimal, or hexadecimal after "0x"; nothing else around the digits.
std::optional<unsigned long> ParseNumber(std::string_view text, unsigned long max) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text[0] == '+' || text[0] == '-')
        return std::nullopt;
    unsigned long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

std::optional<DeviceConfig> ParseDevice(std::string_view text, bool anyAddress = false) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const auto mac = MacAddress::Parse(text.substr(0, equals));
    const auto ip = Ipv4Address::Parse(text.substr(equals + 1));
    if (!mac || !ip || (!anyAddress && !ip->IsUsableByDevice()))
        return std::nullopt;
    return DeviceConfig{*mac, *ip};
}

class ArgumentReader {
public:
    ArgumentReader(int argc, const char* const* argv) : m_args(argv + 1, argv + argc) {}

    bool Next() {
        if (m_index >= m_args.size())
            return false;
        std::string_view arg = m_args[m_index++];
        m_value.reset();
        const std::size_t equals = arg.find('=');
        if (arg.starts_with("--") && equals != std::string_view::npos) {
            m_value = std::string(arg.substr(equals + 1));
            arg = arg.substr(0, equals);
        }
        m_name = std::string(arg);
        return true;
    }
    const std::string& Name() const { return m_name; }
    bool HasInlineValue() const { return m_value.has_value(); }
    // The option's value: after "=" or the next argument.
    std::optional<std::string> Value() {
        if (m_value)
            return m_value;
        if (m_index >= m_args.size())
            return std::nullopt;
        return std::string(m_args[m_index++]);
    }

private:
    std::vector<std::string_view> m_args;
    std::size_t m_index = 0;
    std::string m_name;
    std::optional<std::string> m_value;
};

bool ReadNumber(ArgumentReader& reader, unsigned long min, unsigned long max, unsigned long& value,
                std::string& error) {
    const auto text = reader.Value();
    if (!text) {
        error = reader.Name() + " needs a value";
        return false;
    }
    const auto number = ParseNumber(*text, max);
    if (!number || *number < min) {
        error = reader.Name() + ": '" + *text + "' is not a number from " + std::to_string(min) +
                " to " + std::to_string(max);
        return false;
    }
    value = *number;
    return true;
}

struct NumberOption {
    const char* name;
    unsigned long min;
    unsigned long max;
    void (*store)(SimOptions&, unsigned long);
};

const NumberOption kNumberOptions[] = {
    {"--port", 1, 65535,
     [](SimOptions& o, unsigned long v) { o.port = static_cast<std::uint16_t>(v); }},
    {"--ssid-status", 0, 255,
     [](SimOptions& o, unsigned long v) { o.ssidStatus = static_cast<std::uint8_t>(v); }},
    {"--reply-kind", 0, 255,
     [](SimOptions& o, unsigned long v) { o.replyKind = static_cast<std::uint8_t>(v); }},
    {"--delay-ms", 0, 60000,
     [](SimOptions& o, unsigned long v) { o.delayMs = static_cast<unsigned>(v); }},
    {"--foreign-delay-ms", 0, 60000,
     [](SimOptions& o, unsigned long v) { o.foreignDelayMs = static_cast<unsigned>(v); }},
};

struct AddressOption {
    const char* name;
    std::optional<Ipv4Address> SimOptions::*member;
};

const AddressOption kAddressOptions[] = {
    {"--ssid-reply-from", &SimOptions::ssidReplyFrom},
    {"--report-ip", &SimOptions::reportIp},
};

struct FlagOption {
    const char* name;
    bool SimOptions::*member;
};

const FlagOption kFlagOptions[] = {
    {"--keep-ip", &SimOptions::keepIp},
    {"--silent", &SimOptions::silent},
    {"--assign-addresses", &SimOptions::assignAddresses},
    {"--allow-host-network", &SimOptions::allowHostNetwork},
};

template <typename Option, std::size_t N>
const Option* Find(const Option (&table)[N], const std::string& name) {
    for (const Option& option : table) {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

}  // namespace

ParseOutcome ParseSimOptions(int argc, const char* const* argv, SimOptions& options,
                             std::string& error) {
    ArgumentReader reader(argc, argv);
    while (reader.Next()) {
        const std::string& name = reader.Name();
        const FlagOption* flag = Find(kFlagOptions, name);
        const NumberOption* numeric = Find(kNumberOptions, name);
        const AddressOption* address = Find(kAddressOptions, name);
        if ((flag || name == "--help" || name == "-h") && reader.HasInlineValue()) {
            error = name + " takes no value";
            return ParseOutcome::Error;
        }
        if (flag) {
            options.*(flag->member) = true;
        } else if (numeric) {
            unsigned long number = 0;
            if (!ReadNumber(reader, numeric->min, numeric->max, number, error)) {
                return ParseOutcome::Error;
            }
            numeric->store(options, number);
        } else if (address) {
            const auto text = reader.Value();
            const auto ip = text ? Ipv4Address::Parse(*text) : std::nullopt;
            if (!ip) {
                error = name + " needs an IPv4 address, as in 127.0.0.99, got '" +
                        text.value_or("") + "'";
                return ParseOutcome::Error;
            }
            options.*(address->member) = *ip;
        } else if (name == "--foreign-reply") {
            const auto text = reader.Value();
            const auto device = text ? ParseDevice(*text, true) : std::nullopt;
            if (!device) {
                error = "--foreign-reply needs MAC=IP, as in 00-40-96-0a-0b-0d=127.0.0.66, got '" +
                        text.value_or("") + "'";
                return ParseOutcome::Error;
            }
            options.foreignReply = *device;
        } else if (name == "--help" || name == "-h") {
            return ParseOutcome::Help;
        } else if (name == "--device") {
            const auto text = reader.Value();
            const auto device = text ? ParseDevice(*text) : std::nullopt;
            if (!device) {
                error = "--device needs MAC=IP, as in 00-40-96-0a-0b-0c=127.0.0.7, got '" +
                        text.value_or("") + "'";
                return ParseOutcome::Error;
            }
            const bool duplicate =
                std::any_of(options.devices.begin(), options.devices.end(),
                            [&](const DeviceConfig& other) { return other.mac == device->mac; });
            if (duplicate) {
                error = "--device " + device->mac.ToString() + " is given twice";
                return ParseOutcome::Error;
            }
            options.devices.push_back(*device);
        } else if (name == "--log") {
            const auto path = reader.Value();
            if (!path || path->empty()) {
                error = "--log needs a file name";
                return ParseOutcome::Error;
            }
            options.logPath = *path;
        } else {
            error = "unknown argument '" + name + "'";
            return ParseOutcome::Error;
        }
    }
    if (options.devices.empty()) {
        error = "give at least one --device MAC=IP";
        return ParseOutcome::Error;
    }
    return ParseOutcome::Run;
}

std::string SimUsage() {
    return R"(usage: zerant-devicesim --device MAC=IP [--device MAC=IP ...] [options]

Emulates network devices that answer the Zerant device protocol, for tests and
demonstrations. It runs only inside a private network namespace (one that holds
no interface but lo), for example through scripts/netns-run.

  --device MAC=IP      one emulated device: its MAC address (aa-bb-cc-dd-ee-ff,
                       aa:bb:cc:dd:ee:ff or aabbccddeeff) and its IPv4 address;
                       repeat for several devices, each with its own MAC
  --port N             port of the multicast requests (default 2887)
  --keep-ip            accept SET IP but keep the old address
  --ssid-status N      status byte of the SET SSID reply (default 0)
  --reply-kind N       kind byte of the SET SSID reply (default 0x42)
  --silent             receive and log every datagram; act on none, answer none
  --delay-ms N         wait N ms (0 to 60000) before each answer
  --log FILE           append one line per datagram received to FILE:
                       from=ADDR:PORT to=ADDR:PORT ttl=N len=N data=HEX BYTES
  --assign-addresses   add each device address outside 127.0.0.0/8 to lo as a
                       /32, so that unicasts to it arrive; follows SET IP
  --ssid-reply-from ADDR
                       send every SET SSID reply from ADDR (an address of
                       this namespace, such as 127.0.0.99) instead of from
                       the address the request was sent to
  --report-ip ADDR     report ADDR at 38 to 41 of every reply instead of the
                       device's own address; any address, 224.0.1.40,
                       0.0.0.0 and 255.255.255.255 included
  --foreign-reply MAC=IP
                       after each lookup reply, send the same requester a
                       42-byte lookup reply of another device, MAC at 10 and
                       IP at 38 (any address), from the system's choice of
                       source address, --foreign-delay-ms later
  --foreign-delay-ms N wait N ms (0 to 60000, default 300) after a lookup
                       reply before the --foreign-reply datagram
  --allow-host-network run outside a private namespace (never in tests)
  -h, --help           show this text

Numbers are decimal or 0x hexadecimal.

Sockets: one bound to port N of any address that joins 224.0.1.40 on 127.0.0.1;
when N is not 2887 a second one on 2887, which takes SET SSID and nothing else.
Lookup and SET IP are taken on port N only; with N 2887, everything on 2887.

Behaviour of each device:
  lookup (kind 0x40, opcode 1, 17 bytes, byte 16 = 01) for its MAC: a 42-byte
    reply to the sender's address and port: length word 42, kind 0x40,
    opcode 1, the requester's source MAC at 4, its own MAC at 10, status 0 at
    16, its current IPv4 address at 38 to 41.
  SET IP (kind 0x42, opcode 6, 20 bytes) for its MAC: takes the address at
    16 to 19 at once and sends no reply; the lookup that follows reads it
    back. It keeps its address with --keep-ip, and when the new one is 0.x.x.x,
    multicast or above (224.0.0.0 and up).
  SET SSID (kind 0x42, opcode 5, element type B4 00 and length L, both
    little-endian, length word 20 + L) for its MAC: stores the value without
    one trailing 00 pad byte and replies with 42 bytes: kind --reply-kind,
    opcode 5, its MAC at 10, status --ssid-status at 16, its address at 38,
    sent from the address the request was sent to (or --ssid-reply-from).
  A unicast request counts only when sent to the device's current address;
  a multicast one only when sent to 224.0.1.40.
  Every other datagram (other MACs, unknown kinds, wrong sizes, a length word
  that disagrees with the datagram's size, more than 2048 bytes) is logged
  and ignored.

It prints one line on stdout when ready ("ready port=N devices=K"), reports
on stderr, and exits with 0 on SIGTERM or SIGINT, 2 on a bad command line or
outside a private namespace, 1 when a socket cannot be set up.
)";
}

}  // namespace devicesim
