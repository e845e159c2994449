#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

// zerant-cli run as a child process to its end: standard input /dev/null (no
// terminal), XDG_CONFIG_HOME set to configHome so that no settings of the
// user are touched, standard output and error collected.
using CliRun = ChildRun;

CliRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& configHome,
              std::chrono::seconds timeout = std::chrono::seconds(30));

// More ways to run it: standard input from a file; something done to the
// running child from another thread (a signal, say), given its process id;
// standard output piped into "head -n 1", which closes it after one line
// (the exit code is still zerant-cli's).
struct CliRunOptions {
    std::string stdinPath = "/dev/null";
    std::function<void(pid_t)> meanwhile;
    bool closeOutAfterFirstLine = false;
    std::chrono::seconds timeout = std::chrono::seconds(60);
    // Limits the child runs under, each the arguments of one ulimit ("-n 16").
    std::vector<std::string> limits;
};
CliRun RunCliWith(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                  const CliRunOptions& options);

// The same with standard input a terminal of its own on which the user types
// typed; shown receives what appeared on that terminal.
CliRun RunCliOnTerminal(const std::vector<std::string>& args,
                        const std::filesystem::path& configHome, const std::string& typed,
                        std::string& shown);

// The same with standard error on that terminal too, and the environment
// entries given ("TERM=dumb").
CliRun RunCliWithStderrOnTerminal(const std::vector<std::string>& args,
                                  const std::filesystem::path& configHome,
                                  const std::vector<std::string>& environment, std::string& shown);

// A test of zerant-cli runs that send: refused outside a private network,
// with a temporary directory for its files and the settings.
class CliProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ZERANT_REQUIRE_PRIVATE_NETWORK(); }
    // Writes a file in the directory and gives its path.
    std::string WriteFile(const std::string& name, const std::string& text);
    CliRun Run(const std::vector<std::string>& args, const CliRunOptions& options = {}) {
        return RunCliWith(args, m_dir.Path(), options);
    }
    TempDir m_dir;
};

// The lines of a text, without their ends.
std::vector<std::string> LinesOf(const std::string& text);
