/*
 * Loads a batch list of devices from a path or standard input and hands out its rows one at a
 * time, each already checked. Load reads a bounded amount of bytes, and the constructor then
 * passes over the whole text once to enforce the limits and read the header. Only when that pass
 * succeeds does it set up a second reader at the first data row, which NextRow advances. A fault
 * in the file as a whole ends up in m_error and leaves no rows to read, while a fault in one row
 * travels in that row's problem and the rows after it can still be read.
 */
#include "BatchFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "CsvReader.h"
#include "Interrupt.h"
#include "ListEncoding.h"
#include "SessionPlatform.h"
#include "TerminalText.h"
#include "exchange/ExchangeMessages.h"
#include "protocol/CDevicePacket.h"
#include "protocol/EntryRules.h"

namespace {

std::string Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Changes A to Z only, independent of the locale; bytes of a multi-byte character pass through as
// they are.
std::string Lowered(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string Joined(const std::vector<std::string>& fields) {
    std::string out;
    for (const std::string& f : fields) {
        if (!out.empty())
            out += ',';
        out += f;
    }
    return out;
}

// The columns named by the header, or an error.
template <typename Columns>
std::string ReadHeader(const CsvRecord& header, Columns& columns) {
    const std::string expected = "the header must name the columns mac,ip,ssid (ssid optional)";
    if (!header.error.empty())
        return "line " + std::to_string(header.line) + ": " + header.error + "; " + expected;
    // NextRow holds every row to this count, which keeps the column indices stored below within
    // the row's fields.
    columns.count = header.fields.size();
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = Lowered(Trimmed(header.fields[i]));
        int* slot = name == "mac"    ? &columns.mac
                    : name == "ip"   ? &columns.ip
                    : name == "ssid" ? &columns.ssid
                                     : nullptr;
        // A slot that is no longer negative was filled by an earlier column, so "mac,ip,mac" is
        // refused at its third name just as an unknown name is.
        if (!slot || *slot >= 0) {
            return "line " + std::to_string(header.line) + ": " + expected + ", found \"" +
                   Joined(header.fields) + "\"";
        }
        *slot = static_cast<int>(i);
    }
    if (columns.mac < 0 || columns.ip < 0) {
        return "line " + std::to_string(header.line) + ": " + expected + ", found \"" +
               Joined(header.fields) + "\"";
    }
    return {};
}

}  // namespace

std::string SsidCharacterProblem(std::string_view ssid) {
    // The length 3 is given because the set starts with a NUL; measured as a C string it would be
    // empty and match nothing.
    if (ssid.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos)
        return {};
    return "the SSID holds a line break or a NUL character, which no entry of the window can "
           "hold";
}

std::string CheckBatchRow(BatchRow& row) {
    // The validator gets a copy, which becomes normalisedMac once it passes, so that row.mac keeps
    // the text as written for the message.
    std::string mac = row.mac;
    if (!ValidateMacText(mac))
        return std::string(ExchangeMessages::kInvalidMacId) + " \"" + row.mac + "\"";
    row.normalisedMac = mac;
    if (row.ip.size() > kIpEntryLimit) {
        return std::string(ExchangeMessages::kInvalidIpAddress) + " \"" + row.ip +
               "\": longer than " + std::to_string(kIpEntryLimit) + " characters";
    }
    if (!ValidateIpText(row.ip))
        return std::string(ExchangeMessages::kInvalidIpAddress) + " \"" + row.ip + "\"";
    if (std::string problem = SsidCharacterProblem(row.ssid); !problem.empty())
        return problem;
    if (!row.ssid.empty() && !CDevicePacket::SsidFits(row.ssid)) {
        return std::string(ExchangeMessages::kSsidTooLong) + ": " +
               std::to_string(row.ssid.size()) + " bytes, at most " +
               std::to_string(CDevicePacket::kMaxSsidValue) + " fit";
    }
    return {};
}

BatchFile::BatchFile(std::string text) : m_text(std::move(text)) {
    m_error = Check();
}

// Defined where CsvReader is a complete type, which the unique_ptr to it needs in order to delete
// it.
BatchFile::~BatchFile() = default;

std::string BatchFile::Check() {
    if (m_text.size() > kMaxBatchFileBytes) {
        return "larger than " + std::to_string(kMaxBatchFileBytes) +
               " bytes, the most a batch file may hold";
    }
    if (std::string problem = DecodeListText(m_text); !problem.empty())
        return problem;
    // Lines, before any record is read, so that a huge line costs nothing.
    std::size_t line = 1;
    std::size_t lineStart = 0;
    // Runs one step past the last byte so that a final line without a line break is measured too.
    // With "ab", CR LF, "cd" the ends fall at 2 and 6 and the starts at 0 and 4, giving two lines
    // of 2 bytes.
    for (std::size_t i = 0; i <= m_text.size(); ++i) {
        const bool end = i == m_text.size() || m_text[i] == '\n' || m_text[i] == '\r';
        if (!end)
            continue;
        if (i - lineStart > kMaxBatchLineBytes) {
            return "line " + std::to_string(line) + " is longer than " +
                   std::to_string(kMaxBatchLineBytes) + " bytes, the most a line may hold";
        }
        // CR LF is one line end; without the skip the line numbers in messages would run ahead.
        if (i < m_text.size() && m_text[i] == '\r' && i + 1 < m_text.size() &&
            m_text[i + 1] == '\n')
            ++i;
        ++line;
        lineStart = i + 1;
    }

    CsvReader reader(m_text);
    CsvRecord record;
    if (!reader.Next(record))
        return "no header line: the header must name the columns mac,ip,ssid";
    if (std::string error = ReadHeader(record, m_columns); !error.empty())
        return error;
    const std::size_t rowsStart = reader.Position();
    const std::size_t rowsLine = reader.Line();
    while (reader.Next(record)) {
        // A record with line breaks inside a quoted field can pass the line check above and still
        // be too long as a whole. The 2 extra bytes leave room for a CR LF after it.
        if (reader.Position() - record.offset > kMaxBatchLineBytes + 2) {
            return "the record at line " + std::to_string(record.line) + " is longer than " +
                   std::to_string(kMaxBatchLineBytes) + " bytes, the most a row may hold";
        }
        // Rows with errors count as well. Exactly kMaxBatchRows rows are accepted; the next one
        // fails the file.
        if (++m_rowCount > kMaxBatchRows) {
            return "more than " + std::to_string(kMaxBatchRows) +
                   " rows, the most a batch file may hold";
        }
    }
    m_rows = std::make_unique<CsvReader>(m_text, rowsStart, rowsLine);
    return {};
}

// True means that a row was read, not that it is valid: the caller must look at row.problem before
// using the fields. False comes at the end and for a file that failed its check.
bool BatchFile::NextRow(BatchRow& row) {
    CsvRecord record;
    if (!m_rows || !m_rows->Next(record))
        return false;
    row = BatchRow{};
    row.line = record.line;
    if (!record.error.empty()) {
        row.problem = record.error;
    } else if (record.fields.size() != m_columns.count) {
        row.problem = std::to_string(record.fields.size()) + " fields where the header has " +
                      std::to_string(m_columns.count);
    } else {
        row.mac = Trimmed(record.fields[static_cast<std::size_t>(m_columns.mac)]);
        row.ip = Trimmed(record.fields[static_cast<std::size_t>(m_columns.ip)]);
        // Unlike the MAC and the IP, the SSID is not trimmed, so spaces around it remain part of
        // its value.
        if (m_columns.ssid >= 0)
            row.ssid = record.fields[static_cast<std::size_t>(m_columns.ssid)];
        row.problem = CheckBatchRow(row);
    }
    return true;
}

namespace {

// Reads everything from fd, up to one byte more than a batch file may hold.
// A stop signal ends the reading at once, however long the writer takes
// (a pipe, a FIFO, a terminal): false with error EINTR.
bool ReadBounded(int fd, std::string& text, int& error) {
    char buf[65536];
    for (;;) {
        // The one byte beyond the limit is what lets Check see that the input is too large without
        // reading the rest. The text never grows past that, so the subtraction cannot wrap.
        const std::size_t room = kMaxBatchFileBytes + 1 - text.size();
        if (room == 0)
            return true;
        if (!WaitForInput(fd)) {
            error = EINTR;
            return false;
        }
        const long n = ReadInput(fd, buf, std::min(sizeof buf, room));
        // An interrupted read is repeated unless a stop signal has been noted; in that case EINTR
        // goes back to the caller.
        if (n < 0 && errno == EINTR && InterruptSignal() == 0)
            continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0)
            return true;
        text.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

std::unique_ptr<BatchFile> BatchFile::Load(const std::string& path) {
    const bool standardInput = path == "-";
    const std::string name =
        standardInput ? "standard input" : CutArgument(path, "'", kShownPathBytes);
    // Callers get an object in the failure cases too, with the error set and no reader, so NextRow
    // returns false at once.
    const auto failed = [&](const std::string& error) {
        auto file = std::make_unique<BatchFile>(std::string());
        file->m_error = error;
        file->m_rows.reset();
        return file;
    };
    const auto interrupted = [&] {
        auto file = failed("interrupted by " + std::string(InterruptSignalName(InterruptSignal())) +
                           " while reading " + name + ": no row was run");
        file->m_signal = InterruptSignal();
        return file;
    };
    if (standardInput)
        ReadStdinAsBytes();
    if (InterruptSignal() != 0)
        return interrupted();
    // Opening a FIFO waits for its writer; a signal ends that wait.
    int fd = STDIN_FILENO;
    if (!standardInput) {
        do {
            fd = OpenToRead(path);
        } while (fd < 0 && errno == EINTR && InterruptSignal() == 0);
    }
    if (fd < 0 && InterruptSignal() != 0)
        return interrupted();
    if (fd < 0)
        return failed("cannot read " + name + ": " + std::generic_category().message(errno));
    struct stat st {};
    // When fstat fails, both checks on the file type are skipped and the reading itself decides.
    const bool known = fstat(fd, &st) == 0;
    std::string text;
    int error = 0;
    std::string problem;
    if (known && S_ISDIR(st.st_mode)) {
        // A regular file tells its size beforehand and is refused unread; for pipes and terminals
        // the bound in ReadBounded does this work.
        problem = "cannot read " + name + ": " + std::generic_category().message(EISDIR);
    } else if (known && S_ISREG(st.st_mode) &&
               static_cast<unsigned long long>(st.st_size) > kMaxBatchFileBytes) {
        problem = name + ": larger than " + std::to_string(kMaxBatchFileBytes) +
                  " bytes, the most a batch file may hold";
    } else if (!ReadBounded(fd, text, error)) {
        problem = "cannot read " + name + ": " + std::generic_category().message(error);
    }
    // Standard input was not opened here and stays open.
    if (!standardInput)
        close(fd);
    // Only ReadBounded sets error, so a directory or an oversized file keeps its own message even
    // if a signal has arrived meanwhile.
    if (!problem.empty() && error == EINTR && InterruptSignal() != 0)
        return interrupted();
    if (!problem.empty())
        return failed(problem);
    auto file = std::make_unique<BatchFile>(std::move(text));
    // Check does not know where the text came from, so its messages get the name here.
    if (!file->m_error.empty())
        file->m_error = name + ": " + file->m_error;
    return file;
}
