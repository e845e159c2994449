// The completions of zerant-cli for bash, fish and zsh, each run by its own
// shell against one table: commands first, the options of the command given,
// files for batch, nothing for a value.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/DeviceSim.h"
#include "support/TempDir.h"

namespace {

const std::string kCompletionDir = std::string(ZERANT_SOURCE_DIR) + "/cli/completion/";

// The options every command takes, and those of each command besides.
const std::string kCommon = "--json --port --interface --all-interfaces --debug --help --version";

struct Case {
    std::vector<std::string> words;  // the last is the word being completed
    std::string completions;         // in any order
    bool zsh;                        // whether the zsh check below can tell
};

std::vector<Case> Cases(const std::string& rowsPrefix, const std::string& rowsFile) {
    return {
        {{"zerant-cli", ""}, "get set batch", true},
        {{"zerant-cli", "--json", "s"}, "set", true},
        {{"zerant-cli", "set", "0a0b0c", "--"},
         "--ssid --ssid-file --dry-run --yes --no " + kCommon,
         true},
        {{"zerant-cli", "--port", "3000", "set", "--"},
         "--ssid --ssid-file --dry-run --yes --no " + kCommon,
         true},
        {{"zerant-cli", "get", "--"}, "--explain --dry-run " + kCommon, true},
        {{"zerant-cli", "batch", "--"}, "--dry-run --yes --no --jobs --pace " + kCommon, true},
        {{"zerant-cli", "get", "--ex"}, "--explain", true},
        {{"zerant-cli", "--a"}, "--all-interfaces", true},
        {{"zerant-cli", "get", "--d"}, "--dry-run --debug", true},
        {{"zerant-cli", "batch", "--d"}, "--dry-run --debug", true},
        // An option's value is never taken for the command.
        {{"zerant-cli", "--ssid", "get", "--"}, kCommon, true},
        // This namespace's interfaces: lo alone.
        {{"zerant-cli", "--interface", ""}, "lo", false},
        {{"zerant-cli", "batch", rowsPrefix}, rowsFile, false},
        {{"zerant-cli", "set", "--ssid", ""}, "", false},
        {{"zerant-cli", "set", "m", "ip", "--ssid-file", rowsPrefix}, rowsFile, false},
    };
}

std::set<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string w; in >> w;)
        words.insert(w);
    return words;
}

std::string Quoted(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += " '" + w + "'";
    return out;
}

class CliCompletion : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(m_dir.Path() / "rows.csv") << "mac,ip\n"; }
    std::vector<Case> TableCases() const {
        return Cases((m_dir.Path() / "ro").string(), (m_dir.Path() / "rows.csv").string());
    }
    TempDir m_dir;
};

TEST_F(CliCompletion, Bash) {
    for (const Case& c : TableCases()) {
        SCOPED_TRACE(Quoted(c.words));
        const std::string program = "source '" + kCompletionDir + "zerant-cli'; COMP_WORDS=(" +
                                    Quoted(c.words) +
                                    "); COMP_CWORD=" + std::to_string(c.words.size() - 1) +
                                    "; _zerant_cli; echo \"${COMPREPLY[*]}\"";
        const DeviceSim::Result run = DeviceSim::RunCommand({"bash", "--norc", "-c", program});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Words(run.out), Words(c.completions)) << run.out << run.err;
    }
}

// fish completes a command line itself (complete -C); each line is a
// candidate, then a tab and its description.
TEST_F(CliCompletion, Fish) {
    for (const Case& c : TableCases()) {
        std::string line;
        for (const std::string& w : c.words)
            line += (line.empty() ? "" : " ") + w;
        SCOPED_TRACE(line);
        const std::string program =
            "source '" + kCompletionDir + "zerant-cli.fish'; complete -C'" + line + "' | cut -f1";
        const DeviceSim::Result run = DeviceSim::RunCommand({"fish", "--no-config", "-c", program});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Words(run.out), Words(c.completions)) << run.out;
    }
}

// zsh's completion system needs an interactive line editor; the function's
// own part is which specifications it hands _arguments for the words so far,
// so _arguments is replaced by one that prints them, and the candidates are
// the options (for a word that starts with "-") or the commands they name.
TEST_F(CliCompletion, Zsh) {
    for (const Case& c : TableCases()) {
        if (!c.zsh)
            continue;
        SCOPED_TRACE(Quoted(c.words));
        const std::string program = "_arguments() { print -rl -- \"$@\" }; words=(" +
                                    Quoted(c.words) +
                                    "); CURRENT=" + std::to_string(c.words.size()) + "; source '" +
                                    kCompletionDir + "_zerant-cli'";
        const DeviceSim::Result run = DeviceSim::RunCommand({"zsh", "-f", "-c", program});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string& current = c.words.back();
        std::set<std::string> offered;
        std::istringstream specs(run.out);
        for (std::string spec; std::getline(specs, spec);) {
            if (spec.starts_with("(")) {  // options it excludes
                spec.erase(0, spec.find(')') + 1);
            }
            if (current.starts_with("-") && spec.starts_with("--")) {
                offered.insert(spec.substr(0, spec.find_first_of("[=:")));
            } else if (!current.starts_with("-") && spec.starts_with("1:command:((")) {
                std::istringstream names(spec.substr(12));
                for (std::string n; names >> n;)
                    if (n.find("\\:") != std::string::npos)
                        offered.insert(n.substr(0, n.find("\\:")));
            }
        }
        std::erase_if(offered, [&](const std::string& o) { return !o.starts_with(current); });
        EXPECT_EQ(offered, Words(c.completions)) << run.out;
    }
}

}  // namespace
