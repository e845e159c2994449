#include "BatchFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Windows has no descriptors that a child could inherit by accident, and
// opens files as text unless told otherwise.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

#include "CsvReader.h"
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

struct Columns {
    int mac = -1;
    int ip = -1;
    int ssid = -1;
    std::size_t count = 0;
};

// The columns named by the header, or an error.
std::string ReadHeader(const CsvRecord& header, Columns& columns) {
    const std::string expected = "the header must name the columns mac,ip,ssid (ssid optional)";
    if (!header.error.empty())
        return "line " + std::to_string(header.line) + ": " + header.error + "; " + expected;
    columns.count = header.fields.size();
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = Lowered(Trimmed(header.fields[i]));
        int* slot = name == "mac"    ? &columns.mac
                    : name == "ip"   ? &columns.ip
                    : name == "ssid" ? &columns.ssid
                                     : nullptr;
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

std::string CheckBatchRow(BatchRow& row) {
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
    if (!row.ssid.empty() && !CDevicePacket::SsidFits(row.ssid)) {
        return std::string(ExchangeMessages::kSsidTooLong) + ": " +
               std::to_string(row.ssid.size()) + " bytes, at most " +
               std::to_string(CDevicePacket::kMaxSsidValue) + " fit";
    }
    return {};
}

BatchFile ParseBatchText(std::string_view text) {
    BatchFile file;
    CsvReader reader(text);
    CsvRecord record;
    if (!reader.Next(record)) {
        file.error = "no header line: the header must name the columns mac,ip,ssid";
        return file;
    }
    Columns columns;
    file.error = ReadHeader(record, columns);
    if (!file.error.empty())
        return file;

    while (reader.Next(record)) {
        BatchRow row;
        row.line = record.line;
        if (!record.error.empty()) {
            row.problem = record.error;
        } else if (record.fields.size() != columns.count) {
            row.problem = std::to_string(record.fields.size()) + " fields where the header has " +
                          std::to_string(columns.count);
        } else {
            row.mac = Trimmed(record.fields[static_cast<std::size_t>(columns.mac)]);
            row.ip = Trimmed(record.fields[static_cast<std::size_t>(columns.ip)]);
            if (columns.ssid >= 0)
                row.ssid = record.fields[static_cast<std::size_t>(columns.ssid)];
            row.problem = CheckBatchRow(row);
        }
        file.rows.push_back(std::move(row));
    }
    return file;
}

BatchFile LoadBatchFile(const std::string& path) {
    BatchFile file;
    const int fd = open(path.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC);
    if (fd < 0) {
        file.error = "cannot read '" + path + "': " + std::strerror(errno);
        return file;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        file.error = "cannot read '" + path + "': " + std::strerror(EISDIR);
        return file;
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            file.error = "cannot read '" + path + "': " + std::strerror(error);
            return file;
        }
        if (n == 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    file = ParseBatchText(text);
    if (!file.error.empty())
        file.error = "'" + path + "': " + file.error;
    return file;
}
