// Whole-process time of `zerant-cli get MAC` against a minimal client that
// sends the same lookup request with one sendto and takes the reply with one
// recvfrom, both run as fresh processes against the same device emulator, in
// interleaved repetitions. Prints the medians and their ratio.
//
// Run inside a private network namespace:
//   scripts/netns-run bench_cli [REPETITIONS]
// (The minimal client is this program run as: bench_cli --client MAC-BYTES)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMac = "00-40-96-0a-0b-0c";
constexpr unsigned char kMacBytes[6] = {0x00, 0x40, 0x96, 0x0a, 0x0b, 0x0c};
constexpr const char* kDeviceIp = "127.0.0.7";
constexpr unsigned kPort = 2887;
constexpr int kDefaultRepetitions = 200;

// The minimal client: the 17-byte lookup request (length word, kind 0x40,
// opcode 1, device MAC, source MAC 00-00-00-00-00-00, 01) multicast with TTL
// 255, and one reply read; exit 0 when it names the device.
int RunClient() {
    unsigned char request[17] = {0x00, 0x11, 0x40, 0x01};
    std::memcpy(request + 4, kMacBytes, sizeof kMacBytes);
    request[16] = 0x01;

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 1;
    const int ttl = 255;
    ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kPort);
    to.sin_addr.s_addr = inet_addr("224.0.1.40");
    if (::sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        return 1;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 3000) != 1)
        return 3;
    unsigned char reply[2048];
    const ssize_t n = ::recvfrom(fd, reply, sizeof reply, 0, nullptr, nullptr);
    ::close(fd);
    if (n < 42 || std::memcmp(reply + 10, kMacBytes, sizeof kMacBytes) != 0)
        return 1;
    std::printf("%d.%d.%d.%d\n", reply[38], reply[39], reply[40], reply[41]);
    return 0;
}

// Runs argv with standard input /dev/null; gives the wall time, or a negative
// one when it did not exit with 0.
double TimeProcess(const std::vector<std::string>& args) {
    const ChildRun run = RunChild({.argv = args, .input = "/dev/null"}, std::chrono::seconds(30));
    return run.exitCode == 0 ? std::chrono::duration<double>(run.wall).count() : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--client") == 0)
        return RunClient();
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
    std::error_code error;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const std::vector<std::string> cli = {ZERANT_CLI_PATH, "get", kMac};
    const std::vector<std::string> client = {self, "--client"};

    // One of each first, unmeasured: page cache and the settings file.
    if (TimeProcess(cli) < 0 || TimeProcess(client) < 0) {
        std::fprintf(stderr, "bench_cli: a lookup failed before measuring\n");
        return 1;
    }
    std::vector<double> cliTimes;
    std::vector<double> clientTimes;
    for (int i = 0; i < repetitions; ++i) {
        const double c = TimeProcess(cli);
        const double m = TimeProcess(client);
        if (c < 0 || m < 0) {
            std::fprintf(stderr, "bench_cli: a lookup failed in repetition %d\n", i + 1);
            return 1;
        }
        cliTimes.push_back(c);
        clientTimes.push_back(m);
    }
    const double cliMedian = Median(cliTimes);
    const double clientMedian = Median(clientTimes);
    std::printf("%d repetitions, interleaved\n", repetitions);
    std::printf("median whole-process time: minimal client %.2f ms, zerant-cli get %.2f ms\n",
                clientMedian * 1e3, cliMedian * 1e3);
    std::printf("ratio zerant-cli/minimal client: %.2f (goal <= 1.50)\n", cliMedian / clientMedian);
    return 0;
}
