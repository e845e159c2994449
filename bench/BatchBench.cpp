// Whole-run time of `zerant-cli batch` over a site of 254 devices, in
// interleaved repetitions against the same device emulator:
//   (a) 25 of the devices silent, set rows with --yes at the default
//       --jobs and pace, against a batch of one row whose device is silent
//       (what one time-out costs); the default is chosen to keep this at
//       1.2 or less;
//   (b) every device answering, --jobs 32, against minimal_sequential (C,
//       libc only), which sends the same requests at the same pace and waits
//       for the same replies one row after another; once with devices that
//       answer at once, once with devices that answer after 2 ms.
// Prints the medians and their ratios.
//
// Run inside a private network namespace:
//   scripts/netns-run bench_batch [REPETITIONS]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

constexpr int kDefaultRepetitions = 20;
constexpr int kRows = 254;
constexpr const char* kJobs = "32";

std::string Mac(int site, int n) {
    char text[18];
    std::snprintf(text, sizeof text, "00-40-96-00-%02x-%02x", site, n);
    return text;
}

// Site 1 has every tenth device silent (25 of 254), site 2 answers in full.
// Devices start at 127.0.<site>.n and are given 127.0.<site + 2>.n.
bool Silent(int site, int n) {
    return site == 1 && n % 10 == 5;
}

std::string WriteBatch(const TempDir& dir, const std::string& name, int site, int first, int last) {
    const std::string path = (dir.Path() / name).string();
    std::ofstream file(path);
    file << "mac,ip,ssid\n";
    for (int n = first; n <= last; ++n) {
        file << Mac(site, n) << ",127.0." << site + 2 << '.' << n << ",site-" << site << '-' << n
             << '\n';
    }
    return path;
}

// Runs argv with standard input /dev/null; gives the wall time in seconds,
// or a negative one when it did not exit with one of the accepted codes.
double TimeProcess(const std::vector<std::string>& args, std::vector<int> accepted = {0}) {
    const ChildRun run = RunChild({.argv = args, .input = "/dev/null"}, std::chrono::seconds(120));
    if (std::find(accepted.begin(), accepted.end(), run.exitCode) == accepted.end()) {
        std::fprintf(stderr, "bench_batch: %s exited with %d:\n%s\n", args[0].c_str(), run.exitCode,
                     run.err.substr(0, 2000).c_str());
        return -1;
    }
    return std::chrono::duration<double>(run.wall).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Pair {
    const char* name;
    std::vector<std::string> measured;
    std::vector<int> measuredCodes;
    std::vector<std::string> baseline;
    std::vector<int> baselineCodes;
    double goal;
    std::vector<double> measuredTimes{};
    std::vector<double> baselineTimes{};
};

// Starts the emulator for both sites, each device answering after delayMs.
std::unique_ptr<DeviceSim> StartSites(unsigned delayMs) {
    std::vector<std::string> args = {"--delay-ms", std::to_string(delayMs)};
    for (int site = 1; site <= 2; ++site) {
        for (int n = 1; n <= kRows; ++n) {
            args.push_back("--device");
            args.push_back(Mac(site, n) + "=127.0." + std::to_string(site) + "." +
                           std::to_string(n) + (Silent(site, n) ? ",silent" : ""));
        }
    }
    // The emulator reports every datagram on its stderr: send that to /dev/null.
    const int savedStderr = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(devNull, STDERR_FILENO);
    auto sim = std::make_unique<DeviceSim>(args);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(devNull);
    if (!sim->Started()) {
        std::fprintf(stderr, "bench_batch: %s\n", sim->Failure().c_str());
        return nullptr;
    }
    return sim;
}

// Runs each pair once unmeasured (page cache, settings file, addresses
// taken), then the repetitions, interleaved; false when a run failed.
bool Measure(std::vector<Pair>& pairs, int repetitions) {
    for (Pair& pair : pairs) {
        if (TimeProcess(pair.measured, pair.measuredCodes) < 0 ||
            TimeProcess(pair.baseline, pair.baselineCodes) < 0)
            return false;
    }
    for (int i = 0; i < repetitions; ++i) {
        for (Pair& pair : pairs) {
            const double m = TimeProcess(pair.measured, pair.measuredCodes);
            const double b = TimeProcess(pair.baseline, pair.baselineCodes);
            if (m < 0 || b < 0) {
                std::fprintf(stderr, "bench_batch: a run failed in repetition %d\n", i + 1);
                return false;
            }
            pair.measuredTimes.push_back(m);
            pair.baselineTimes.push_back(b);
        }
    }
    return true;
}

void Print(const Pair& pair) {
    const double m = Median(pair.measuredTimes);
    const double b = Median(pair.baselineTimes);
    std::printf("%s: median %.1f ms / %.1f ms, ratio %.3f (goal <= %.2f)\n", pair.name, m * 1e3,
                b * 1e3, m / b, pair.goal);
}

// Measures the pairs against devices that answer after delayMs and prints them.
bool MeasureWithDevices(unsigned delayMs, std::vector<Pair> pairs, int repetitions) {
    const auto sim = StartSites(delayMs);
    if (!sim || !Measure(pairs, repetitions))
        return false;
    for (const Pair& pair : pairs)
        Print(pair);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ExitUnlessInPrivateNetwork(argv[0]);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRepetitions;

    TempDir dir;
    setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
    const std::string mixed = WriteBatch(dir, "mixed.csv", 1, 1, kRows);
    const std::string oneSilent = WriteBatch(dir, "one-silent.csv", 1, 5, 5);
    const std::string answering = WriteBatch(dir, "answering.csv", 2, 1, kRows);
    const std::string cli = ZERANT_CLI_PATH;
    constexpr int kSomeFailed = 5;  // batch: at least one row failed
    const std::vector<std::string> parallel = {cli, "batch", answering, "--jobs", kJobs, "--yes"};
    const std::vector<std::string> sequential = {MINIMAL_SEQUENTIAL_PATH, answering};

    std::printf("%d repetitions, interleaved; requests paced at 1 ms in both programs\n",
                repetitions);
    // Devices that answer at once: the pace sets both times.
    const Pair answeringAtOnce{"(b) 254 rows answering at once, --jobs 32 / minimal sequential C",
                               parallel,
                               {0},
                               sequential,
                               {0},
                               1.0};
    const Pair silentRows{"(a) 254 rows, 25 silent, default --jobs / one silent row",
                          {cli, "batch", mixed, "--yes"},
                          {kSomeFailed},
                          {cli, "batch", oneSilent, "--yes"},
                          {kSomeFailed},
                          1.2};
    if (!MeasureWithDevices(0, {silentRows, answeringAtOnce}, repetitions))
        return 1;
    // Devices that take 2 ms to answer, as small devices on a real network
    // may: the sequential program waits for each answer in turn.
    Pair answeringLater = answeringAtOnce;
    answeringLater.name = "(b) 254 rows answering after 2 ms, --jobs 32 / minimal sequential C";
    if (!MeasureWithDevices(2, {answeringLater}, repetitions))
        return 1;
    return 0;
}
