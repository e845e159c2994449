/*
 * Puts neighbour states and raw hardware addresses into words, and picks a table's entries by
 * address text. NeighbourMacText writes the form in which entries keep their address, so its
 * result can be handed to NeighboursWithMac.
 */
#include <cstdio>

#include "system/AsciiCase.h"
#include "system/NeighbourTable.h"

// The parts of the neighbour table that need no system call, shared by every
// platform.

const char* NeighbourStateWord(NeighbourState state) {
    switch (state) {
        case NeighbourState::Reachable:
            return "reachable";
        case NeighbourState::Stale:
            return "stale";
        case NeighbourState::Delay:
            return "delay";
        case NeighbourState::Probe:
            return "probe";
        case NeighbourState::Permanent:
            return "permanent";
        case NeighbourState::Noarp:
            return "noarp";
        case NeighbourState::Dynamic:
            return "dynamic";
        case NeighbourState::Static:
            return "static";
        // With no default label, a compiler can warn about a state added without a word.
        case NeighbourState::Other:
            break;
    }
    return "other";
}

std::vector<NeighbourEntry> NeighboursWithMac(const NeighbourTable& table, const std::string& mac) {
    std::vector<NeighbourEntry> found;
    for (const NeighbourEntry& entry : table.entries) {
        // Only letter case is forgiven: colons in place of the dashes match nothing.
        if (EqualIgnoringAsciiCase(entry.mac, mac))
            found.push_back(entry);
    }
    return found;
}

std::string NeighbourMacText(const unsigned char* bytes) {
    // Twelve digits, five dashes and the NUL: 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return text;
}
