// zerant-devicesim: emulated devices that answer the device protocol, for tests
// and demonstrations inside a private network namespace. See --help.

#include <arpa/inet.h>
#include <net/if.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AddressAssigner.h"
#include "DatagramLog.h"
#include "DeviceSimulator.h"
#include "EventLoop.h"
#include "PrivateNetworkCheck.h"
#include "SimOptions.h"
#include "UdpEndpoint.h"

using namespace devicesim;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "zerant-devicesim: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    switch (ParseSimOptions(argc, argv, options, error)) {
        case ParseOutcome::Help:
            std::fputs(SimUsage().c_str(), stdout);
            return 0;
        case ParseOutcome::Version:
            std::fputs(SimVersion().c_str(), stdout);
            return 0;
        case ParseOutcome::Error:
            std::fprintf(stderr, "zerant-devicesim: %s\n", error.c_str());
            std::fputs("Try 'zerant-devicesim --help' for more information.\n", stderr);
            return kExitUsage;
        case ParseOutcome::Run:
            break;
    }

    const bool privateNetwork = InPrivateNetworkNamespace();
    if (!privateNetwork && !options.allowHostNetwork) {
        return Fail(kExitUsage,
                    "refusing to start: this network namespace has interfaces other than lo and "
                    "veth links, or a default route, so device traffic could leave the machine; "
                    "run inside a private namespace (see --help)");
    }
    if (!privateNetwork && options.assignAddresses) {
        return Fail(kExitUsage,
                    "--assign-addresses changes lo and works in a private namespace only");
    }

    unsigned interfaceIndex = 0;
    if (!options.interfaceName.empty()) {
        // A device on a link of its own exists only in a private namespace;
        // --allow-host-network does not reach this far.
        if (!privateNetwork) {
            return Fail(kExitUsage, "--interface works in a private namespace only");
        }
        interfaceIndex = if_nametoindex(options.interfaceName.c_str());
        if (interfaceIndex == 0)
            return Fail(kExitUsage, "--interface " + options.interfaceName + ": no such interface");
    }

    DatagramLog log;
    if (!options.logPath.empty() && !log.Open(options.logPath, error)) {
        return Fail(kExitFailure, error);
    }

    std::vector<std::unique_ptr<UdpEndpoint>> endpoints;
    in_addr group{};
    inet_pton(AF_INET, "224.0.1.40", &group);
    endpoints.push_back(UdpEndpoint::Open(options.port, group, interfaceIndex, error));
    if (endpoints.back() && options.port != kSsidPort) {
        endpoints.push_back(UdpEndpoint::Open(kSsidPort, in_addr{}, 0, error));
    }
    if (!endpoints.back())
        return Fail(kExitFailure, error);

    AddressAssigner assigner(options.assignAddresses);
    DeviceSimulator simulator(options, assigner);
    if (!simulator.TakeInitialAddresses(error))
        return Fail(kExitFailure, error);

    EventLoop loop(simulator, endpoints, log, options.delayMs);
    if (!loop.CatchStopSignals(error))
        return Fail(kExitFailure, error);

    std::printf("ready port=%u devices=%zu\n", static_cast<unsigned>(options.port),
                options.devices.size());
    std::fflush(stdout);
    return loop.Run();
}
