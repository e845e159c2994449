#pragma once

#include <string>
#include <vector>

// This machine's IPv4 neighbour table: the link-layer addresses it has
// learnt for addresses on its own links, because something talked to them
// lately. Reading it sends nothing and needs no privileges.

// How sure the system is of an entry, in its own words.
enum class NeighbourState {
    Reachable,  // confirmed lately
    Stale,      // known, not confirmed lately
    Delay,      // stale and in use, a confirmation pending
    Probe,      // being confirmed
    Permanent,  // set by hand
    Noarp,      // needs no resolution (a link without one)
    Dynamic,    // learnt (Windows says no more)
    Static,     // set by hand (Windows)
    Other,
};

// "reachable", "stale", "delay", "probe", "permanent", "noarp", "dynamic",
// "static", "other".
const char* NeighbourStateWord(NeighbourState state);

struct NeighbourEntry {
    std::string address;  // dotted IPv4
    std::string mac;      // "00-40-96-0a-0b-0c", lower case
    unsigned interfaceIndex = 0;
    std::string interfaceName;  // "eth0"; on Windows the interface's address; empty when unknown
    NeighbourState state = NeighbourState::Other;
};

struct NeighbourTable {
    bool read = false;  // false: the table could not be read (error says why)
    std::vector<NeighbourEntry> entries;
    int error = 0;  // the system's error number
    std::string errorText;
};

// The table as the system keeps it now; entries without a link-layer address
// (unresolved or failed) are left out.
NeighbourTable ReadNeighbourTable();

// The entries that hold a MAC text, compared without regard to letter case.
std::vector<NeighbourEntry> NeighboursWithMac(const NeighbourTable& table, const std::string& mac);

// Six bytes as a MAC text in the table's form, "00-40-96-0a-0b-0c".
std::string NeighbourMacText(const unsigned char* bytes);
