// The Windows Sockets 1.1 layer under Wine: the version it starts, its error
// numbers, and the rules it shares with the POSIX layer (one notification per
// datagram, empty datagrams unannounced, long datagrams cut and failed).
// Datagrams go over loopback only, inside a private network namespace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/HeadlessHost.h"
#include "support/PrivateNetwork.h"
#include "system/AsyncSocket.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Records every notification and answers each with one receive into a
// buffer of `capacity` bytes followed by guard bytes.
class ProbeSocket : public AsyncSocket {
public:
    using AsyncSocket::AsyncSocket;

    static constexpr unsigned char kGuard = 0xEE;
    int capacity = 64;
    std::vector<int> errors;   // error code of each notification
    std::vector<int> results;  // result of each answering receive
    std::vector<int> receiveErrors;
    std::vector<Bytes> buffers;  // the whole buffer, guard bytes included

protected:
    void OnReadable(int errorCode) override {
        errors.push_back(errorCode);
        if (errorCode != 0)
            return;
        Bytes buf(static_cast<std::size_t>(capacity) + 16, kGuard);
        std::string from;
        unsigned port = 0;
        const int got = ReceiveFrom(buf.data(), capacity, from, port);
        results.push_back(got);
        receiveErrors.push_back(got < 0 ? GetLastError() : 0);
        buffers.push_back(buf);
    }
};

// A plain Windows Sockets sender on loopback.
class Sender {
public:
    Sender() {
        SocketLayer::Start();
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    }
    ~Sender() { closesocket(m_socket); }
    bool Send(unsigned port, const Bytes& bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<u_short>(port));
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        const char* data = bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data());
        return ::sendto(m_socket, data, static_cast<int>(bytes.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to),
                        sizeof to) == static_cast<int>(bytes.size());
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
};

class WinsockLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZERANT_REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE(SocketLayer::Start());
        ASSERT_TRUE(socket.Create(0, FD_READ, "127.0.0.1")) << AsyncSocket::GetLastError();
        ASSERT_NE(socket.LocalPort(), 0u);
    }

    void Send(const Bytes& bytes) { ASSERT_TRUE(sender.Send(socket.LocalPort(), bytes)); }

    void PumpUntil(std::size_t count) {
        host.RunUntil([&] { return socket.errors.size() >= count; }, 2000);
        for (int i = 0; i < 20; ++i)
            host.PumpSockets(10);
    }

    HeadlessHost host;
    ProbeSocket socket{host};
    Sender sender;
};

TEST(WinsockLayer, StartsVersionOneOneOnceAndUsesItsOwnNumbers) {
    ASSERT_TRUE(SocketLayer::Start());
    EXPECT_TRUE(SocketLayer::Start());  // found started
    // The numbers of Windows Sockets 1.1, which the diagnostics show.
    EXPECT_EQ(AsyncSocket::kErrWouldBlock, 10035);
    EXPECT_EQ(AsyncSocket::kErrMsgSize, 10040);
    EXPECT_EQ(AsyncSocket::kErrInvalid, 10022);
    EXPECT_EQ(AsyncSocket::kIpMulticastTtl, 3);
}

TEST_F(WinsockLayerTest, FailuresGiveWindowsSocketsErrorNumbers) {
    Bytes buf(16);
    std::string from;
    unsigned port = 0;
    EXPECT_EQ(socket.ReceiveFrom(buf.data(), 16, from, port), -1);
    EXPECT_EQ(AsyncSocket::GetLastError(), WSAEWOULDBLOCK);

    const Bytes request = Text("req");
    for (const char* destination : {"", "no-such-device.invalid"}) {
        EXPECT_EQ(socket.SendTo(request.data(), 3, 2887, destination), -1) << destination;
        EXPECT_EQ(AsyncSocket::GetLastError(), WSAEINVAL) << destination;
    }

    // A second socket on a bound port: the bind's error, and no socket.
    ProbeSocket other{host};
    EXPECT_FALSE(other.Create(socket.LocalPort(), FD_READ, "127.0.0.1"));
    EXPECT_EQ(AsyncSocket::GetLastError(), WSAEADDRINUSE);
    EXPECT_EQ(other.Handle(), kNoSocket);
    EXPECT_EQ(host.WatchCount(), 1u);
}

// IP_MULTICAST_IF takes the interface's address; Windows Sockets 1.1 has no
// unicast steering nor arrival interface: those calls succeed doing nothing,
// only index 0 (the routes) is taken, and no arrival interface is noted.
TEST_F(WinsockLayerTest, InterfaceOptionsWithinWindowsSocketsOneOne) {
    EXPECT_FALSE(AsyncSocket::InterfaceNotesAvailable());
    ASSERT_TRUE(socket.SetMulticastInterface("127.0.0.1")) << AsyncSocket::GetLastError();
    in_addr chosen{};
    int size = sizeof chosen;
    ASSERT_EQ(getsockopt(static_cast<SOCKET>(socket.Handle()), IPPROTO_IP, IP_MULTICAST_IF,
                         reinterpret_cast<char*>(&chosen), &size),
              0);
    EXPECT_EQ(chosen.s_addr, inet_addr("127.0.0.1"));
    EXPECT_FALSE(socket.SetMulticastInterface("eth9"));
    EXPECT_EQ(AsyncSocket::GetLastError(), WSAEINVAL);

    EXPECT_TRUE(socket.NoteArrivalInterface());
    EXPECT_TRUE(socket.SetUnicastInterface(0));
    EXPECT_FALSE(socket.SetUnicastInterface(3));
    EXPECT_EQ(AsyncSocket::GetLastError(), WSAENOPROTOOPT);
    Send(Text("x"));
    PumpUntil(1);
    ASSERT_EQ(socket.results, (std::vector<int>{1}));
    EXPECT_EQ(socket.LastArrivalInterface(), 0u);

    ProbeSocket closed{host};
    EXPECT_FALSE(closed.NoteArrivalInterface());
    EXPECT_FALSE(closed.SetMulticastInterface("127.0.0.1"));
}

TEST_F(WinsockLayerTest, EachDatagramIsAnnouncedOnceAndEmptyOnesNever) {
    Send({});
    Send(Text("x"));
    Send({});
    Send({});
    Send(Text("yz"));
    PumpUntil(2);
    ASSERT_EQ(socket.errors, (std::vector<int>{0, 0}));
    EXPECT_EQ(socket.results, (std::vector<int>{1, 2}));
    EXPECT_EQ(socket.buffers[1][0], 'y');

    Send({});
    PumpUntil(3);
    EXPECT_EQ(socket.errors.size(), 2u) << "an empty datagram alone was announced";
}

TEST_F(WinsockLayerTest, LongDatagramLeavesItsFirstBytesAndFails) {
    socket.capacity = 2048;
    Bytes big(3000);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 7);
    Send(big);
    Send(Text("next"));
    PumpUntil(2);
    ASSERT_EQ(socket.results.size(), 2u);
    EXPECT_EQ(socket.results[0], -1);
    EXPECT_EQ(socket.receiveErrors[0], WSAEMSGSIZE);
    const Bytes& buf = socket.buffers[0];
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 2048, buf.begin()));
    for (std::size_t i = 2048; i < buf.size(); ++i)
        ASSERT_EQ(buf[i], ProbeSocket::kGuard) << "written past the buffer at " << i;
    // The rest of the long datagram is gone; the next one is whole.
    EXPECT_EQ(socket.results[1], 4);
}

TEST_F(WinsockLayerTest, NothingAfterClose) {
    Send(Text("late"));
    socket.Close();
    EXPECT_EQ(host.WatchCount(), 0u);
    PumpUntil(1);
    EXPECT_TRUE(socket.errors.empty());
}

}  // namespace
