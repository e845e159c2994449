#include "CliOptions.h"

#include <string_view>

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

}  // namespace

CliParse ParseCliOptions(const std::vector<std::string>& args) {
    CliParse parse;
    CliOptions& o = parse.options;
    std::vector<std::string> operands;
    bool sawYes = false;
    bool sawNo = false;
    bool sawSsid = false;
    std::string firstError;
    auto fail = [&](std::string message) {
        if (firstError.empty())
            firstError = std::move(message);
    };

    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (const std::size_t eq = arg.find('=');
            arg.starts_with("--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const bool takesValue = name == "--port" || name == "--ssid";
        if (!takesValue && inlineValue) {
            fail("option '" + name + "' takes no value");
            continue;
        }
        std::string value;
        if (takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                fail("option '" + name + "' needs a value");
                continue;
            }
        }
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--json") {
            o.json = true;
        } else if (name == "--debug") {
            o.debug = true;
        } else if (name == "--dry-run") {
            o.dryRun = true;
        } else if (name == "--yes" || name == "-y") {
            sawYes = true;
            o.answer = CliAnswer::Yes;
        } else if (name == "--no" || name == "-n") {
            sawNo = true;
            o.answer = CliAnswer::No;
        } else if (name == "--ssid") {
            sawSsid = true;
            o.ssid = value;
        } else if (name == "--port") {
            std::uint32_t port = 0;
            if (ParsePort(value, port)) {
                o.port = port;
            } else {
                fail("--port needs a number from 1 to 65535, got '" + value + "'");
            }
        } else {
            // An unknown option is reported even next to --help.
            parse.error = "unknown option '" + name + "'";
            return parse;
        }
    }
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
        parse.error = "unknown command '" + operands.front() + "'";
        return parse;
    }
    operands.erase(operands.begin());
    const std::size_t wanted = OperandCount(o.command);
    if (operands.size() != wanted) {
        parse.error = std::string(operands.size() < wanted ? "missing" : "too many") +
                      " arguments: usage is 'zerant-cli " + OperandsOf(o.command) + "'";
        return parse;
    }
    if (sawYes && sawNo) {
        parse.error = "--yes and --no exclude each other";
    } else if (sawSsid && o.command != CliCommand::Set) {
        parse.error = "--ssid belongs to the set command";
    } else if (o.dryRun && o.command != CliCommand::Batch) {
        parse.error = "--dry-run belongs to the batch command";
    } else if ((sawYes || sawNo) && o.command == CliCommand::Get) {
        parse.error = "--yes and --no belong to the set and batch commands";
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
    return R"(usage: zerant-cli get MAC [options]
       zerant-cli set MAC IP [--ssid SSID] [--yes | --no] [options]
       zerant-cli batch FILE [--dry-run] [--yes | --no] [options]

Finds and sets the IPv4 address and the SSID of a network device from its MAC
address, with the same rules, messages and time-outs as the Zerant window.

Commands:
  get MAC        look the device up and print its IP address
  set MAC IP     assign IP to the device, read the address back and print the
                 address the device reports; with --ssid, then set its SSID
                 and print the device's verdict
  batch FILE     one set exchange per row of the CSV file FILE, whose header
                 is mac,ip,ssid (the ssid column may be left out or empty)

MAC is 6 or 12 hexadecimal digits, or six pairs with any separators
(00-40-96-0a-0b-0c, 00:40:96:0a:0b:0c); 6 digits complete 00-40-96. IP is a
dotted IPv4 address of at most 15 characters.

Options:
  --ssid SSID    (set) the SSID to set after the address
  --yes, -y      answer Yes when the device reports another address than IP
  --no, -n       answer No to that question
                 (without either, the question is asked on the terminal when
                 standard input is one, and answered No otherwise)
  --dry-run      (batch) check every row and send nothing
  --json         print one JSON object per exchange on standard output, with
                 mac, ip, result, message (and ssid, line where they apply);
                 result is ok, invalid-input, no-answer, refused, declined or
                 error
  --port N       multicast the requests to port N (1 to 65535) for this run,
                 instead of the UDP_PORT setting
  --debug        show the endpoint's diagnostics for this run, and each
                 settings value that was refused (file, line, default used)
  -h, --help     show this text
  --version      show the version

Every message box of the window is printed on standard error as one line,
"Caption: text"; a line break inside a text is printed as one space. batch
prints a progress line per row and a summary on standard error.

Exit status:
  0  success
  1  any other failure, results that could not be written among them
  2  usage error or refused input ()" +
           std::string(ExchangeMessages::kInvalidMacId) + ", " +
           ExchangeMessages::kInvalidIpAddress + ",\n     " + ExchangeMessages::kSsidTooLong +
           R"(, an argument longer than its entry takes, a FILE that
     cannot be read or has no valid header)
  3  the device does not answer (any time-out)
  4  the device refused the SSID, or the question was answered No
  5  (batch) at least one row was skipped or failed
)";
}
