#pragma once

#include <span>
#include <string>

#include "CliOptions.h"

// Every option of zerant-cli, declared once: the parser, the --help text and
// the tests of the man page and the bash completion read this table.

enum class CliOptionId {
    Ssid,
    SsidFile,
    Yes,
    No,
    Explain,
    DryRun,
    Jobs,
    Pace,
    Json,
    Port,
    Interface,
    AllInterfaces,
    Debug,
    Help,
    Version,
};

// Which commands take an option, as bits.
enum CliCommandBits : unsigned {
    kTakenByGet = 1u << 0,
    kTakenBySet = 1u << 1,
    kTakenByBatch = 1u << 2,
    kTakenByAll = kTakenByGet | kTakenBySet | kTakenByBatch,
};

struct CliOptionSpec {
    CliOptionId id;
    const char* name;      // the long name, without "--"
    char shortName;        // 'y', or 0 for none
    const char* argument;  // the value's name in the help ("N"), or nullptr for none
    unsigned commands;     // the commands that take it (CliCommandBits)
    // Its --help text, lines joined by "\n". An option of one command gets
    // "(command) " in front of its first line.
    const char* help;
};

// The options in the order --help lists them.
std::span<const CliOptionSpec> CliOptionTable();
const CliOptionSpec& CliOption(CliOptionId id);

// Whether the command takes the option.
bool CliCommandTakes(CliCommand command, CliOptionId id);

// The "Options:" block of --help, one entry per option of the table.
std::string CliOptionsHelp();
