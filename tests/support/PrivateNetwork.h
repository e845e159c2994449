#pragma once

#include <string>
#include <vector>

// The names of this network namespace's interfaces (under Wine: of the
// namespace Wine runs in).
std::vector<std::string> NetworkInterfaceNames();

// True when this process runs in a network namespace that holds no interface
// but loopback: nothing sent from here can leave the machine.
bool InPrivateNetwork();

// For programs that send (benchmarks, fuzzers): ends the process with exit
// code 2 and a message unless it runs in a private namespace.
void ExitUnlessInPrivateNetwork(const char* program);

// The script that runs this platform's tests in such a namespace.
extern const char* const kPrivateNetworkRunner;

// Refuses (fails) a GoogleTest test that would send protocol traffic outside a
// private namespace. Use at the start of every such test or fixture. (Kept
// free of GoogleTest itself, so that fuzzers and benchmarks can use the rest.)
#define ZERANT_REQUIRE_PRIVATE_NETWORK()                                                   \
    do {                                                                                   \
        if (!InPrivateNetwork()) {                                                         \
            GTEST_FAIL() << "refusing to send protocol traffic outside a private network " \
                            "namespace; run through "                                      \
                         << kPrivateNetworkRunner;                                         \
        }                                                                                  \
    } while (0)
