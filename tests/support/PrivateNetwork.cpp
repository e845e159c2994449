#include "support/PrivateNetwork.h"

#include <cstdio>
#include <cstdlib>

// The guard itself, shared by every platform; the interface names are the
// platform's (posix/PrivateNetwork.cpp, win32/PrivateNetwork.cpp).

bool InPrivateNetwork() {
    const std::vector<std::string> names = NetworkInterfaceNames();
    return names == std::vector<std::string>{"lo"};
}

void ExitUnlessInPrivateNetwork(const char* program) {
    if (InPrivateNetwork())
        return;
    std::fprintf(stderr,
                 "%s: refusing to send protocol traffic outside a private network namespace; "
                 "run it through %s\n",
                 program, kPrivateNetworkRunner);
    std::exit(2);
}
