#pragma once

#include <string>

#include "UdpEndpoint.h"

namespace devicesim {

// The --log file: one line per datagram received,
//   from=ADDR:PORT to=ADDR:PORT ttl=N len=N data=HH HH ...
// appended with one write each, so a reader sees whole lines as they come.
class DatagramLog {
public:
    DatagramLog() = default;
    ~DatagramLog();
    DatagramLog(const DatagramLog&) = delete;
    DatagramLog& operator=(const DatagramLog&) = delete;

    // Opens (creating or appending to) path; false with an error text on failure.
    bool Open(const std::string& path, std::string& error);
    void Write(const Datagram& datagram);

    static std::string FormatLine(const Datagram& datagram);

private:
    int m_fd = -1;
};

}  // namespace devicesim
