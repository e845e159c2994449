/*
 * Carries one run of the program from its arguments to its exit status. Help, version, a refused
 * interface and the SSID file are settled first, before any exchange starts; then a batch goes to
 * RunBatch, and a get or set runs here in a WindowSession whose outcome is turned into text or
 * JSON. Results go to out and everything else to err, so that a script can read the results alone.
 * The outermost function flushes out last and replaces the status when results were lost.
 */
#include "CliRunner.h"

#include <unistd.h>

#include <optional>

#include "BatchRunner.h"
#include "CliOptions.h"
#include "CliText.h"
#include "JsonWriter.h"
#include "LookupExplanation.h"
#include "OutputChannel.h"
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
    // The text of the box tells which argument was refused. Any other text gives an empty string,
    // and the caller then prints no extra line.
    if (boxText == ExchangeMessages::kInvalidMacId) {
        return CliText::Compose(
            N_("the MAC address given is %s; it takes 6 or 12 hexadecimal digits, or six "
               "pairs with separators"),
            {JsonWriter::Quote(options.mac)});
    }
    if (boxText == ExchangeMessages::kInvalidIpAddress) {
        return CliText::Compose(
            N_("the IP address given is %s; it takes a dotted IPv4 address such as 10.0.0.7"),
            {JsonWriter::Quote(options.ip)});
    }
    return {};
}

// An interface option that names nothing usable: why, else empty. Nothing
// has been sent then.
std::string InterfaceRefusal(const CliOptions& options) {
    if (options.allInterfaces && !options.interfaceName.empty())
        return N_("--interface and --all-interfaces exclude each other");
    if (!options.interfaceName.empty()) {
        const InterfaceChoice choice =
            ChooseInterface(ListNetworkInterfaces(), options.interfaceName);
        if (!choice.chosen) {
            // The reason names the argument too: both are cut.
            const std::string& name = options.interfaceName;
            const std::string shown = CutArgument(name, "");
            std::string why = choice.error;
            // Each step continues behind the text just put in, so a shortened name that contains
            // the name again is not replaced twice and the loop ends. The name is not empty here,
            // which matters because an empty one would be found at every position.
            for (std::size_t at = 0; (at = why.find(name, at)) != std::string::npos;
                 at += shown.size())
                why.replace(at, name.size(), shown);
            return CliText::Compose(N_("--interface %s: %s"), {shown, why});
        }
    }
    if (options.allInterfaces && LookupInterfaces(ListNetworkInterfaces()).empty())
        return N_(
            "--all-interfaces: no interface is up, carries multicast and has an IPv4 address");
    return {};
}

int RunExchange(const CliOptions& options, OutputChannel& out, OutputChannel& err) {
    const bool set = options.command == CliCommand::Set;
    WindowSession session(options, err);
    // In text mode the verdict is a result, printed once, on standard output.
    session.verdictPrintedByCaller = set && !options.json;
    ExchangeOutcome outcome;
    const bool opened = session.Run([&] {
        // A get does not look at dryRun, since a lookup changes nothing; only a set has a checking
        // form.
        if (!set) {
            outcome = session.Lookup(options.mac);
        } else if (options.dryRun) {
            outcome = session.CheckSet(options.mac, options.ip, options.ssid);
        } else {
            outcome = session.Set(options.mac, options.ip, options.ssid);
        }
    });
    // Without a session there is no outcome to report, so one is made from the last box. The code
    // below can then treat both cases alike.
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
    // Asked for with --explain, the facts are gathered whatever the lookup gave; unasked, only
    // after silence and with a person at the terminal. A set never gets them.
    if (opened && !set && (options.explain || (silence && isatty(STDERR_FILENO)))) {
        facts.emplace();
        facts->record = session.LastRecord();
        facts->record.mac = outcome.mac.empty() ? options.mac : outcome.mac;
        facts->record.answered = outcome.result == ExchangeResult::Ok;
        if (facts->record.port == 0)  // no lookup was sent: the port it would have gone to
            facts->record.port = options.port.value_or(kDefaultUdpPort);
        facts->interfaces = ListNetworkInterfaces();
        // Needs the port settled just above, as the route is probed with it.
        facts->groupRoute = ProbeRoute(CDeviceSocket::kGroup, facts->record.port);
        facts->neighbours = ReadNeighbourTable();
    }
    // False for --json without --explain even when there are facts: after silence on a terminal
    // they still appear, as text on err, and the JSON record stays without them.
    const bool explainInJson = options.json && options.explain && facts;
    bool verdictShown = false;
    // JSON gives a record for every outcome, failures included. Text prints an address only for
    // the three results below, so otherwise standard output stays empty.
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
    // A verdict that was not printed as a result above still has to be seen, so the line the
    // session held back goes to err.
    if (!verdictShown)
        err << session.HeldVerdictLine();
    if (outcome.result == ExchangeResult::InvalidInput) {
        if (const std::string refused = RefusedArgument(options, outcome.message); !refused.empty())
            err << "zerant-cli: " << TerminalText(CliText::Shown(refused)) << '\n';
    }
    // An outcome that no box explains is explained here.
    const bool explained = outcome.result == ExchangeResult::Error ||
                           outcome.result == ExchangeResult::SendFailed ||
                           outcome.result == ExchangeResult::Interrupted;
    // The comparison keeps a text from appearing twice: when the session did not open, the message
    // is the box text itself.
    if (explained && !outcome.message.empty() && outcome.message != session.LastBoxText())
        err << "zerant-cli: " << TerminalText(CliText::Shown(outcome.message)) << '\n';
    if (facts && !explainInJson) {
        const std::string text = ExplainLookup(*facts);
        // Prints up to each line break, so the explanation has to end with one, or its last line
        // would be lost.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1)
            err << TerminalText(CliText::Shown(text.substr(start, end - start))) << '\n';
    }
    out.flush();
    // The shell convention: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
    if (outcome.result == ExchangeResult::Interrupted)
        return 128 + outcome.signal;
    return ExitCodeFor(outcome.result);
}

int RunCommand(const std::vector<std::string>& args, OutputChannel& out, OutputChannel& err) {
    const CliParse parse = ParseCliOptions(args);
    if (!parse.Ok()) {
        err << "zerant-cli: " << TerminalText(CliText::Shown(parse.error)) << '\n'
            << CliText::Shown(N_("Try 'zerant-cli --help' for more information.")) << '\n';
        return kExitUsage;
    }
    // A copy that can be changed, because the SSID read from a file is put into it below.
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
        err << "zerant-cli: " << TerminalText(CliText::Shown(refusal)) << '\n';
        return kExitUsage;
    }
    // Comes after the interface check, so a command refused there has not used up standard input.
    // Afterwards the exchange finds the SSID in options.ssid, whichever option it came from.
    if (!options.ssidFile.empty()) {
        if (const std::string problem = ReadSsidFile(options.ssidFile, options.ssid);
            !problem.empty()) {
            err << "zerant-cli: " << TerminalText(CliText::Shown(problem)) << '\n';
            return kExitUsage;
        }
    }
    if (options.command == CliCommand::Batch)
        return RunBatch(options, out, err);
    return RunExchange(options, out, err);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, OutputChannel& out, OutputChannel& err) {
    const int code = RunCommand(args, out, err);
    // Buffered text may fail only when it is written, so the state of out says nothing reliable
    // before this flush.
    out.flush();
    if (out)
        return code;
    // A script must not take lost results for success; a run that a signal
    // ended keeps saying so.
    err << "zerant-cli: "
        << CliText::Shown(N_("the results could not be written to standard output")) << '\n';
    // With lost results 0 becomes 1, and so does 3, while 130 and 143 stay.
    return code > 128 ? code : kExitError;
}
