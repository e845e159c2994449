#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/HeadlessHost.h"
#include "support/PrivateNetwork.h"
#include "support/UdpPeer.h"
#include "system/AsyncSocket.h"
#include "system/SocketCalls.h"

namespace {

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Records every notification; by default answers each with one receive, as
// the endpoint does.
class ProbeSocket : public AsyncSocket {
public:
    using AsyncSocket::AsyncSocket;

    std::vector<int> errors;  // error code of each notification
    std::vector<Bytes> read;  // what each answering receive read
    // When false, the datagram stays queued and later ones go unannounced until the test calls
    // ReceiveFrom itself.
    bool answer = true;
    // Runs last in the callback, after the receive, so a test can close the socket from inside its
    // own notification.
    std::function<void()> afterNotification;

protected:
    void OnReadable(int errorCode) override {
        errors.push_back(errorCode);
        if (errorCode == 0 && answer) {
            Bytes buf(64);
            std::string from;
            unsigned port = 0;
            const int got = ReceiveFrom(buf.data(), static_cast<int>(buf.size()), from, port);
            // A failed receive returns -1 and is stored as an empty buffer, so read still gains
            // one entry for each answered notification.
            buf.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
            read.push_back(buf);
        }
        if (afterNotification)
            afterNotification();
    }
};

class AsyncSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZERANT_REQUIRE_PRIVATE_NETWORK();
        // Port 0 lets the system pick a free port; LocalPort then tells Send where to aim.
        ASSERT_TRUE(socket.Create(0, AsyncSocket::FD_READ, "127.0.0.1"))
            << AsyncSocket::GetLastError();
        ASSERT_NE(socket.LocalPort(), 0u);
    }

    void Send(const std::string& text) { peer.Send(socket.LocalPort(), Text(text)); }

    // Pumps until `count` notifications came, or a second passed.
    void PumpUntil(std::size_t count) {
        // Running out of time is not reported here; the comparison that follows in the test shows
        // what is lacking.
        host.RunUntil([&] { return socket.errors.size() >= count; }, 1000);
    }

    // Delivers everything still due, without waiting.
    int PumpIdle(int rounds) {
        // Runs the full number of rounds even after one that delivers nothing, so a late or
        // repeated notification still counts.
        int delivered = 0;
        for (int i = 0; i < rounds; ++i)
            delivered += host.PumpSockets(0);
        return delivered;
    }

    HeadlessHost host;
    // Declared after host because it is built on it; members are destroyed in reverse order, so
    // the socket goes while its host still exists.
    ProbeSocket socket{host};
    UdpPeer peer;
};

TEST_F(AsyncSocketTest, AnnouncesEachDatagramOnceInArrivalOrder) {
    for (const char* text : {"one", "two", "three"})
        Send(text);
    PumpUntil(3);
    // The extra rounds give a repeated notification the chance to appear and spoil the exact lists
    // below.
    PumpIdle(20);
    EXPECT_EQ(socket.errors, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(socket.read, (std::vector<Bytes>{Text("one"), Text("two"), Text("three")}));
}

TEST_F(AsyncSocketTest, EmptyDatagramIsDiscardedUnannouncedAndLaterOnesStillCome) {
    Send("");
    Send("");
    Send("x");
    Send("");
    Send("yz");
    // Five datagrams are sent and three are empty, so two notifications are the full number to
    // wait for.
    PumpUntil(2);
    PumpIdle(20);
    EXPECT_EQ(socket.read, (std::vector<Bytes>{Text("x"), Text("yz")}));
    EXPECT_EQ(socket.errors.size(), 2u);
}

TEST_F(AsyncSocketTest, EmptyDatagramAloneLeavesTheSocketQuiet) {
    Send("");
    EXPECT_EQ(host.PumpSockets(1000), 1);  // the layer takes it off the queue
    EXPECT_EQ(PumpIdle(50), 0);            // and nothing is readable any more
    EXPECT_TRUE(socket.errors.empty());
}

TEST_F(AsyncSocketTest, UnreadDatagramIsAnnouncedOnceUntilReceived) {
    socket.answer = false;
    Send("wait");
    Send("more");
    // Two datagrams wait but one delivery is made: the second stays unannounced while the first is
    // unread.
    EXPECT_EQ(host.PumpSockets(1000), 1);
    EXPECT_EQ(PumpIdle(200), 0) << "the loop spins on an unread datagram";
    EXPECT_EQ(socket.errors.size(), 1u);

    // A receive answers the notification; the next datagram is announced.
    Bytes buf(16);
    std::string from;
    unsigned port = 0;
    EXPECT_EQ(socket.ReceiveFrom(buf.data(), 16, from, port), 4);
    EXPECT_EQ(host.PumpSockets(1000), 1);
    EXPECT_EQ(socket.errors.size(), 2u);
}

TEST_F(AsyncSocketTest, NothingReachesTheObjectAfterClose) {
    // The datagram is already on its way when Close runs, so a watch left behind in the host would
    // have something to report.
    Send("late");
    socket.Close();
    EXPECT_EQ(host.WatchCount(), 0u);
    PumpIdle(20);
    EXPECT_TRUE(socket.errors.empty());
    EXPECT_EQ(socket.Handle(), -1);
}

TEST_F(AsyncSocketTest, CloseInsideTheNotificationStopsFurtherOnes) {
    Send("a");
    Send("b");
    // Close runs while the host is still delivering "a", with "b" sent as well; the count of 1
    // shows that the loop copes with a watch that vanishes during its own callback.
    socket.afterNotification = [&] { socket.Close(); };
    PumpUntil(1);
    PumpIdle(20);
    EXPECT_EQ(socket.errors.size(), 1u);
}

TEST_F(AsyncSocketTest, SocketErrorIsAnnouncedWithItsNumberAndDatagramsStillCome) {
    // A connected datagram socket learns of the closed port from the ICMP
    // answer; the error is reported once, and the socket stays usable.
    socket.answer = false;
    const unsigned closedPort = UnusedPort();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(closedPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket.Handle(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    // The send itself succeeds and returns 1; the refusal arrives afterwards and comes out as a
    // notification.
    ASSERT_EQ(socket.SendTo("?", 1, closedPort, "127.0.0.1"), 1);
    PumpUntil(1);
    ASSERT_EQ(socket.errors, (std::vector<int>{ECONNREFUSED}));

    socket.answer = true;
    // The peer must take the very port the socket was connected to, since a connected datagram
    // socket accepts datagrams from that address and port alone.
    UdpPeer device(closedPort);
    device.Send(socket.LocalPort(), Text("back"));
    PumpUntil(2);
    EXPECT_EQ(socket.errors, (std::vector<int>{ECONNREFUSED, 0}));
    EXPECT_EQ(socket.read, (std::vector<Bytes>{Text("back")}));
}

TEST_F(AsyncSocketTest, ReceiveFromReportsTheSender) {
    socket.answer = false;
    Send("hello");
    ASSERT_EQ(host.PumpSockets(1000), 1);
    Bytes buf(8);
    std::string from;
    unsigned port = 0;
    EXPECT_EQ(socket.ReceiveFrom(buf.data(), 8, from, port), 5);
    EXPECT_EQ(from, "127.0.0.1");
    EXPECT_EQ(port, peer.Port());
}

TEST_F(AsyncSocketTest, LongDatagramLeavesItsStartAndFailsAsTooLong) {
    socket.answer = false;
    Bytes sent(3000);
    // Cut to a byte, i * 7 takes 256 different values before it repeats (i = 37 gives 259 - 256 =
    // 3), so a copy shifted by fewer than 256 bytes would not match.
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<unsigned char>(i * 7);
    peer.Send(socket.LocalPort(), sent);
    ASSERT_EQ(host.PumpSockets(1000), 1);

    // The 16 bytes past the 2048 passed as the length are guards; a write beyond the length would
    // change their 0xEE.
    Bytes buf(2048 + 16, 0xEE);
    std::string from;
    unsigned port = 0;
    // The call returns -1 although it has filled the buffer, so a caller cannot mistake the cut
    // datagram for a whole one.
    EXPECT_EQ(socket.ReceiveFrom(buf.data(), 2048, from, port), -1);
    EXPECT_EQ(AsyncSocket::GetLastError(), AsyncSocket::kErrMsgSize);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 2048, sent.begin()));
    EXPECT_EQ(Bytes(buf.begin() + 2048, buf.end()), Bytes(16, 0xEE)) << "written past len";

    // The rest of that datagram is gone; nothing waits now.
    EXPECT_EQ(socket.ReceiveFrom(buf.data(), 2048, from, port), -1);
    EXPECT_EQ(AsyncSocket::GetLastError(), AsyncSocket::kErrWouldBlock);
}

TEST_F(AsyncSocketTest, SendToResolvesAndKeepsTheLowSixteenPortBits) {
    struct Case {
        const char* host;
        // Both nonzero offsets are multiples of 0x10000, so the low 16 bits still equal the peer's
        // port and the datagram must arrive there.
        unsigned portOffset;  // added to the peer's port
    };
    for (const Case& c : {Case{"127.0.0.1", 0}, Case{"localhost", 0}, Case{"127.0.0.1", 0x10000},
                          Case{"127.0.0.1", 0x30000}}) {
        SCOPED_TRACE(std::string(c.host) + " +" + std::to_string(c.portOffset));
        ASSERT_EQ(socket.SendTo("ping", 4, peer.Port() + c.portOffset, c.host), 4)
            << AsyncSocket::GetLastError();
        const auto got = peer.Receive();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->bytes, Text("ping"));
        EXPECT_EQ(got->sourcePort, socket.LocalPort());
    }
}

TEST_F(AsyncSocketTest, SendToRefusesWhatIsNoAddressAndNoHost) {
    for (const char* name : {"", "300.1.2.3", "no-such-host.invalid"}) {
        SCOPED_TRACE(name);
        // Cleared on each pass, so that the code checked below comes from this call and not from
        // the name tried before.
        AsyncSocket::SetLastError(0);
        EXPECT_EQ(socket.SendTo("x", 1, peer.Port(), name), -1);
        EXPECT_EQ(AsyncSocket::GetLastError(), AsyncSocket::kErrInvalid);
    }
}

TEST(AsyncSocketCreate, FailedBindClosesTheSocketAndKeepsTheBindError) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    HeadlessHost host;
    UdpPeer taken;
    AsyncSocket socket(host);
    // The peer holds the port without SO_REUSEADDR on our side: bind fails.
    EXPECT_FALSE(socket.Create(taken.Port(), AsyncSocket::FD_READ, "127.0.0.1"));
    // The descriptor is closed after the bind has failed, and that clean-up must not replace the
    // error number the caller reads.
    EXPECT_EQ(AsyncSocket::GetLastError(), EADDRINUSE);
    EXPECT_EQ(socket.Handle(), -1);
    EXPECT_EQ(host.WatchCount(), 0u);
}

// The socket layer reads dotted addresses itself; it takes exactly what
// inet_pton takes, with the same bytes.
TEST(SocketCallsParseDotted, AgreesWithInetPton) {
    for (const char* text :
         {"0.0.0.0",    "127.0.0.1", "224.0.1.40", "255.255.255.255", "1.2.3.4",
          "10.0.0.256", "256.1.1.1", "01.2.3.4",   "1.2.3.00",        "1.2.3.0",
          "1.2.3",      "1.2.3.4.",  ".1.2.3.4",   "1..2.3",          "1.2.3.4.5",
          "",           ".",         "1.2.3.-4",   "1.2.3.4 ",        " 1.2.3.4",
          "1.2.3.4x",   "0x1.2.3.4", "1.2.3.1000", "999.1.1.1",       "localhost",
          "1.2.3.4\n"}) {
        SCOPED_TRACE(text);
        in_addr expected{};
        const bool valid = inet_pton(AF_INET, text, &expected) == 1;
        std::uint32_t got = 0;
        ASSERT_EQ(SocketCalls::ParseDotted(text, got), valid);
        if (valid) {
            EXPECT_EQ(got, expected.s_addr);
        }
    }
}

TEST(AsyncSocketCreate, CallsWithoutASocketFail) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    HeadlessHost host;
    AsyncSocket socket(host);
    const int one = 1;
    Bytes buf(4);
    std::string from;
    unsigned port = 0;
    EXPECT_FALSE(socket.SetSockOpt(AsyncSocket::kSoBroadcast, &one, 4, AsyncSocket::kSolSocket));
    EXPECT_FALSE(socket.AsyncSelect(AsyncSocket::FD_READ));
    EXPECT_EQ(socket.SendTo("x", 1, 9, "127.0.0.1"), -1);
    EXPECT_EQ(socket.ReceiveFrom(buf.data(), 4, from, port), -1);
    // Reads the number left by the last of the four failing calls, the ReceiveFrom.
    EXPECT_EQ(AsyncSocket::GetLastError(), EBADF);
    socket.Close();  // harmless
    EXPECT_EQ(host.WatchCount(), 0u);
}

}  // namespace
