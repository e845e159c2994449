/*
 * Keeps the command-line options in one constant table and derives from it the lookup of a single
 * option, the test whether a command takes it, and the "Options:" block of the help. The lookups
 * compare ids and command bits, while the help walks the rows from top to bottom, so the order of
 * the rows is the order a user reads. The functions only read the table and keep no state of their
 * own, so they can be called in any order.
 */
#include "CliOptionTable.h"

#include <array>
#include <string_view>

namespace {

// The length is written out and has to grow with the rows. One row too many does not compile, but
// a row too few leaves a zeroed entry at the end, whose null name and help CliOptionsHelp would
// then read.
constexpr std::array<CliOptionSpec, 15> kOptions = {{
    {CliOptionId::Ssid, "ssid", 0, "SSID", kTakenBySet,
     "the SSID to set after the address; other users of\n"
     "this machine can read a command line while it runs"},
    {CliOptionId::SsidFile, "ssid-file", 0, "FILE", kTakenBySet,
     "read that SSID from FILE instead (\"-\": standard\n"
     "input), where no process list shows it; one line end at the\n"
     "end of the file is dropped, an empty file sets no SSID"},
    {CliOptionId::Yes, "yes", 'y', nullptr, kTakenBySet | kTakenByBatch,
     "answer Yes when the device reports another address than IP"},
    {CliOptionId::No, "no", 'n', nullptr, kTakenBySet | kTakenByBatch,
     "answer No to that question\n"
     "(without either, the question is asked on the terminal when\n"
     "standard input is one, and answered No otherwise)"},
    {CliOptionId::Explain, "explain", 0, nullptr, kTakenByGet,
     "then tell what this machine saw: the interface and\n"
     "source address the lookup left by, whether 224.0.1.40 has a\n"
     "route, whether anything came back, where the neighbour table\n"
     "saw the MAC address, and the other interfaces the device\n"
     "could be on (also after \"Device does not answer\" when\n"
     "standard error is a terminal; with --json, as the record's\n"
     "explain object)"},
    {CliOptionId::DryRun, "dry-run", 0, nullptr, kTakenByAll,
     "check the input as the command would and send no SET\n"
     "request: batch checks every row and sends nothing, set\n"
     "checks MAC, IP and SSID, then only looks the device up and\n"
     "prints the address it reports (result checked), get is\n"
     "unchanged (a lookup changes nothing)"},
    {CliOptionId::Jobs, "jobs", 0, "N", kTakenByBatch,
     "run up to N rows at once, 1 to 64 (default 32), each\n"
     "on an endpoint of its own with the window's own requests and\n"
     "time-outs; results keep the file's order; rows for the same\n"
     "device or address run in turn; 1 runs the rows one after\n"
     "another"},
    {CliOptionId::Pace, "pace", 0, "MS", kTakenByBatch,
     "let at least MS milliseconds pass between two\n"
     "requests, 0 to 1000 (default 1: at most one request per\n"
     "millisecond, which a network and small devices can take); 0\n"
     "sends as fast as the rows go"},
    {CliOptionId::Json, "json", 0, nullptr, kTakenByAll,
     "print one JSON object per exchange on standard output, with\n"
     "the keys command, line (batch), mac, requestedIp, ssid, ip,\n"
     "result and message; result is ok, checked, invalid-input,\n"
     "no-answer, send-failed, refused, declined, interrupted or\n"
     "error"},
    {CliOptionId::Port, "port", 0, "N", kTakenByAll,
     "multicast the requests to port N (1 to 65535) for this run,\n"
     "instead of the UDP_PORT setting"},
    {CliOptionId::Interface, "interface", 0, "NAME|ADDRESS", kTakenByAll,
     "send the multicast requests out of that interface only (its\n"
     "name, or one of its IPv4 addresses), instead of the one the\n"
     "routing table picks or the Interface setting"},
    {CliOptionId::AllInterfaces, "all-interfaces", 0, nullptr, kTakenByAll,
     "send each lookup out of every interface that is up, carries\n"
     "multicast and has an IPv4 address; a set exchange first looks\n"
     "the device up, then runs on the interface it answered by"},
    {CliOptionId::Debug, "debug", 0, nullptr, kTakenByAll,
     "show the endpoint's diagnostics for this run, and each\n"
     "settings value that was refused (file, line, default used)"},
    {CliOptionId::Help, "help", 'h', nullptr, kTakenByAll, "show this text"},
    {CliOptionId::Version, "version", 0, nullptr, kTakenByAll, "show the version"},
}};

// The help column: an entry's text starts here, below a label too long to
// leave a space before it.
constexpr std::size_t kHelpColumn = 17;
// Counts towards the help column: 2 of its 17 places go to the indent, so a label of up to 14
// characters still has a space before its text.
constexpr std::string_view kIndent = "  ";

// None maps to no bit at all, so CliCommandTakes answers false for it with every option, even
// those marked kTakenByAll.
unsigned BitOf(CliCommand command) {
    switch (command) {
        case CliCommand::Get:
            return kTakenByGet;
        case CliCommand::Set:
            return kTakenBySet;
        case CliCommand::Batch:
            return kTakenByBatch;
        case CliCommand::None:
            break;
    }
    return 0;
}

// "(set) " for an option of one command, else nothing.
std::string CommandPrefix(unsigned commands) {
    // The whole mask is compared, not single bits: --yes holds 2 | 4 = 6 and --json holds 7, so
    // both reach the default and get no prefix.
    switch (commands) {
        case kTakenByGet:
            return "(get) ";
        case kTakenBySet:
            return "(set) ";
        case kTakenByBatch:
            return "(batch) ";
        default:
            return {};
    }
}

}  // namespace

// The span views the constant array itself, so it stays valid for the whole run.
std::span<const CliOptionSpec> CliOptionTable() {
    return kOptions;
}

// A linear scan that gives a reference into the table, not a copy. With two rows of the same id,
// the first would win.
const CliOptionSpec& CliOption(CliOptionId id) {
    for (const CliOptionSpec& spec : kOptions) {
        if (spec.id == id)
            return spec;
    }
    return kOptions.front();  // every id is in the table
}

// Example: --jobs has bit 4 and Get is bit 1, so 4 & 1 = 0 and the answer is false; --yes has 6,
// and with Batch 6 & 4 = 4 gives true.
bool CliCommandTakes(CliCommand command, CliOptionId id) {
    return (CliOption(id).commands & BitOf(command)) != 0;
}

std::string CliOptionsHelp() {
    std::string text = "Options:\n";
    const std::string column(kHelpColumn, ' ');
    for (const CliOptionSpec& spec : kOptions) {
        std::string label;
        if (spec.shortName)
            label = std::string("-") + spec.shortName + ", ";
        label += std::string("--") + spec.name;
        if (spec.argument)
            label += std::string(" ") + spec.argument;
        text += std::string(kIndent) + label;
        // "-h, --help" is 10 wide, so 17 - 2 - 10 = 5 spaces follow it. "--ssid-file FILE" is 16
        // wide, 18 with the indent, so its text starts on the next line.
        if (kIndent.size() + label.size() < kHelpColumn) {
            text += std::string(kHelpColumn - kIndent.size() - label.size(), ' ');
        } else {
            text += "\n" + column;
        }
        std::string_view help = spec.help;
        // Added once, ahead of the loop, so that only the first line of the text carries the
        // command.
        text += CommandPrefix(spec.commands);
        // Each pass moves one line from the view into the text and starts the next at the help
        // column. Only the view shrinks, the table's string stays as it is. The last line has no
        // line break and is added after the loop, which a one-line help skips altogether.
        for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;) {
            text += std::string(help.substr(0, end)) + "\n" + column;
            help.remove_prefix(end + 1);
        }
        text += std::string(help) + "\n";
    }
    return text;
}
