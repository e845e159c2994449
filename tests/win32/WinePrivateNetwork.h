#pragma once

// True only inside a private network namespace holding just a loopback
// interface, read from the namespace's own /proc (through Wine's Z: drive);
// false on a real Windows machine, where the file does not exist. Wine
// creates sockets in its wineserver, so the scripts start the server inside
// the same namespace with a prefix of its own (scripts/test-windows.sh).
bool InPrivateNetwork();

#define ZERANT_REQUIRE_PRIVATE_NETWORK()                                                    \
    do {                                                                                    \
        if (!InPrivateNetwork())                                                            \
            GTEST_FAIL() << "refusing to send datagrams outside a private network; run it " \
                            "through scripts/test-windows.sh";                              \
    } while (0)
