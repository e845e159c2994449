// Soak: back-to-back lookups through the main window over the headless host
// against the device emulator, against a baseline of the same lookups from a
// bare sendto/recvfrom client in the same run. Prints exchanges per second of
// both, their ratio, and the resident memory at the start and the end of the
// window's lookups (the goal: no growth beyond 1 MB).
//
// Run inside a private network namespace:
//   scripts/netns-run build/bench/bench_soak [LOOKUPS]   (default 10000)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "flood/ResidentMemory.h"
#include "framework/Application.h"
#include "headless/HeadlessHost.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kPort = 3456;
constexpr const char* kMac = "00-40-96-0a-0b-0c";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The same lookup request and wait for the reply, with nothing around them.
double BareLookupsPerSecond(int count) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int ttl = 255;
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(kPort);
    inet_pton(AF_INET, "224.0.1.40", &group.sin_addr);
    const unsigned char request[17] = {0x00, 0x11, 0x40, 0x01, 0x00, 0x40, 0x96, 0x0a, 0x0b,
                                       0x0c, 0,    0,    0,    0,    0,    0,    0x01};
    unsigned char reply[2048];
    int answered = 0;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&group), sizeof group);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) == 1 && recv(fd, reply, sizeof reply, 0) >= 42)
            ++answered;
    }
    const double rate = answered / Seconds(start);
    close(fd);
    return answered == count ? rate : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    ExitUnlessInPrivateNetwork(argv[0]);
    const int lookups = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (lookups <= 0) {
        std::fprintf(stderr, "usage: bench_soak [LOOKUPS]\n");
        return 2;
    }

    DeviceSim sim({"--device", std::string(kMac) + "=127.0.0.7", "--port", std::to_string(kPort)});
    if (!sim.Started()) {
        std::fprintf(stderr, "emulator: %s\n", sim.Failure().c_str());
        return 1;
    }

    TempDir config;
    std::filesystem::create_directories(config.Path() / "Velmora Systems");
    std::ofstream(config.Path() / "Velmora Systems" / "Zerant.conf")
        << "[1.01.013]\nUDP_PORT=" << kPort << "\n";
    HeadlessHost host;
    FileSettingsStore store(config.Path().string());
    Application app(host, store, "/opt/zerant/Zerant");
    CZerantDlg dlg(app, kPort);
    if (!dlg.Create())
        return 1;
    const WindowHandle w = dlg.Handle();
    host.Type(w, IDC_MAC_ID, kMac);

    // The first lookup creates the socket; the memory is taken after it.
    host.Click(w, IDC_ACTION);
    host.RunUntil([&] { return dlg.m_nState == CZerantDlg::kIdle; }, 3000);
    const std::size_t rssStart = ResidentKb();

    int completed = 0;
    const auto start = Clock::now();
    for (int i = 0; i < lookups; ++i) {
        host.Type(w, IDC_IP_ADDRESS, "");
        host.Click(w, IDC_ACTION);
        while (dlg.m_nState != CZerantDlg::kIdle && host.PumpSockets(2000) > 0) {
        }
        if (dlg.m_nState == CZerantDlg::kIdle && host.GetText(w, IDC_IP_ADDRESS) == "127.0.0.7")
            ++completed;
        host.boxes.clear();
    }
    const double windowRate = completed / Seconds(start);
    const std::size_t rssEnd = ResidentKb();
    const double bareRate = BareLookupsPerSecond(lookups);
    dlg.DestroyWindow();

    std::printf("lookups through the window: %d of %d completed, %.0f exchanges/s\n", completed,
                lookups, windowRate);
    std::printf("bare client baseline:       %.0f exchanges/s\n", bareRate);
    std::printf("ratio window/baseline:      %.2f\n", bareRate > 0 ? windowRate / bareRate : 0.0);
    std::printf("VmRSS start %zu kB, end %zu kB, growth %ld kB (goal: under 1024)\n", rssStart,
                rssEnd, static_cast<long>(rssEnd) - static_cast<long>(rssStart));
    return completed == lookups ? 0 : 1;
}
