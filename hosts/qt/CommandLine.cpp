/*
 * Decides from the arguments alone whether the program ends at once or goes on to open its window.
 * Options are read in order and the first one settles the result: help or version prints to out
 * and gives 0, while a bad one fills refusal and stops the loop. A refusal, or an operand left
 * after the loop, goes to err with the usage line.
 */
#include "qt/CommandLine.h"

#include <getopt.h>

#include <string>
#include <string_view>

#include "framework/Translatable.h"

namespace {

constexpr int kExitUsage = 2;
// Lies above every char value, so it cannot collide with an option letter that getopt_long
// returns.
constexpr int kVersion = 256;  // --version has no short form

constexpr const char kUsage[] = N_("usage: Zerant [--help | --version]\n");

constexpr const char kHelp[] =
    N_("\n"
       "Opens the Zerant window: it finds a network device's IPv4 address from its\n"
       "MAC address, and sets the device's address and SSID. The window takes no\n"
       "arguments; zerant-cli does the same from a shell.\n"
       "\n"
       "  -h, --help     show this text\n"
       "      --version  show the version\n");

// The option as written, without "=value".
std::string Written(std::string_view arg) {
    return std::string(arg.substr(0, arg.find('=')));
}

}  // namespace

std::optional<int> HandleCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err,
                                     const std::function<Translator()>& openTexts) {
    // The texts in the user's language, opened only when one is to be shown.
    std::optional<Translator> opened;
    const auto Texts = [&]() -> const Translator& {
        if (!opened)
            opened = openTexts ? openTexts() : Translator();
        return *opened;
    };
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
            std::fputs(Texts()(kUsage).c_str(), out);
            std::fputs(Texts()(kHelp).c_str(), out);
            return 0;
        } else if (c == kVersion) {
            std::fputs("Zerant " ZERANT_VERSION "\n", out);
            return 0;
        } else if (optopt != 0 && arg.starts_with("--")) {
            // For "--help=x" getopt_long sets optopt to the option's value, here 'h'; an unknown
            // long option leaves it 0.
            refusal = Texts().Format(N_("%s takes no value"), {Written(arg)});
        } else if (optopt != 0) {
            // In a cluster such as "-xh" optind has not moved past the argument yet, so arg is the
            // one before it; only optopt names the letter.
            refusal = Texts().Format(N_("unknown option '%s'"),
                                     {std::string("-") + static_cast<char>(optopt)});
        } else {
            refusal = Texts().Format(N_("unknown option '%s'"), {Written(arg)});
        }
    }
    // A lone "--" is consumed and leaves optind equal to argc, so the window opens; "-- x" is
    // refused for x.
    if (refusal.empty() && optind < argc)
        refusal = Texts().Format(N_("unexpected argument '%s'"), {argv[optind]});
    if (refusal.empty())
        return std::nullopt;
    std::fprintf(err, "Zerant: %s\n", refusal.c_str());
    std::fputs(Texts()(kUsage).c_str(), err);
    return kExitUsage;
}
