// Whole-process time of `zerant-cli get MAC` against minimal_client (C,
// libc only), which sends the same lookup request with one sendto and takes
// the reply with one recvfrom, both run as fresh processes against the same
// device emulator, in interleaved repetitions. Prints the medians with their
// quartiles and their ratio. Then counts, with ltrace, the calls of
// `zerant-cli --version` into the C library's wide-character conversions that
// the C++ stream library's locale set-up makes (btowc, wctob): none.
//
// Run inside a private network namespace:
//   scripts/netns-run bench_cli [REPETITIONS]

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kMac = "00-40-96-0a-0b-0c";
constexpr const char* kDeviceIp = "127.0.0.7";
constexpr int kDefaultRepetitions = 1000;

// Runs argv with standard input /dev/null; gives the wall time, or a negative
// one when it did not exit with 0.
double TimeProcess(const std::vector<std::string>& args) {
    const ChildRun run = RunChild({.argv = args, .input = "/dev/null"}, std::chrono::seconds(30));
    return run.exitCode == 0 ? std::chrono::duration<double>(run.wall).count() : -1;
}

// The value at fraction q of the sorted values (0.5: the median).
double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const std::size_t low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

// "median (quartiles low-high)", in milliseconds.
std::string Spread(const std::vector<double>& seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f ms (quartiles %.3f-%.3f)", Quantile(seconds, 0.5) * 1e3,
                  Quantile(seconds, 0.25) * 1e3, Quantile(seconds, 0.75) * 1e3);
    return text;
}

// The calls of `zerant-cli --version` to btowc and wctob, as ltrace counts
// them; -1 when ltrace did not run.
int StreamSetUpCalls() {
    TempDir dir;
    const std::string log = (dir.Path() / "ltrace.txt").string();
    const ChildRun run =
        RunChild({.argv = {"ltrace", "-e", "btowc+wctob", "-o", log, ZERANT_CLI_PATH, "--version"},
                  .input = "/dev/null"},
                 std::chrono::seconds(60));
    if (run.exitCode != 0)
        return -1;
    std::ifstream in(log);
    int calls = 0;
    for (std::string line; std::getline(in, line);)
        calls +=
            line.find("btowc(") != std::string::npos || line.find("wctob(") != std::string::npos;
    return calls;
}

}  // namespace

int main(int argc, char** argv) {
    ExitUnlessInPrivateNetwork(argv[0]);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRepetitions;

    // zerant-cli reads and creates its settings here, never in the user's.
    TempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    // The emulator reports every datagram on its stderr: send that to /dev/null.
    const int savedStderr = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(devNull, STDERR_FILENO);
    DeviceSim sim({"--device", std::string(kMac) + "=" + kDeviceIp});
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(devNull);
    if (!sim.Started()) {
        std::fprintf(stderr, "bench_cli: %s\n", sim.Failure().c_str());
        return 1;
    }
    const std::vector<std::string> cli = {ZERANT_CLI_PATH, "get", kMac};
    const std::vector<std::string> client = {MINIMAL_CLIENT_PATH, kMac};

    // One of each first, unmeasured: page cache and the settings file.
    if (TimeProcess(cli) < 0 || TimeProcess(client) < 0) {
        std::fprintf(stderr, "bench_cli: a lookup failed before measuring\n");
        return 1;
    }
    std::vector<double> cliTimes;
    std::vector<double> clientTimes;
    for (int i = 0; i < repetitions; ++i) {
        // Each goes first in every other repetition, so that neither gains
        // from its place.
        double c = 0;
        double m = 0;
        if (i % 2 == 0) {
            c = TimeProcess(cli);
            m = TimeProcess(client);
        } else {
            m = TimeProcess(client);
            c = TimeProcess(cli);
        }
        if (c < 0 || m < 0) {
            std::fprintf(stderr, "bench_cli: a lookup failed in repetition %d\n", i + 1);
            return 1;
        }
        cliTimes.push_back(c);
        clientTimes.push_back(m);
    }
    std::vector<double> ratios;
    for (std::size_t i = 0; i < cliTimes.size(); ++i)
        ratios.push_back(cliTimes[i] / clientTimes[i]);
    const double ratio = Quantile(cliTimes, 0.5) / Quantile(clientTimes, 0.5);
    std::printf("%d repetitions, interleaved\n", repetitions);
    std::printf("whole-process time: minimal client %s, zerant-cli get %s\n",
                Spread(clientTimes).c_str(), Spread(cliTimes).c_str());
    std::printf(
        "ratio zerant-cli/minimal client: %.3f (goal <= 1.10); per repetition %.3f "
        "(quartiles %.3f-%.3f)\n",
        ratio, Quantile(ratios, 0.5), Quantile(ratios, 0.25), Quantile(ratios, 0.75));
    const int calls = StreamSetUpCalls();
    if (calls < 0) {
        std::fprintf(stderr, "bench_cli: ltrace did not run zerant-cli --version\n");
        return 1;
    }
    std::printf("btowc and wctob calls of zerant-cli --version: %d (goal 0)\n", calls);
    return 0;
}
