/*
 * Turns each datagram into one text line and appends it to a file descriptor that the log closes
 * on destruction. Write does nothing until Open has succeeded, so a caller may log without asking
 * whether a file is open. A failed write is reported on stderr and the rest of that line is
 * dropped.
 */
#include "DatagramLog.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace devicesim {
namespace {

std::string Endpoint(in_addr address, std::uint16_t port) {
    char text[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address, text, sizeof text);
    return std::string(text) + ":" + std::to_string(port);
}

}  // namespace

DatagramLog::~DatagramLog() {
    if (m_fd >= 0)
        close(m_fd);
}

bool DatagramLog::Open(const std::string& path, std::string& error) {
    m_fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_fd >= 0)
        return true;
    error = path + ": " + std::strerror(errno);
    return false;
}

void DatagramLog::Write(const Datagram& datagram) {
    if (m_fd < 0)
        return;
    const std::string line = FormatLine(datagram) + "\n";
    // write may take only part of the line; done marks where the next call goes on.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = write(m_fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::fprintf(stderr, "zerant-devicesim: writing the log: %s\n", std::strerror(errno));
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string DatagramLog::FormatLine(const Datagram& datagram) {
    // sin_port is in network order and needs ntohs, while localPort is printed as it stands.
    std::string line = "from=" + Endpoint(datagram.from.sin_addr, ntohs(datagram.from.sin_port)) +
                       " to=" + Endpoint(datagram.to, datagram.localPort) +
                       " ttl=" + std::to_string(datagram.ttl) +
                       " len=" + std::to_string(datagram.bytes.size()) + " data=";
    // Three characters per byte, two digits and a space; the first byte has no space.
    line.reserve(line.size() + datagram.bytes.size() * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < datagram.bytes.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += digits[datagram.bytes[i] >> 4];
        line += digits[datagram.bytes[i] & 0xF];
    }
    return line;
}

}  // namespace devicesim
