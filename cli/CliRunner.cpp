#include "CliRunner.h"

#include <unistd.h>

#include <optional>
#include <ostream>

#include "BatchRunner.h"
#include "CliOptions.h"
#include "JsonWriter.h"
#include "LookupExplanation.h"
#include "ResultRecord.h"
#include "SsidFile.h"
#include "TerminalText.h"
#include "WindowSession.h"
#include "exchange/ExchangeMessages.h"
#include "net/CDeviceSocket.h"
#include "system/NeighbourTable.h"
#include "system/NetworkInterfaces.h"

namespace {

// For refused input, the argument as it was given, with every invisible
// character spelled out, and what the entry takes.
std::string RefusedArgument(const CliOptions& options, const std::string& boxText) {
    if (boxText == ExchangeMessages::kInvalidMacId) {
        return "the MAC address given is " + JsonWriter::Quote(options.mac) +
               "; it takes 6 or 12 hexadecimal digits, or six pairs with separators";
    }
    if (boxText == ExchangeMessages::kInvalidIpAddress) {
        return "the IP address given is " + JsonWriter::Quote(options.ip) +
               "; it takes a dotted IPv4 address such as 10.0.0.7";
    }
    return {};
}

// An interface option that names nothing usable: why, else empty. Nothing
// has been sent then.
std::string InterfaceRefusal(const CliOptions& options) {
    if (options.allInterfaces && !options.interfaceName.empty())
        return "--interface and --all-interfaces exclude each other";
    if (!options.interfaceName.empty()) {
        const InterfaceChoice choice =
            ChooseInterface(ListNetworkInterfaces(), options.interfaceName);
        if (!choice.chosen) {
            // The reason names the argument too: both are cut.
            const std::string& name = options.interfaceName;
            const std::string shown = CutArgument(name, "");
            std::string why = choice.error;
            for (std::size_t at = 0; (at = why.find(name, at)) != std::string::npos;
                 at += shown.size())
                why.replace(at, name.size(), shown);
            return "--interface " + shown + ": " + why;
        }
    }
    if (options.allInterfaces && LookupInterfaces(ListNetworkInterfaces()).empty())
        return "--all-interfaces: no interface is up, carries multicast and has an IPv4 address";
    return {};
}

int RunExchange(const CliOptions& options, std::ostream& out, std::ostream& err) {
    const bool set = options.command == CliCommand::Set;
    WindowSession session(options, err);
    // In text mode the verdict is a result, printed once, on standard output.
    session.verdictPrintedByCaller = set && !options.json;
    ExchangeOutcome outcome;
    const bool opened = session.Run([&] {
        if (!set) {
            outcome = session.Lookup(options.mac);
        } else if (options.dryRun) {
            outcome = session.CheckSet(options.mac, options.ip, options.ssid);
        } else {
            outcome = session.Set(options.mac, options.ip, options.ssid);
        }
    });
    if (!opened) {
        outcome.result = ExchangeResult::Error;
        outcome.mac = options.mac;
        outcome.message = session.LastBoxText();
    }
    // What this machine saw of the lookup: asked for, or after "Device does
    // not answer" on a terminal. With --json an asked-for explanation is part
    // of the record instead of text.
    const bool silence = outcome.result == ExchangeResult::NoAnswer;
    std::optional<LookupFacts> facts;
    if (opened && !set && (options.explain || (silence && isatty(STDERR_FILENO)))) {
        facts.emplace();
        facts->record = session.LastRecord();
        facts->record.mac = outcome.mac.empty() ? options.mac : outcome.mac;
        facts->record.answered = outcome.result == ExchangeResult::Ok;
        if (facts->record.port == 0)  // no lookup was sent: the port it would have gone to
            facts->record.port = options.port.value_or(kDefaultUdpPort);
        facts->interfaces = ListNetworkInterfaces();
        facts->groupRoute = ProbeRoute(CDeviceSocket::kGroup, facts->record.port);
        facts->neighbours = ReadNeighbourTable();
    }
    const bool explainInJson = options.json && options.explain && facts;
    bool verdictShown = false;
    if (options.json) {
        ResultRecord record = RecordOf(set ? "set" : "get", outcome, options.ip, options.ssid);
        if (explainInJson)
            record.explain = ExplainLookupJson(*facts);
        out << ResultJson(record) << '\n';
    } else if (outcome.result == ExchangeResult::Ok || outcome.result == ExchangeResult::Refused ||
               outcome.result == ExchangeResult::Checked) {
        out << outcome.ip << '\n';
        if (set && !outcome.verdict.empty()) {
            out << outcome.verdict << '\n';
            verdictShown = true;
        }
    }
    if (!verdictShown)
        err << session.HeldVerdictLine();
    if (outcome.result == ExchangeResult::InvalidInput) {
        if (const std::string refused = RefusedArgument(options, outcome.message); !refused.empty())
            err << "zerant-cli: " << TerminalText(refused) << '\n';
    }
    // An outcome that no box explains is explained here.
    const bool explained = outcome.result == ExchangeResult::Error ||
                           outcome.result == ExchangeResult::SendFailed ||
                           outcome.result == ExchangeResult::Interrupted;
    if (explained && !outcome.message.empty() && outcome.message != session.LastBoxText())
        err << "zerant-cli: " << TerminalText(outcome.message) << '\n';
    if (facts && !explainInJson) {
        const std::string text = ExplainLookup(*facts);
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1)
            err << TerminalText(text.substr(start, end - start)) << '\n';
    }
    out.flush();
    if (outcome.result == ExchangeResult::Interrupted)
        return 128 + outcome.signal;
    return ExitCodeFor(outcome.result);
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CliParse parse = ParseCliOptions(args);
    if (!parse.Ok()) {
        err << "zerant-cli: " << TerminalText(parse.error) << '\n'
            << "Try 'zerant-cli --help' for more information.\n";
        return kExitUsage;
    }
    CliOptions options = parse.options;
    if (options.help) {
        out << CliUsage();
        return kExitOk;
    }
    if (options.version) {
        out << kCliVersionLine << '\n';
        return kExitOk;
    }
    if (const std::string refusal = InterfaceRefusal(options); !refusal.empty()) {
        err << "zerant-cli: " << TerminalText(refusal) << '\n';
        return kExitUsage;
    }
    if (!options.ssidFile.empty()) {
        if (const std::string problem = ReadSsidFile(options.ssidFile, options.ssid);
            !problem.empty()) {
            err << "zerant-cli: " << TerminalText(problem) << '\n';
            return kExitUsage;
        }
    }
    if (options.command == CliCommand::Batch)
        return RunBatch(options, out, err);
    return RunExchange(options, out, err);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const int code = RunCommand(args, out, err);
    out.flush();
    if (out)
        return code;
    // A script must not take lost results for success; a run that a signal
    // ended keeps saying so.
    err << "zerant-cli: the results could not be written to standard output\n";
    return code > 128 ? code : kExitError;
}
