/*
 * Turns the words of the command line into a CliParse that holds either usable options or one
 * error message. The parser scans all options with getopt_long first, noting values and the first
 * bad one, and only then judges the command word, its operands and the combination of options, so
 * that an option may stand before or after the command. The small helpers read numbers and
 * describe each command. getopt_long keeps its position in process-wide variables, so two parses
 * must not run at the same time. The help text is built separately and depends on no parse.
 */
#include "CliOptions.h"

#include <getopt.h>

#include <string_view>

#include "TerminalText.h"
#include "exchange/ExchangeMessages.h"

namespace {

// Takes digits only, so a sign, a space or a hexadecimal prefix is refused. Leading zeros count
// towards the length: "00080" gives 80, but "000080" is refused. On failure port keeps its old
// value.
bool ParsePort(const std::string& text, std::uint32_t& port) {
    // Five characters are enough for 65535 and keep the sum below at 99999 or less, so it cannot
    // overflow.
    if (text.empty() || text.size() > 5)
        return false;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // Five digits still allow 65536 to 99999, and "0" has passed the digit check too; both are
    // stopped here.
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

// A decimal number from min to max, digits only.
bool ParseCount(const std::string& text, unsigned min, unsigned max, unsigned& count) {
    // The same length limit as for a port: max must not need more than five digits. On failure
    // count is left alone, so an option keeps its default.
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

// The match is exact and respects case: "Get" or "ge" gives None, which the parser reports as an
// unknown command.
CliCommand CommandNamed(const std::string& name) {
    if (name == "get")
        return CliCommand::Get;
    if (name == "set")
        return CliCommand::Set;
    if (name == "batch")
        return CliCommand::Batch;
    return CliCommand::None;
}

// Counts the words after the command itself. ParseCliOptions indexes its operands on the strength
// of this number, so a command that reads operands[1] has to give 2 here.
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

// The wording for the message about a wrong number of arguments. It has to name as many operands
// as OperandCount gives for the same command.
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

}  // namespace

// When several things are wrong, the order of the checks decides what is reported: an unknown
// option first, then help or version as a success, then the first bad value, the command, the
// number of operands and last the combination of options. After an error the options may be partly
// filled, so a caller has to ask Ok() before using them.
CliParse ParseCliOptions(const std::vector<std::string>& args) {
    CliParse parse;
    CliOptions& o = parse.options;
    // The stored values cannot tell whether an option was given: --ssid "" leaves the SSID empty,
    // --jobs 32 equals the default, and --yes followed by --no leaves only No. These flags keep
    // that for the checks after the scan.
    bool sawYes = false;
    bool sawNo = false;
    bool sawSsid = false;
    bool sawSsidFile = false;
    bool sawBatchOption = false;
    std::string firstError;
    // Keeps the first message and lets the scan go on, so a later --help still wins: "--port x
    // --help" shows the help and not the port error.
    auto fail = [&](std::string message) {
        if (firstError.empty())
            firstError = std::move(message);
    };

    // getopt_long wants a mutable argv with a program name in front; it
    // moves the operands behind the options (the GNU order), so options may
    // follow the operands, and "--" ends the options.
    std::vector<std::string> argvText{"zerant-cli"};
    // All strings must be in place before their pointers are taken below, since growing this
    // vector afterwards could move them and leave argv pointing at freed text.
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    // An argument vector ends with a null pointer by convention. argc is taken from argvText and
    // so does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argvText.size());

    // Starting at 256 keeps these values apart from every character that getopt_long can return,
    // such as 'h', ':' and '?'.
    enum : int {
        kPort = 256,
        kSsid,
        kSsidFile,
        kJson,
        kDebug,
        kDryRun,
        kVersion,
        kInterface,
        kAllInterfaces,
        kExplain,
        kJobs,
        kPace
    };
    // The null third field makes getopt_long return the fourth one instead of storing it
    // somewhere. The row of zeros ends the table both for getopt_long and for the name search in
    // the default case below.
    static const option kLongOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, kVersion},
        {"json", no_argument, nullptr, kJson},
        {"debug", no_argument, nullptr, kDebug},
        {"dry-run", no_argument, nullptr, kDryRun},
        {"yes", no_argument, nullptr, 'y'},
        {"no", no_argument, nullptr, 'n'},
        {"ssid", required_argument, nullptr, kSsid},
        {"ssid-file", required_argument, nullptr, kSsidFile},
        {"port", required_argument, nullptr, kPort},
        {"interface", required_argument, nullptr, kInterface},
        {"all-interfaces", no_argument, nullptr, kAllInterfaces},
        {"explain", no_argument, nullptr, kExplain},
        {"jobs", required_argument, nullptr, kJobs},
        {"pace", required_argument, nullptr, kPace},
        {nullptr, 0, nullptr, 0},
    };
    // The argument that getopt_long has just read, for the messages.
    const auto current = [&] {
        // optind already points at the next argument to read, hence the step back. The bounds keep
        // the program name and the closing null pointer out.
        const int index = optind - 1;
        std::string arg =
            index > 0 && index < argc ? argv[static_cast<std::size_t>(index)] : std::string();
        // Only the name belongs in a message: "--port=abc" becomes "--port". A word that does not
        // start with "--" keeps its "=".
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos)
            arg.resize(eq);
        return arg;
    };
    // Zero, unlike 1, also makes the GNU getopt_long reset its hidden state, such as its place
    // inside a group of short options.
    optind = 0;  // a fresh scan, also after an earlier parse in this process
    opterr = 0;  // the messages are ours
    for (;;) {
        // The leading ':' makes a missing value come back as ':' and not as '?', so that it gets a
        // message of its own. No letter is followed by a colon, so no short option takes a value.
        const int c = getopt_long(argc, argv.data(), ":hyn", kLongOptions, nullptr);
        if (c == -1)
            break;
        switch (c) {
            case 'h':
                o.help = true;
                break;
            case kVersion:
                o.version = true;
                break;
            case kJson:
                o.json = true;
                break;
            case kDebug:
                o.debug = true;
                break;
            case kDryRun:
                o.dryRun = true;
                break;
            case 'y':
                sawYes = true;
                o.answer = CliAnswer::Yes;
                break;
            case 'n':
                sawNo = true;
                o.answer = CliAnswer::No;
                break;
            case kSsid:
                sawSsid = true;
                // optarg points into argvText, which goes away with this call; the assignment to a
                // string makes the copy that the caller keeps. An empty SSID is accepted and means
                // that none is set.
                o.ssid = optarg;
                break;
            case kSsidFile:
                sawSsidFile = true;
                // An empty ssidFile means later on that the option was not given, so an empty name
                // would be dropped without a word if it were stored.
                if (*optarg == '\0') {
                    fail("--ssid-file needs a file name, or - for standard input");
                } else {
                    o.ssidFile = optarg;
                }
                break;
            case kPort: {
                std::uint32_t port = 0;
                const std::string value = optarg;
                // The number goes through a local because o.port is an optional: it stays empty
                // without a valid --port, and the reader can then fall back to another port.
                if (ParsePort(value, port)) {
                    o.port = port;
                } else {
                    fail("--port needs a number from 1 to 65535, got " + CutArgument(value));
                }
                break;
            }
            case kJobs:
                // Set even when the number is bad. That does no harm, as the value error is
                // reported before the flag is looked at.
                sawBatchOption = true;
                if (!ParseCount(optarg, 1, CliOptions::kMaxJobs, o.jobs)) {
                    fail("--jobs needs a number from 1 to " + std::to_string(CliOptions::kMaxJobs) +
                         ", got " + CutArgument(optarg));
                }
                break;
            case kPace:
                sawBatchOption = true;
                // Zero is a valid pace, meaning no waiting time, so the lower limit differs from
                // that of --jobs.
                if (!ParseCount(optarg, 0, CliOptions::kMaxPaceMs, o.paceMs)) {
                    fail("--pace needs a number of milliseconds from 0 to " +
                         std::to_string(CliOptions::kMaxPaceMs) + ", got " + CutArgument(optarg));
                }
                break;
            case kInterface:
                // As with the SSID file, the empty string already stands for "not given", here for
                // the Interface setting.
                if (*optarg == '\0') {
                    fail("--interface needs an interface name or address");
                } else {
                    o.interfaceName = optarg;
                }
                break;
            case kAllInterfaces:
                o.allInterfaces = true;
                break;
            case kExplain:
                o.explain = true;
                break;
            // Reached only when the option is the last word. Otherwise the next word is taken as
            // the value whatever it looks like: in "--port --json" the port is "--json", which
            // ParsePort then refuses.
            case ':':
                fail("option " + CutArgument(current()) + " needs a value");
                break;
            default: {
                // An unknown option is reported even next to --help; so is a
                // value given to an option that takes none.
                std::string arg = current();
                // For an unknown short option optopt holds its letter. The word may be a group, so
                // for "-nx" the message names "-x" and not the whole word. A long option keeps the
                // name from current().
                if (optopt != 0 && !arg.starts_with("--"))
                    arg = std::string("-") + static_cast<char>(optopt);
                // The full word once more, because current() has cut off the "=" that tells the
                // two messages below apart.
                const std::string given = optind - 1 > 0 && optind - 1 < argc
                                              ? argv[static_cast<std::size_t>(optind - 1)]
                                              : std::string();
                // "--json=1" has a known name and an "=", so it is said to take no value;
                // "--bogus=1" has an unknown name and is reported as an unknown option.
                bool knownName = false;
                for (const option* l = kLongOptions; l->name; ++l)
                    knownName = knownName || arg == std::string("--") + l->name;
                if (knownName && given.find('=') != std::string::npos) {
                    parse.error = "option " + CutArgument(arg) + " takes no value";
                } else {
                    parse.error = "unknown option " + CutArgument(arg);
                }
                // Ends the scan at once and passes over firstError, so this message beats an
                // earlier bad value and any --help before or after it.
                return parse;
            }
        }
    }
    // The operands, in their order, behind the options that getopt_long moved.
    std::vector<std::string> operands(argv.begin() + optind, argv.begin() + argc);
    // Comes before the command is looked at, so "--help" alone is a success with the command still
    // None. A caller has to test help and version before it uses the command.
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
    // With the command word gone, operands[0] is the command's first argument and the size can be
    // compared with OperandCount.
    operands.erase(operands.begin());
    const std::size_t wanted = OperandCount(o.command);
    // "set" with only a MAC leaves 1 operand where 2 are wanted and is reported as missing
    // arguments. The test also guards the indexing at the end of this method.
    if (operands.size() != wanted) {
        parse.error = std::string(operands.size() < wanted ? "missing" : "too many") +
                      " arguments: usage is 'zerant-cli " + OperandsOf(o.command) + "'";
        return parse;
    }
    // One chain, so a single message comes out and the first match wins: "get" with both --yes and
    // --no hears that they exclude each other, not that they belong to other commands.
    if (sawYes && sawNo) {
        parse.error = "--yes and --no exclude each other";
    } else if (sawSsid && sawSsidFile) {
        parse.error = "--ssid and --ssid-file exclude each other";
    } else if ((sawSsid || sawSsidFile) && o.command != CliCommand::Set) {
        // At most one of the two flags is set here, as both together were caught just above, so
        // naming one of them is enough.
        parse.error =
            std::string(sawSsid ? "--ssid" : "--ssid-file") + " belongs to the set command";
    } else if (sawBatchOption && o.command != CliCommand::Batch) {
        parse.error = "--jobs and --pace belong to the batch command";
    } else if (o.explain && o.command != CliCommand::Get) {
        parse.error = "--explain belongs to the get command";
    } else if ((sawYes || sawNo) && o.command == CliCommand::Get) {
        parse.error = "--yes and --no belong to the set and batch commands";
    }
    if (!parse.error.empty())
        return parse;

    // The operands are passed on as text. Whether a MAC or an IP address is well formed is not
    // decided here but when the exchange is run.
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
    // A closing parenthesis directly followed by a double quote ends the raw string, so that pair
    // must not occur in the text. The last "(" of the first part is text; its counterpart opens
    // the second part, after the messages that are joined in between. Those come from
    // ExchangeMessages, so the help quotes them word for word. The options are written out here in
    // the layout that CliOptionsHelp gives, so a changed option text concerns both.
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

Options:
  --ssid SSID    (set) the SSID to set after the address; other users of
                 this machine can read a command line while it runs
  --ssid-file FILE
                 (set) read that SSID from FILE instead ("-": standard
                 input), where no process list shows it; one line end at the
                 end of the file is dropped, an empty file sets no SSID
  -y, --yes      answer Yes when the device reports another address than IP
  -n, --no       answer No to that question
                 (without either, the question is asked on the terminal when
                 standard input is one, and answered No otherwise)
  --explain      (get) then tell what this machine saw: the interface and
                 source address the lookup left by, whether 224.0.1.40 has a
                 route, whether anything came back, where the neighbour table
                 saw the MAC address, and the other interfaces the device
                 could be on (also after "Device does not answer" when
                 standard error is a terminal; with --json, as the record's
                 explain object)
  --dry-run      check the input as the command would and send no SET
                 request: batch checks every row and sends nothing, set
                 checks MAC, IP and SSID, then only looks the device up and
                 prints the address it reports (result checked), get is
                 unchanged (a lookup changes nothing)
  --jobs N       (batch) run up to N rows at once, 1 to 64 (default 32), each
                 on an endpoint of its own with the window's own requests and
                 time-outs; results keep the file's order; rows for the same
                 device or address run in turn; 1 runs the rows one after
                 another
  --pace MS      (batch) let at least MS milliseconds pass between two
                 requests, 0 to 1000 (default 1: at most one request per
                 millisecond, which a network and small devices can take); 0
                 sends as fast as the rows go
  --json         print one JSON object per exchange on standard output, with
                 the keys command, line (batch), mac, requestedIp, ssid, ip,
                 result and message; result is ok, checked, invalid-input,
                 no-answer, send-failed, refused, declined, interrupted or
                 error
  --port N       multicast the requests to port N (1 to 65535) for this run,
                 instead of the UDP_PORT setting
  --interface NAME|ADDRESS
                 send the multicast requests out of that interface only (its
                 name, or one of its IPv4 addresses), instead of the one the
                 routing table picks or the Interface setting
  --all-interfaces
                 send each lookup out of every interface that is up, carries
                 multicast and has an IPv4 address; a set exchange first looks
                 the device up, then runs on the interface it answered by
  --debug        show the endpoint's diagnostics for this run, and each
                 settings value that was refused (file, line, default used)
  -h, --help     show this text
  --version      show the version
Options may come before or after the arguments, short ones may be grouped, a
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
