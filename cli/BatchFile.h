#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class CsvReader;

// One row of a batch file: one set exchange.
struct BatchRow {
    std::size_t line = 0;       // where the row starts in the file
    std::string mac;            // as written (spaces around it removed)
    std::string ip;             // as written (spaces around it removed)
    std::string ssid;           // exactly as written; empty: no SSID
    std::string normalisedMac;  // the MAC text the window will use, when valid
    std::string problem;        // why the row is skipped; empty for a usable row
};

// Limits of a batch file, far above any real list of devices (a /16 network
// holds 65534 addresses; the longest usable row, an SSID of 2028 bytes all
// quotes, takes about 4.1 KB). A file past any of them is refused as a whole
// before anything is sent, so no input can exhaust the memory: the file is
// held once, and rows are read from it one at a time.
constexpr std::size_t kMaxBatchFileBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxBatchRows = 100000;
constexpr std::size_t kMaxBatchLineBytes = 8192;  // a line, and a record across lines

// The IP entry of the window takes at most this many characters.
constexpr std::size_t kIpEntryLimit = 15;

// A batch file: CSV whose first record is the header naming the columns mac
// and ip and, optionally, ssid (in any order, letter case and spaces around
// the names ignored). Every later record is a row, in file order.
class BatchFile {
public:
    // Checks the text: its size, its lines, its header and its number of rows.
    explicit BatchFile(std::string text);
    ~BatchFile();
    BatchFile(const BatchFile&) = delete;
    BatchFile& operator=(const BatchFile&) = delete;

    // Reads the file ("-": standard input) and checks it as above; error
    // names the file and the reason when it cannot be used.
    static std::unique_ptr<BatchFile> Load(const std::string& path);

    // Empty when the file can be used.
    const std::string& Error() const { return m_error; }
    // The stop signal that ended the reading, with Error() saying so; 0 when none did.
    int InterruptedBy() const { return m_signal; }
    std::size_t RowCount() const { return m_rowCount; }

    // The rows in file order, one at a time, each checked as CheckBatchRow
    // does; false after the last.
    bool NextRow(BatchRow& row);

private:
    struct Columns {
        int mac = -1;
        int ip = -1;
        int ssid = -1;
        std::size_t count = 0;
    };
    std::string Check();

    std::string m_text;
    std::string m_error;
    int m_signal = 0;
    Columns m_columns;
    std::size_t m_rowCount = 0;
    std::unique_ptr<CsvReader> m_rows;  // positioned after the header
};

// Checks a row as the window would before sending anything: the MAC text
// (which it normalises), the IP text and its length, and that a SET SSID
// request for the SSID fits. Gives the reason for refusing it, or empty.
std::string CheckBatchRow(BatchRow& row);

// Why an SSID cannot be typed into the window's SSID entry (a NUL, CR or LF
// byte), or empty.
std::string SsidCharacterProblem(std::string_view ssid);
