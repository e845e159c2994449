// Peak resident memory of `zerant-cli batch FILE --dry-run --json` for a file
// at the batch limits (100000 rows, close to 16 MiB) against a file of one
// row, both run as fresh processes in this run. Prints both peaks, their
// ratio, and whether the file at the limits stays under 64 MB. --dry-run
// sends nothing; the rows are read, checked and reported as in a real run.
//
//   bench_batch_memory

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"

extern char** environ;

namespace {

constexpr std::size_t kRows = 100000;
constexpr double kBudgetMb = 64.0;

// Peak resident memory of one run of zerant-cli on file, in MB; -1 on failure.
double PeakResidentMb(const std::string& file, const std::string& configHome) {
    std::string program = ZERANT_CLI_PATH;
    std::string batch = "batch";
    std::string path = file;
    std::string dryRun = "--dry-run";
    std::string json = "--json";
    char* argv[] = {program.data(), batch.data(), path.data(), dryRun.data(), json.data(), nullptr};
    std::string config = "XDG_CONFIG_HOME=" + configHome;
    char* envp[] = {config.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

}  // namespace

int main() {
    TempDir dir;
    const std::string tiny = (dir.Path() / "tiny.csv").string();
    std::ofstream(tiny) << "mac,ip,ssid\n0a0b0c,10.0.0.1,office\n";
    // Every row valid, each with an SSID long enough to bring the file close
    // to its size limit.
    const std::string atLimit = (dir.Path() / "limit.csv").string();
    {
        std::ofstream out(atLimit);
        out << "mac,ip,ssid\n";
        const std::string ssid(143, 's');
        for (std::size_t i = 0; i < kRows; ++i)
            out << "0a0b0c,10.0.0.1," << ssid << '\n';
    }
    const std::size_t bytes = static_cast<std::size_t>(std::filesystem::file_size(atLimit));
    const double base = PeakResidentMb(tiny, dir.Path().string());
    const double limit = PeakResidentMb(atLimit, dir.Path().string());
    if (base <= 0 || limit <= 0) {
        std::fprintf(stderr, "bench_batch_memory: zerant-cli did not run to its end\n");
        return 1;
    }
    std::printf("batch memory: one row %.1f MB, %zu rows in %zu bytes %.1f MB peak resident\n",
                base, kRows, bytes, limit);
    std::printf("batch memory: ratio %.2f x the one-row run; %s the %.0f MB budget\n", limit / base,
                limit < kBudgetMb ? "within" : "OVER", kBudgetMb);
    return limit < kBudgetMb ? 0 : 1;
}
