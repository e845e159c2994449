// The bash completion of zerant-cli, run by bash itself: commands first, the
// options of the command given, files for batch, nothing for a value. The
// options it offers are checked against the command line's option table.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliOptionTable.h"
#include "support/DeviceSim.h"
#include "support/TempDir.h"

namespace {

// What the completion offers for the words, the last being the word being
// completed, as one line.
std::string Complete(const std::vector<std::string>& words) {
    const std::string script = std::string(ZERANT_SOURCE_DIR) + "/cli/completion/zerant-cli";
    std::string quoted;
    for (const std::string& w : words)
        quoted += " '" + w + "'";
    const std::string program = "source '" + script + "'; COMP_WORDS=(" + quoted +
                                "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                                "; _zerant_cli; echo \"${COMPREPLY[*]}\"";
    const DeviceSim::Result run = DeviceSim::RunCommand({"bash", "--norc", "-c", program});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string out = run.out;
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::vector<std::string> Sorted(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

TEST(CliCompletion, CommandsOptionsAndFiles) {
    TempDir dir;
    std::ofstream(dir.Path() / "rows.csv") << "mac,ip\n";
    const std::string rows = (dir.Path() / "ro").string();
    struct Case {
        std::vector<std::string> words;  // the last is the word being completed
        std::string completions;
    };
    const std::vector<Case> cases = {
        {{"zerant-cli", ""}, "get set batch"},
        {{"zerant-cli", "--json", "s"}, "set"},
        {{"zerant-cli", "get", "--ex"}, "--explain"},
        {{"zerant-cli", "--a"}, "--all-interfaces"},
        // This namespace's interfaces: lo alone.
        {{"zerant-cli", "--interface", ""}, "lo"},
        {{"zerant-cli", "get", "--d"}, "--dry-run --debug"},
        {{"zerant-cli", "batch", "--d"}, "--dry-run --debug"},
        {{"zerant-cli", "batch", rows}, (dir.Path() / "rows.csv").string()},
        {{"zerant-cli", "set", "--ssid", ""}, ""},
        {{"zerant-cli", "set", "m", "ip", "--ssid-file", rows}, (dir.Path() / "rows.csv").string()},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& w : c.words)
            words += " '" + w + "'";
        SCOPED_TRACE(words);
        EXPECT_EQ(Complete(c.words), c.completions);
    }
}

// Each command is offered exactly the long options the table gives it, and
// before a command every option that every command takes.
TEST(CliCompletion, OffersTheOptionsOfTheTable) {
    const struct {
        const char* command;
        CliCommand id;
    } commands[] = {
        {"get", CliCommand::Get}, {"set", CliCommand::Set}, {"batch", CliCommand::Batch}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        std::vector<std::string> expected;
        for (const CliOptionSpec& spec : CliOptionTable()) {
            if (CliCommandTakes(c.id, spec.id))
                expected.push_back(std::string("--") + spec.name);
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Sorted(Complete({"zerant-cli", c.command, "MAC", "--"})), expected);
    }
    std::vector<std::string> common;
    for (const CliOptionSpec& spec : CliOptionTable()) {
        if (spec.commands == kTakenByAll)
            common.push_back(std::string("--") + spec.name);
    }
    std::sort(common.begin(), common.end());
    EXPECT_EQ(Sorted(Complete({"zerant-cli", "--"})), common);
}

// The value of an option is the user's own, even one that reads like a
// command: after "--ssid get" no command has been given yet. Only an
// interface and the SSID file have values to offer.
TEST(CliCompletion, SkipsTheValueOfEveryOptionThatTakesOne) {
    for (const CliOptionSpec& spec : CliOptionTable()) {
        if (!spec.argument)
            continue;
        const std::string option = std::string("--") + spec.name;
        SCOPED_TRACE(option);
        EXPECT_EQ(Complete({"zerant-cli", option, "get", ""}), "get set batch");
        if (spec.id != CliOptionId::Interface && spec.id != CliOptionId::SsidFile) {
            EXPECT_EQ(Complete({"zerant-cli", option, ""}), "");
        }
    }
}

}  // namespace
