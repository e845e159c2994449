#include "SimOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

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

// MAC=IP, then any of ",silent" and ",keep-ip" for this device alone.
// anyAddress: the IP may be one no device could take (a group, 0.0.0.0, ...).
std::optional<DeviceConfig> ParseDevice(std::string_view text, bool anyAddress = false) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const auto mac = MacAddress::Parse(text.substr(0, equals));
    std::string_view rest = text.substr(equals + 1);
    const std::size_t comma = std::min(rest.find(','), rest.size());
    const auto ip = Ipv4Address::Parse(rest.substr(0, comma));
    if (!mac || !ip || (!anyAddress && !ip->IsUsableByDevice()))
        return std::nullopt;
    DeviceConfig device{*mac, *ip};
    rest.remove_prefix(comma);
    while (!rest.empty()) {
        rest.remove_prefix(1);  // the comma
        const std::size_t end = std::min(rest.find(','), rest.size());
        const std::string_view flag = rest.substr(0, end);
        if (flag == "silent") {
            device.silent = true;
        } else if (flag == "keep-ip") {
            device.keepIp = true;
        } else {
            return std::nullopt;
        }
        rest.remove_prefix(end);
    }
    return device;
}

// Values of the long options that have no short form: above every character.
enum LongOnly : int {
    kSsidStatus = 256,
    kReplyKind,
    kDelayMs,
    kAssignAddresses,
    kAllowHostNetwork,
    kVersion,
    kSsidReplyFrom,
    kReportIp,
    kForeignReply,
    kForeignDelayMs,
    kInterface,
};

constexpr const char kShortOptions[] = "-:d:p:ksl:h";

const option kLongOptions[] = {
    {"device", required_argument, nullptr, 'd'},
    {"port", required_argument, nullptr, 'p'},
    {"keep-ip", no_argument, nullptr, 'k'},
    {"ssid-status", required_argument, nullptr, kSsidStatus},
    {"reply-kind", required_argument, nullptr, kReplyKind},
    {"silent", no_argument, nullptr, 's'},
    {"delay-ms", required_argument, nullptr, kDelayMs},
    {"log", required_argument, nullptr, 'l'},
    {"assign-addresses", no_argument, nullptr, kAssignAddresses},
    {"allow-host-network", no_argument, nullptr, kAllowHostNetwork},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"ssid-reply-from", required_argument, nullptr, kSsidReplyFrom},
    {"report-ip", required_argument, nullptr, kReportIp},
    {"foreign-reply", required_argument, nullptr, kForeignReply},
    {"foreign-delay-ms", required_argument, nullptr, kForeignDelayMs},
    {"interface", required_argument, nullptr, kInterface},
    {nullptr, 0, nullptr, 0},
};

bool IsShortOption(int c) {
    return c > 0 && c < 256 && c != ':' && c != '-' &&
           std::string_view(kShortOptions).find(static_cast<char>(c)) != std::string_view::npos;
}

// "--name" of a long option's value, "-c" of a short one's.
std::string OptionName(int value) {
    for (const option& o : kLongOptions) {
        if (o.name && o.val == value)
            return std::string("--") + o.name;
    }
    return std::string("-") + static_cast<char>(value);
}

// The option as written in a long argument: "--name" without "=value".
std::string LongArgumentName(std::string_view arg) {
    return std::string(arg.substr(0, arg.find('=')));
}

bool ReadNumber(const std::string& name, const char* text, unsigned long min, unsigned long max,
                unsigned long& value, std::string& error) {
    const auto number = ParseNumber(text, max);
    if (!number || *number < min) {
        error = name + ": '" + text + "' is not a number from " + std::to_string(min) + " to " +
                std::to_string(max);
        return false;
    }
    value = *number;
    return true;
}

struct NumberOption {
    int value;
    unsigned long min;
    unsigned long max;
    void (*store)(SimOptions&, unsigned long);
};

const NumberOption kNumberOptions[] = {
    {'p', 1, 65535, [](SimOptions& o, unsigned long v) { o.port = static_cast<std::uint16_t>(v); }},
    {kSsidStatus, 0, 255,
     [](SimOptions& o, unsigned long v) { o.ssidStatus = static_cast<std::uint8_t>(v); }},
    {kReplyKind, 0, 255,
     [](SimOptions& o, unsigned long v) { o.replyKind = static_cast<std::uint8_t>(v); }},
    {kDelayMs, 0, 60000,
     [](SimOptions& o, unsigned long v) { o.delayMs = static_cast<unsigned>(v); }},
    {kForeignDelayMs, 0, 60000,
     [](SimOptions& o, unsigned long v) { o.foreignDelayMs = static_cast<unsigned>(v); }},
};

struct AddressOption {
    int value;
    std::optional<Ipv4Address> SimOptions::*member;
};

const AddressOption kAddressOptions[] = {
    {kSsidReplyFrom, &SimOptions::ssidReplyFrom},
    {kReportIp, &SimOptions::reportIp},
};

struct FlagOption {
    int value;
    bool SimOptions::*member;
};

const FlagOption kFlagOptions[] = {
    {'k', &SimOptions::keepIp},
    {'s', &SimOptions::silent},
    {kAssignAddresses, &SimOptions::assignAddresses},
    {kAllowHostNetwork, &SimOptions::allowHostNetwork},
};

template <typename Option, std::size_t N>
const Option* Find(const Option (&table)[N], int value) {
    for (const Option& option : table) {
        if (value == option.value)
            return &option;
    }
    return nullptr;
}

// The one-line message of a getopt_long refusal ('?' or ':'). arg is the
// argument getopt_long has just stepped past.
std::string RefusalMessage(int result, std::string_view arg) {
    const bool longArg = arg.starts_with("--");
    if (result == ':')
        return (longArg ? LongArgumentName(arg) : OptionName(optopt)) + " needs a value";
    // optopt is 0 for an unknown or ambiguous long option; the value of a
    // known one that was given "=value" although it takes none; the
    // character of an unknown short one.
    if (optopt == 0 && longArg) {
        const std::string name = LongArgumentName(arg);
        const auto matches =
            std::count_if(std::begin(kLongOptions), std::end(kLongOptions), [&](const option& o) {
                return o.name && std::string_view(o.name).starts_with(name.substr(2));
            });
        return (matches > 1 ? "ambiguous option '" : "unknown option '") + name + "'";
    }
    if (!IsShortOption(optopt) && optopt < 256)
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    return OptionName(optopt) + " takes no value";
}

}  // namespace

ParseOutcome ParseSimOptions(int argc, const char* const* argv, SimOptions& options,
                             std::string& error) {
    // getopt_long keeps its place in globals and takes a modifiable array.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(const_cast<char*>(argv[i]));
    args.push_back(nullptr);
    optind = 0;  // start afresh, also after an earlier parse
    opterr = 0;  // messages are ours, one line each

    int c = 0;
    while ((c = getopt_long(argc, args.data(), kShortOptions, kLongOptions, nullptr)) != -1) {
        const FlagOption* flag = Find(kFlagOptions, c);
        const NumberOption* numeric = Find(kNumberOptions, c);
        const AddressOption* address = Find(kAddressOptions, c);
        if (c == '?' || c == ':') {
            error = RefusalMessage(c, args[optind - 1]);
            return ParseOutcome::Error;
        } else if (c == 1) {
            error = std::string("unexpected argument '") + optarg + "'";
            return ParseOutcome::Error;
        } else if (flag) {
            options.*(flag->member) = true;
        } else if (numeric) {
            unsigned long number = 0;
            if (!ReadNumber(OptionName(c), optarg, numeric->min, numeric->max, number, error))
                return ParseOutcome::Error;
            numeric->store(options, number);
        } else if (address) {
            const auto ip = Ipv4Address::Parse(optarg);
            if (!ip) {
                error = OptionName(c) + " needs an IPv4 address, as in 127.0.0.99, got '" + optarg +
                        "'";
                return ParseOutcome::Error;
            }
            options.*(address->member) = *ip;
        } else if (c == kForeignReply) {
            const auto device = ParseDevice(optarg, true);
            if (!device) {
                error = std::string(
                            "--foreign-reply needs MAC=IP, as in "
                            "00-40-96-0a-0b-0d=127.0.0.66, got '") +
                        optarg + "'";
                return ParseOutcome::Error;
            }
            options.foreignReply = *device;
        } else if (c == 'h') {
            return ParseOutcome::Help;
        } else if (c == kVersion) {
            return ParseOutcome::Version;
        } else if (c == 'd') {
            const auto device = ParseDevice(optarg);
            if (!device) {
                error = std::string(
                            "--device needs MAC=IP[,silent][,keep-ip], as in "
                            "00-40-96-0a-0b-0c=127.0.0.7, got '") +
                        optarg + "'";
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
        } else if (c == kInterface) {
            if (*optarg == '\0') {
                error = "--interface needs an interface name";
                return ParseOutcome::Error;
            }
            options.interfaceName = optarg;
        } else if (c == 'l') {
            if (*optarg == '\0') {
                error = "--log needs a file name";
                return ParseOutcome::Error;
            }
            options.logPath = optarg;
        }
    }
    // Whatever follows "--" is an argument, and the emulator takes none.
    if (optind < argc) {
        error = std::string("unexpected argument '") + argv[optind] + "'";
        return ParseOutcome::Error;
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
no interface but lo, or only lo and veth links and no default route), such as
the one this command opens a shell in:

  unshare --user --map-root-user --net sh -c 'ip link set lo up &&
      ip route add 224.0.0.0/4 dev lo src 127.0.0.1 && exec sh'

  -d, --device MAC=IP[,silent][,keep-ip]
                         one emulated device: its MAC address
                         (aa-bb-cc-dd-ee-ff, aa:bb:cc:dd:ee:ff or aabbccddeeff)
                         and its IPv4 address; repeat for several devices,
                         each with its own MAC. ",silent" and ",keep-ip" give
                         this device alone the behaviour of --silent and
                         --keep-ip (a site where some devices are unplugged
                         or keep their address)
  -p, --port N           port of the multicast requests (default 2887)
  -k, --keep-ip          accept SET IP but keep the old address
      --ssid-status N    status byte of the SET SSID reply (default 0)
      --reply-kind N     kind byte of the SET SSID reply (default 0x42)
  -s, --silent           receive and log every datagram; act on none, answer
                         none
      --delay-ms N       wait N ms (0 to 60000) before each answer
  -l, --log FILE         append one line per datagram received to FILE:
                         from=ADDR:PORT to=ADDR:PORT ttl=N len=N data=HEX BYTES
      --assign-addresses add each device address outside 127.0.0.0/8 to lo as
                         a /32, so that unicasts to it arrive; follows SET IP
      --ssid-reply-from ADDR
                         send every SET SSID reply from ADDR (an address of
                         this namespace, such as 127.0.0.99) instead of from
                         the address the request was sent to
      --report-ip ADDR   report ADDR at 38 to 41 of every reply instead of the
                         device's own address; any address, 224.0.1.40,
                         0.0.0.0 and 255.255.255.255 included
      --foreign-reply MAC=IP
                         after each lookup reply, send the same requester a
                         42-byte lookup reply of another device, MAC at 10
                         and IP (any address) at 38, from the system's choice
                         of source address, --foreign-delay-ms later
      --foreign-delay-ms N
                         wait N ms (0 to 60000, default 300) after a lookup
                         reply before the --foreign-reply datagram
      --interface NAME   join 224.0.1.40 on interface NAME instead of lo: the
                         device sits on that link (a veth link of a private
                         namespace; refused in any other namespace)
      --allow-host-network
                         run outside a private namespace (never in tests)
  -h, --help             show this text
      --version          show the version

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

std::string SimVersion() {
    return "zerant-devicesim " ZERANT_VERSION "\n";
}

}  // namespace devicesim
