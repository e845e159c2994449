#include "CliOptions.h"

#include <getopt.h>

#include <string_view>

#include "CliOptionTable.h"
#include "TerminalText.h"
#include "exchange/ExchangeMessages.h"

namespace {

bool ParsePort(const std::string& text, std::uint32_t& port) {
    if (text.empty() || text.size() > 5)
        return false;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

// A decimal number from min to max, digits only.
bool ParseCount(const std::string& text, unsigned min, unsigned max, unsigned& count) {
    if (text.empty() || text.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < min || value > max)
        return false;
    count = value;
    return true;
}

CliCommand CommandNamed(const std::string& name) {
    if (name == "get")
        return CliCommand::Get;
    if (name == "set")
        return CliCommand::Set;
    if (name == "batch")
        return CliCommand::Batch;
    return CliCommand::None;
}

std::size_t OperandCount(CliCommand command) {
    switch (command) {
        case CliCommand::Get:
            return 1;
        case CliCommand::Set:
            return 2;
        case CliCommand::Batch:
            return 1;
        case CliCommand::None:
            break;
    }
    return 0;
}

const char* OperandsOf(CliCommand command) {
    switch (command) {
        case CliCommand::Get:
            return "get MAC";
        case CliCommand::Set:
            return "set MAC IP";
        case CliCommand::Batch:
            return "batch FILE";
        case CliCommand::None:
            break;
    }
    return "";
}

// The getopt_long table of the option table: an option with a short name
// returns it, any other 256 + its index.
constexpr int kLongOnly = 256;

const std::vector<option>& LongOptions() {
    static const std::vector<option> options = [] {
        std::vector<option> list;
        const std::span<const CliOptionSpec> table = CliOptionTable();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const CliOptionSpec& spec = table[i];
            list.push_back({spec.name, spec.argument ? required_argument : no_argument, nullptr,
                            spec.shortName ? spec.shortName : kLongOnly + static_cast<int>(i)});
        }
        list.push_back({nullptr, 0, nullptr, 0});
        return list;
    }();
    return options;
}

// ":hyn": the short names; a missing value is reported as ':'.
const std::string& ShortOptions() {
    static const std::string text = [] {
        std::string shorts = ":";
        for (const CliOptionSpec& spec : CliOptionTable()) {
            if (spec.shortName)
                shorts += spec.shortName;
        }
        return shorts;
    }();
    return text;
}

// The option that getopt_long returned, or nullptr for ':' and '?'.
const CliOptionSpec* OptionOf(int c) {
    const std::span<const CliOptionSpec> table = CliOptionTable();
    if (c >= kLongOnly && static_cast<std::size_t>(c - kLongOnly) < table.size())
        return &table[static_cast<std::size_t>(c - kLongOnly)];
    for (const CliOptionSpec& spec : table) {
        if (spec.shortName && spec.shortName == c)
            return &spec;
    }
    return nullptr;
}

// "--jobs and --pace belong to the batch command": the options, and the
// commands that take the first of them.
std::string Misplaced(std::initializer_list<CliOptionId> ids) {
    std::string names;
    for (const CliOptionId id : ids)
        names += std::string(names.empty() ? "--" : " and --") + CliOption(id).name;
    const unsigned commands = CliOption(*ids.begin()).commands;
    std::string takers;
    int count = 0;
    for (const auto& [bit, name] : {std::pair{kTakenByGet, "get"}, std::pair{kTakenBySet, "set"},
                                    std::pair{kTakenByBatch, "batch"}}) {
        if (commands & bit) {
            takers += std::string(takers.empty() ? "" : " and ") + name;
            ++count;
        }
    }
    return names + (ids.size() == 1 ? " belongs" : " belong") + " to the " + takers +
           (count == 1 ? " command" : " commands");
}

}  // namespace

CliParse ParseCliOptions(const std::vector<std::string>& args) {
    CliParse parse;
    CliOptions& o = parse.options;
    bool sawYes = false;
    bool sawNo = false;
    bool sawSsid = false;
    bool sawSsidFile = false;
    bool sawBatchOption = false;
    std::string firstError;
    auto fail = [&](std::string message) {
        if (firstError.empty())
            firstError = std::move(message);
    };

    // getopt_long wants a mutable argv with a program name in front; it
    // moves the operands behind the options (the GNU order), so options may
    // follow the operands, and "--" ends the options.
    std::vector<std::string> argvText{"zerant-cli"};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argvText.size());

    const option* const kLongOptions = LongOptions().data();
    // The argument that getopt_long has just read, for the messages.
    const auto current = [&] {
        const int index = optind - 1;
        std::string arg =
            index > 0 && index < argc ? argv[static_cast<std::size_t>(index)] : std::string();
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos)
            arg.resize(eq);
        return arg;
    };
    optind = 0;  // a fresh scan, also after an earlier parse in this process
    opterr = 0;  // the messages are ours
    for (;;) {
        const int c = getopt_long(argc, argv.data(), ShortOptions().c_str(), kLongOptions, nullptr);
        if (c == -1)
            break;
        if (c == ':') {
            fail("option " + CutArgument(current()) + " needs a value");
            continue;
        }
        const CliOptionSpec* const spec = OptionOf(c);
        if (!spec) {
            // An unknown option is reported even next to --help; so is a
            // value given to an option that takes none.
            std::string arg = current();
            if (optopt != 0 && !arg.starts_with("--"))
                arg = std::string("-") + static_cast<char>(optopt);
            const std::string given = optind - 1 > 0 && optind - 1 < argc
                                          ? argv[static_cast<std::size_t>(optind - 1)]
                                          : std::string();
            bool knownName = false;
            for (const CliOptionSpec& each : CliOptionTable())
                knownName = knownName || arg == std::string("--") + each.name;
            if (knownName && given.find('=') != std::string::npos) {
                parse.error = "option " + CutArgument(arg) + " takes no value";
            } else {
                parse.error = "unknown option " + CutArgument(arg);
            }
            return parse;
        }
        switch (spec->id) {
            case CliOptionId::Help:
                o.help = true;
                break;
            case CliOptionId::Version:
                o.version = true;
                break;
            case CliOptionId::Json:
                o.json = true;
                break;
            case CliOptionId::Debug:
                o.debug = true;
                break;
            case CliOptionId::DryRun:
                o.dryRun = true;
                break;
            case CliOptionId::Yes:
                sawYes = true;
                o.answer = CliAnswer::Yes;
                break;
            case CliOptionId::No:
                sawNo = true;
                o.answer = CliAnswer::No;
                break;
            case CliOptionId::Ssid:
                sawSsid = true;
                o.ssid = optarg;
                break;
            case CliOptionId::SsidFile:
                sawSsidFile = true;
                if (*optarg == '\0') {
                    fail("--ssid-file needs a file name, or - for standard input");
                } else {
                    o.ssidFile = optarg;
                }
                break;
            case CliOptionId::Port: {
                std::uint32_t port = 0;
                const std::string value = optarg;
                if (ParsePort(value, port)) {
                    o.port = port;
                } else {
                    fail("--port needs a number from 1 to 65535, got " + CutArgument(value));
                }
                break;
            }
            case CliOptionId::Jobs:
                sawBatchOption = true;
                if (!ParseCount(optarg, 1, CliOptions::kMaxJobs, o.jobs)) {
                    fail("--jobs needs a number from 1 to " + std::to_string(CliOptions::kMaxJobs) +
                         ", got " + CutArgument(optarg));
                }
                break;
            case CliOptionId::Pace:
                sawBatchOption = true;
                if (!ParseCount(optarg, 0, CliOptions::kMaxPaceMs, o.paceMs)) {
                    fail("--pace needs a number of milliseconds from 0 to " +
                         std::to_string(CliOptions::kMaxPaceMs) + ", got " + CutArgument(optarg));
                }
                break;
            case CliOptionId::Interface:
                if (*optarg == '\0') {
                    fail("--interface needs an interface name or address");
                } else {
                    o.interfaceName = optarg;
                }
                break;
            case CliOptionId::AllInterfaces:
                o.allInterfaces = true;
                break;
            case CliOptionId::Explain:
                o.explain = true;
                break;
        }
    }
    // The operands, in their order, behind the options that getopt_long moved.
    std::vector<std::string> operands(argv.begin() + optind, argv.begin() + argc);
    if (o.help || o.version)
        return parse;
    if (!firstError.empty()) {
        parse.error = firstError;
        return parse;
    }

    if (operands.empty()) {
        parse.error = "no command given (get, set or batch)";
        return parse;
    }
    o.command = CommandNamed(operands.front());
    if (o.command == CliCommand::None) {
        parse.error = "unknown command " + CutArgument(operands.front());
        return parse;
    }
    operands.erase(operands.begin());
    const std::size_t wanted = OperandCount(o.command);
    if (operands.size() != wanted) {
        parse.error = std::string(operands.size() < wanted ? "missing" : "too many") +
                      " arguments: usage is 'zerant-cli " + OperandsOf(o.command) + "'";
        return parse;
    }
    const auto takes = [&](CliOptionId id) { return CliCommandTakes(o.command, id); };
    if (sawYes && sawNo) {
        parse.error = "--yes and --no exclude each other";
    } else if (sawSsid && sawSsidFile) {
        parse.error = "--ssid and --ssid-file exclude each other";
    } else if (sawSsid && !takes(CliOptionId::Ssid)) {
        parse.error = Misplaced({CliOptionId::Ssid});
    } else if (sawSsidFile && !takes(CliOptionId::SsidFile)) {
        parse.error = Misplaced({CliOptionId::SsidFile});
    } else if (sawBatchOption && !takes(CliOptionId::Jobs)) {
        parse.error = Misplaced({CliOptionId::Jobs, CliOptionId::Pace});
    } else if (o.explain && !takes(CliOptionId::Explain)) {
        parse.error = Misplaced({CliOptionId::Explain});
    } else if ((sawYes || sawNo) && !takes(CliOptionId::Yes)) {
        parse.error = Misplaced({CliOptionId::Yes, CliOptionId::No});
    }
    if (!parse.error.empty())
        return parse;

    switch (o.command) {
        case CliCommand::Get:
            o.mac = operands[0];
            break;
        case CliCommand::Set:
            o.mac = operands[0];
            o.ip = operands[1];
            break;
        case CliCommand::Batch:
            o.file = operands[0];
            break;
        case CliCommand::None:
            break;
    }
    return parse;
}

std::string CliUsage() {
    return R"(usage: zerant-cli get MAC [--explain] [--dry-run] [options]
       zerant-cli set MAC IP [--ssid SSID | --ssid-file FILE] [--dry-run]
                        [--yes | --no] [options]
       zerant-cli batch FILE [--dry-run] [--yes | --no] [--jobs N] [--pace MS]
                        [options]

Finds and sets the IPv4 address and the SSID of a network device from its MAC
address, with the same rules, messages and time-outs as the Zerant window.

Commands:
  get MAC        look the device up and print its IP address
  set MAC IP     assign IP to the device, read the address back and print the
                 address the device reports; with --ssid, then set its SSID
                 and print the device's verdict
  batch FILE     one set exchange per row of the CSV file FILE ("-": standard
                 input), whose header is mac,ip,ssid (the ssid column may be
                 left out or empty); at most 16777216 bytes, 100000 rows and
                 8192 bytes a line, else nothing is sent

MAC is 6 or 12 hexadecimal digits, or six pairs with any separators
(00-40-96-0a-0b-0c, 00:40:96:0a:0b:0c); 6 digits complete 00-40-96. IP is a
dotted IPv4 address of at most 15 characters. An SSID holds no line break.

)" + CliOptionsHelp() +
           R"(Options may come before or after the arguments, short ones may be grouped, a
value may follow "=" (--port=3000), and "--" ends the options.

Every message box of the window is printed on standard error as one line,
"Caption: text" (set without --json prints the device's SSID verdict once,
on standard output); a line break inside a text is printed as one space.
batch prints a progress line per row and a summary on standard error, the
rows in the file's order; with --jobs above 1, a row's question is asked
while the other rows go on, one question at a time, and a terminal shows a
line with the rows done, answered, silent, failed, skipped and interrupted.
SIGINT or SIGTERM ends the run after reporting the exchange in flight as
interrupted; no request leaves after it.

Exit status:
  0  success
  1  any other failure, results that could not be written among them
  2  usage error or refused input ()" +
           std::string(ExchangeMessages::kInvalidMacId) + ", " +
           ExchangeMessages::kInvalidIpAddress + ",\n     " + ExchangeMessages::kSsidTooLong +
           R"(, an argument longer than its entry takes, an SSID with a
     line break, an --ssid-file that cannot be read or holds more than 4096
     bytes, a FILE that cannot be read, has no valid header or is past the
     limits)
  3  the device does not answer (any time-out)
  4  the device refused the SSID, or the question was answered No
  5  (batch) at least one row was skipped or failed
  6  a request could not be sent (the system's reason is printed)
  130, 143  ended by SIGINT or SIGTERM
)";
}
