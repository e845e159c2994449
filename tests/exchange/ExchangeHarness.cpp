#include "ExchangeHarness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "support/PrivateNetwork.h"

namespace {

class MemoryKey : public SettingsKey {
public:
    explicit MemoryKey(const std::map<std::string, std::uint32_t>& values) : m_values(values) {}
    std::optional<std::uint32_t> QueryDword(const std::string& name) const override {
        auto it = m_values.find(name);
        if (it == m_values.end())
            return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::uint32_t> m_values;
};

[[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(what);
}

}  // namespace

SettingsOpen MemorySettings::OpenSection(const SettingsPath&) {
    SettingsOpen open;
    open.key = std::make_unique<MemoryKey>(values);
    return open;
}

UdpPeer::UdpPeer(unsigned port, bool joinGroup) {
    m_fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (m_fd < 0)
        Fail("socket");
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        Fail("bind");
    socklen_t len = sizeof addr;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    if (joinGroup) {
        ip_mreq mreq{};
        inet_pton(AF_INET, "224.0.1.40", &mreq.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &mreq.imr_interface);
        if (setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
            Fail("IP_ADD_MEMBERSHIP");
        }
    }
}

UdpPeer::~UdpPeer() {
    if (m_fd >= 0)
        close(m_fd);
}

void UdpPeer::SendTo(const Bytes& bytes, unsigned port, const char* address) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    const ssize_t sent =
        sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (sent != static_cast<ssize_t>(bytes.size()))
        Fail("sendto");
}

std::vector<Datagram> UdpPeer::Drain(int waitMs) const {
    std::vector<Datagram> seen;
    pollfd p{m_fd, POLLIN, 0};
    while (poll(&p, 1, waitMs) > 0) {
        Datagram d;
        d.bytes.resize(65536);
        iovec iov{d.bytes.data(), d.bytes.size()};
        alignas(cmsghdr) char control[256];
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(m_fd, &msg, 0);
        if (n < 0)
            break;
        d.bytes.resize(static_cast<std::size_t>(n));
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                d.destination = text;
            }
        }
        seen.push_back(std::move(d));
    }
    return seen;
}

Bytes DeviceReply(const std::string& macHex, const std::string& ipHex, std::uint8_t kind,
                  std::uint8_t status, std::size_t length) {
    Bytes reply(42, 0);
    reply[0] = 0x00;
    reply[1] = 42;
    reply[2] = kind;
    reply[3] = 0x01;
    const Bytes mac = FromHex(macHex);
    const Bytes ip = FromHex(ipHex);
    std::copy(mac.begin(), mac.end(), reply.begin() + 4);
    std::copy(mac.begin(), mac.end(), reply.begin() + 10);
    reply[16] = status;
    std::copy(ip.begin(), ip.end(), reply.begin() + 38);
    reply.resize(length, 0);
    return reply;
}

void ExchangeTest::SetUp() {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    group = std::make_unique<UdpPeer>(0, true);
    ssidPort = std::make_unique<UdpPeer>(CDeviceSocket::kSsidPort, false);
    settings.values["UDP_PORT"] = group->Port();
    settings.values["Debug"] = 0;
    app = std::make_unique<Application>(host, settings, "/opt/zerant/Zerant");
}

void ExchangeTest::Open() {
    dlg = std::make_unique<CZerantDlg>(*app, group->Port());
    ASSERT_TRUE(dlg->Create());
    w = dlg->Handle();
}

void ExchangeTest::TearDown() {
    if (dlg)
        dlg->DestroyWindow();
    dlg.reset();
}

void ExchangeTest::Ticks(int n) {
    for (int i = 0; i < n; ++i)
        host.Tick();
}

void ExchangeTest::StartLookup(const std::string& mac) {
    if (!host.IsChecked(w, IDC_GET_IP_MODE))
        Click(IDC_GET_IP_MODE);
    Type(IDC_MAC_ID, mac);
    Click(IDC_ACTION);
}

void ExchangeTest::StartSet(const std::string& ip, const std::string& ssid,
                            const std::string& mac) {
    Click(IDC_SET_PARAMS_MODE);
    Type(IDC_MAC_ID, mac);
    Type(IDC_IP_ADDRESS, ip);
    Type(IDC_SSID, ssid);
    Click(IDC_ACTION);
}

void ExchangeTest::Deliver(const Bytes& datagram, const char* source) {
    // A socket of its own, bound to the source address, for this datagram.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ASSERT_EQ(inet_pton(AF_INET, source, &from.sin_addr), 1) << source;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(dlg->m_socket.LocalPort()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
    const ssize_t sent = bound ? sendto(fd, datagram.data(), datagram.size(), 0,
                                        reinterpret_cast<sockaddr*>(&to), sizeof to)
                               : -1;
    close(fd);
    ASSERT_TRUE(bound) << "bind to " << source;
    ASSERT_EQ(sent, static_cast<ssize_t>(datagram.size()));
    ASSERT_EQ(host.PumpSockets(1000), 1) << "the endpoint was not told of the datagram";
}

std::vector<std::string> ExchangeTest::BoxTexts() const {
    std::vector<std::string> texts;
    for (const BoxRequest& b : host.boxes)
        texts.push_back(b.text);
    return texts;
}
