// The bash completion of zerant-cli, run by bash itself: commands first, the
// options of the command given, files for batch, nothing for a value.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/DeviceSim.h"
#include "support/TempDir.h"

namespace {

TEST(CliCompletion, CommandsOptionsAndFiles) {
    TempDir dir;
    std::ofstream(dir.Path() / "rows.csv") << "mac,ip\n";
    const std::string script = std::string(ZERANT_SOURCE_DIR) + "/cli/completion/zerant-cli";
    const std::string rows = (dir.Path() / "ro").string();
    struct Case {
        std::vector<std::string> words;  // the last is the word being completed
        std::string completions;
    };
    const std::vector<Case> cases = {
        {{"zerant-cli", ""}, "get set batch"},
        {{"zerant-cli", "--json", "s"}, "set"},
        {{"zerant-cli", "set", "0a0b0c", "--"},
         "--ssid --ssid-file --dry-run --yes --no --json --port --interface --all-interfaces "
         "--debug --help --version"},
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
        const std::string program = "source '" + script + "'; COMP_WORDS=(" + words +
                                    "); COMP_CWORD=" + std::to_string(c.words.size() - 1) +
                                    "; _zerant_cli; echo \"${COMPREPLY[*]}\"";
        const DeviceSim::Result run = DeviceSim::RunCommand({"bash", "--norc", "-c", program});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.completions + "\n") << run.err;
    }
}

}  // namespace
