#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One row of a batch file: one set exchange.
struct BatchRow {
    std::size_t line = 0;       // where the row starts in the file
    std::string mac;            // as written (spaces around it removed)
    std::string ip;             // as written (spaces around it removed)
    std::string ssid;           // exactly as written; empty: no SSID
    std::string normalisedMac;  // the MAC text the window will use, when valid
    std::string problem;        // why the row is skipped; empty for a usable row
};

// A batch file: CSV whose first record is the header naming the columns mac
// and ip and, optionally, ssid (in any order, letter case and spaces around
// the names ignored). Every later record is a row, in file order.
struct BatchFile {
    std::vector<BatchRow> rows;
    std::string error;  // the file as a whole cannot be used
};

// The IP entry of the window takes at most this many characters.
constexpr std::size_t kIpEntryLimit = 15;

BatchFile ParseBatchText(std::string_view text);
// Reads and parses the file; error names the file and the system's reason
// when it cannot be read.
BatchFile LoadBatchFile(const std::string& path);

// Checks a row as the window would before sending anything: the MAC text
// (which it normalises), the IP text and its length, and that a SET SSID
// request for the SSID fits. Gives the reason for refusing it, or empty.
std::string CheckBatchRow(BatchRow& row);
