#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line of zerant-cli:
//
//   zerant-cli get MAC [--dry-run]
//   zerant-cli set MAC IP [--ssid SSID | --ssid-file FILE] [--dry-run] [--yes | --no]
//   zerant-cli batch FILE [--dry-run] [--yes | --no] [--jobs N] [--pace MS]
//   options for every command: --json --port N --interface NAME|ADDRESS
//     --all-interfaces --debug --help --version; get also takes --explain
//
// Parsed the conventional way (getopt_long): options may come before or after
// the operands; short options cluster (-yn); "--" ends the options, so that an
// operand may start with "-"; an option value is the next argument, or follows
// "=" in the same argument (--port=3000). FILE "-" is standard input.

enum class CliCommand { None, Get, Set, Batch };

// How the question about a device that reports a different address is answered.
enum class CliAnswer { Ask, Yes, No };

struct CliOptions {
    CliCommand command = CliCommand::None;
    std::string mac;
    std::string ip;
    std::string ssid;      // empty: no SSID is set
    std::string ssidFile;  // --ssid-file: where the SSID is read from ("-": standard input)
    std::string file;
    bool dryRun = false;
    bool json = false;
    bool debug = false;
    bool help = false;
    bool version = false;
    std::optional<std::uint32_t> port;
    std::string interfaceName;   // --interface NAME|ADDRESS; empty: the Interface setting
    bool allInterfaces = false;  // --all-interfaces
    bool explain = false;        // get --explain
    CliAnswer answer = CliAnswer::Ask;
    // batch: how many rows run at once, and the least time between two
    // requests (a row's SET IP and lookup pair leaves back to back and
    // takes two intervals).
    unsigned jobs = kDefaultJobs;
    unsigned paceMs = kDefaultPaceMs;

    // A /24 site with a tenth of its devices unplugged: their rows wait out
    // their time-outs side by side while the other lanes go on.
    static constexpr unsigned kDefaultJobs = 32;
    static constexpr unsigned kMaxJobs = 64;
    static constexpr unsigned kDefaultPaceMs = 1;
    static constexpr unsigned kMaxPaceMs = 1000;
};

struct CliParse {
    CliOptions options;
    std::string error;  // empty when the command line is usable
    bool Ok() const { return error.empty(); }
};

// Reads the arguments after the program name. --help and --version win over
// every other argument, except over an unknown option.
CliParse ParseCliOptions(const std::vector<std::string>& args);

// The --help text and the --version line.
std::string CliUsage();
constexpr const char* kCliVersionLine = "zerant-cli 1.01.013";

// Exit codes.
enum CliExit : int {
    kExitOk = 0,
    kExitError = 1,
    kExitUsage = 2,  // a usage error or refused input
    kExitNoAnswer = 3,
    kExitRefused = 4,  // the device refused, or the question was answered No
    kExitBatchFailed = 5,
    kExitSendFailed = 6,  // a request could not be sent
    // A run ended by SIGINT or SIGTERM exits with 128 + the signal: 130, 143.
};
