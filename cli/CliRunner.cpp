#include "CliRunner.h"

#include <ostream>

#include "BatchRunner.h"
#include "CliOptions.h"
#include "JsonWriter.h"
#include "TerminalText.h"
#include "WindowSession.h"

namespace {

int RunExchange(const CliOptions& options, std::ostream& out, std::ostream& err) {
    const bool set = options.command == CliCommand::Set;
    WindowSession session(options, err);
    ExchangeOutcome outcome;
    const bool opened = session.Run([&] {
        outcome =
            set ? session.Set(options.mac, options.ip, options.ssid) : session.Lookup(options.mac);
    });
    if (!opened) {
        outcome.result = "error";
        outcome.mac = options.mac;
        outcome.message = session.LastBoxText();
    }
    if (options.json) {
        JsonWriter json;
        json.Field("command", set ? "set" : "get")
            .Field("mac", outcome.mac)
            .Field("ip", outcome.ip);
        if (set)
            json.Field("ssid", options.ssid);
        json.Field("result", outcome.result).Field("message", outcome.message);
        out << json.Text() << '\n';
    } else if (outcome.result == "ok" || outcome.result == "refused") {
        out << outcome.ip << '\n';
        if (set && !outcome.verdict.empty())
            out << outcome.verdict << '\n';
    }
    // An outcome that no box explains is explained here.
    if (outcome.result == "error" && !outcome.message.empty() &&
        outcome.message != session.LastBoxText())
        err << "zerant-cli: " << TerminalText(outcome.message) << '\n';
    out.flush();
    return ExitCodeFor(outcome.result);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const CliParse parse = ParseCliOptions(args);
    if (!parse.Ok()) {
        err << "zerant-cli: " << TerminalText(parse.error) << '\n'
            << "Try 'zerant-cli --help' for more information.\n";
        return kExitUsage;
    }
    const CliOptions& options = parse.options;
    if (options.help) {
        out << CliUsage();
        return kExitOk;
    }
    if (options.version) {
        out << kCliVersionLine << '\n';
        return kExitOk;
    }
    if (options.command == CliCommand::Batch)
        return RunBatch(options, out, err);
    return RunExchange(options, out, err);
}
