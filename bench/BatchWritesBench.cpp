// Write calls of `zerant-cli batch FILE --dry-run` (a line per row on
// standard error) and of `--dry-run --json` (an object per row on standard
// output besides) for a file of 100000 rows, counted by strace, against the
// lines written in the same run: the goal is one write per line. --dry-run
// sends nothing; it runs in a private network namespace all the same.
//
//   scripts/netns-run bench_batch_writes

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

constexpr std::size_t kRows = 100000;

std::size_t Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t lines = 0;
    for (char c; in.get(c);)
        lines += c == '\n';
    return lines;
}

// The "calls" column of strace -c's row for write; -1 when there is none.
long WriteCalls(const std::string& summary) {
    std::ifstream in(summary);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        if (words.size() >= 5 && words.back() == "write")
            return std::stol(words[3]);
    }
    return -1;
}

// Runs the batch under strace; false when either did not end well.
bool Traced(const TempDir& dir, const std::string& file, bool json, long& writes,
            std::size_t& lines) {
    const std::string summary = (dir.Path() / "strace.txt").string();
    const std::string out = (dir.Path() / "out.txt").string();
    const std::string err = (dir.Path() / "err.txt").string();
    std::vector<std::string> args = {"strace",      "-f", "-c",       "-e",
                                     "trace=write", "-o", summary,    ZERANT_CLI_PATH,
                                     "batch",       file, "--dry-run"};
    if (json)
        args.push_back("--json");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "strace", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    writes = WriteCalls(summary);
    lines = Lines(out) + Lines(err);
    return writes >= 0;
}

}  // namespace

int main(int, char** argv) {
    ExitUnlessInPrivateNetwork(argv[0]);
    TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
    const std::string file = (dir.Path() / "rows.csv").string();
    {
        std::ofstream out(file);
        out << "mac,ip,ssid\n";
        for (std::size_t i = 0; i < kRows; ++i) {
            char row[64];
            std::snprintf(row, sizeof row, "00-40-96-%02zx-%02zx-%02zx,10.0.%zu.%zu,site-%zu\n",
                          i >> 16 & 0xff, i >> 8 & 0xff, i & 0xff, i >> 8 & 0xff, i % 254 + 1, i);
            out << row;
        }
    }
    bool within = true;
    for (const bool json : {false, true}) {
        long writes = 0;
        std::size_t lines = 0;
        if (!Traced(dir, file, json, writes, lines)) {
            std::fprintf(stderr, "bench_batch_writes: zerant-cli under strace did not end well\n");
            return 1;
        }
        const double ratio = static_cast<double>(writes) / static_cast<double>(lines);
        within = within && ratio <= 1.0;
        std::printf(
            "batch %zu rows --dry-run%s: %ld write calls for %zu lines, %.3f per line "
            "(goal <= 1.00)\n",
            kRows, json ? " --json" : "", writes, lines, ratio);
    }
    return within ? 0 : 1;
}
