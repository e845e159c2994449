#include "qt/CommandLine.h"

#include <getopt.h>

#include <string>
#include <string_view>

namespace {

constexpr int kExitUsage = 2;
constexpr int kVersion = 256;  // --version has no short form

constexpr const char kUsage[] = "usage: Zerant [--help | --version]\n";

constexpr const char kHelp[] =
    "\n"
    "Opens the Zerant window: it finds a network device's IPv4 address from its\n"
    "MAC address, and sets the device's address and SSID. The window takes no\n"
    "arguments; zerant-cli does the same from a shell.\n"
    "\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n";

// The option as written, without "=value".
std::string Written(std::string_view arg) {
    return std::string(arg.substr(0, arg.find('=')));
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err) {
    static const option kLongOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    optind = 0;  // start afresh
    opterr = 0;  // the messages are ours
    std::string refusal;
    int c = 0;
    // "+": stop at the first operand instead of moving it to the end.
    while (refusal.empty() && (c = getopt_long(argc, argv, "+:h", kLongOptions, nullptr)) != -1) {
        const std::string_view arg = argv[optind - 1];
        if (c == 'h') {
            std::fputs(kUsage, out);
            std::fputs(kHelp, out);
            return 0;
        } else if (c == kVersion) {
            std::fputs("Zerant " ZERANT_VERSION "\n", out);
            return 0;
        } else if (optopt != 0 && arg.starts_with("--")) {
            refusal = Written(arg) + " takes no value";
        } else if (optopt != 0) {
            refusal = std::string("unknown option '-") + static_cast<char>(optopt) + "'";
        } else {
            refusal = "unknown option '" + Written(arg) + "'";
        }
    }
    if (refusal.empty() && optind < argc)
        refusal = std::string("unexpected argument '") + argv[optind] + "'";
    if (refusal.empty())
        return std::nullopt;
    std::fprintf(err, "Zerant: %s\n", refusal.c_str());
    std::fputs(kUsage, err);
    return kExitUsage;
}
