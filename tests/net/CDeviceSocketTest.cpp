/*
 * Tests CDeviceSocket from its settings file to the datagrams that peers in a private network see.
 * The fixture writes the settings first, because the endpoint opens its section while it is
 * constructed, then wires the endpoint to plain byte buffers and an owner. The first SendRequest
 * creates the socket and multicasts the send buffer; DoSend with a host name sends by unicast
 * instead. A reply comes back through the host's loop to the owner, which calls DoReceive to fill
 * the receive buffer. Failures surface as message boxes that the host collects, and many of these
 * depend on the Debug setting.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "headless/HeadlessHost.h"
#include "net/CDeviceSocket.h"
#include "net/ReplyReceiver.h"
#include "support/BoxTexts.h"
#include "support/NoMoreDescriptors.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"
#include "support/UdpPeer.h"
#include "system/posix/FileSettingsStore.h"

namespace {

// The window's part in a reply: one DoReceive per notification.
class ReplyCounter : public ReplyReceiver {
public:
    // Takes a reference to the pointer, not its value: the fixture builds this object while the
    // pointer is still null, and the endpoint is looked up when a reply comes.
    explicit ReplyCounter(CDeviceSocket*& endpoint) : m_endpoint(endpoint) {}
    void OnReceiveReply() override { results.push_back(m_endpoint->DoReceive()); }
    std::vector<int> results;

private:
    CDeviceSocket*& m_endpoint;
};

// A request of the given length whose length word says so.
Bytes Request(std::size_t length, unsigned char fill) {
    Bytes r(length, fill);
    // High byte first: a length of 42 gives 0x00 0x2A. The length must be at least 2, as both
    // bytes are written without a check.
    r[0] = static_cast<unsigned char>(length >> 8);
    r[1] = static_cast<unsigned char>(length & 0xFF);
    return r;
}

class CDeviceSocketTest : public ::testing::Test {
public:
    static constexpr std::uint32_t kStartPort = 2887;

    void SetUp() override { ZERANT_REQUIRE_PRIVATE_NETWORK(); }

    // Writes the endpoint's settings section with the given value lines.
    void Settings(const std::string& lines) {
        std::filesystem::create_directories(root.Path() / "Velmora Systems");
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before an endpoint can read it.
        std::ofstream(root.Path() / "Velmora Systems" / "Zerant.conf") << "[1.01.013]\n" << lines;
    }

    // Builds the endpoint over whatever settings are on disk by now, so Settings has to be called
    // first. The endpoint gets bare pointers into send and recv, so neither vector may be resized
    // afterwards.
    CDeviceSocket& Endpoint(std::uint32_t startPort = kStartPort) {
        endpoint = std::make_unique<CDeviceSocket>(app, startPort);
        raw = endpoint.get();
        endpoint->m_pOwner = &owner;
        endpoint->m_pSendBuf = send.data();
        endpoint->m_pRecvBuf = recv.data();
        // Smaller than recv, which has 16 bytes more; a receive that overruns its capacity
        // therefore lands in the guard bytes.
        endpoint->m_nRecvSize = 2048;
        return *endpoint;
    }

    // An endpoint with the given settings that has sent one lookup, so that
    // its socket exists.
    CDeviceSocket& AfterFirstRequest(const std::string& lines) {
        Settings(lines);
        CDeviceSocket& socket = Endpoint();
        Load(Request(17, 1));
        socket.SendRequest();
        return socket;
    }

    // Puts a request into the send buffer as the controller does.
    void Load(const Bytes& request) {
        // Needs an endpoint, whose send length it sets. Bytes past the request keep what an
        // earlier, longer one left there.
        std::copy(request.begin(), request.end(), send.begin());
        endpoint->m_nSendLen = static_cast<std::int32_t>(request.size());
    }

    std::vector<std::string> BoxTexts() const { return BoxTextsOf(host); }

    TempDir root;
    FileSettingsStore store{root.Path().string()};
    HeadlessHost host;
    Application app{host, store, "/opt/zerant/Zerant"};
    // Larger than a UDP datagram can be, so a test may ask for 70000 bytes and get the system's
    // error without reading past the buffer.
    Bytes send = Bytes(70000, 0);
    Bytes recv = Bytes(2048 + 16, 0xEE);  // 16 guard bytes past the capacity
    // Null until Endpoint() runs; owner refers to this variable and so sees each new endpoint.
    CDeviceSocket* raw = nullptr;
    ReplyCounter owner{raw};
    // Declared last and therefore destroyed first, while the owner, the buffers, the host and the
    // application it points to still exist.
    std::unique_ptr<CDeviceSocket> endpoint;
};

struct PortCase {
    const char* name;
    std::string lines;
    // The port where the group listener waits, which differs from the number in the settings when
    // that number is refused.
    unsigned multicastPort;
};

class MulticastPortTest : public CDeviceSocketTest,
                          public ::testing::WithParamInterface<PortCase> {};

TEST_P(MulticastPortTest, RequestReachesTheGroupWithTtl255) {
    Settings(GetParam().lines);
    // The listener joins before the request goes out, because a multicast datagram is not kept for
    // those who join later.
    UdpPeer device(GetParam().multicastPort);
    device.JoinDeviceGroup();
    CDeviceSocket& socket = Endpoint();

    const Bytes lookup = Request(17, 0x5A);
    Load(lookup);
    socket.SendRequest();
    const auto got = device.Receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, lookup);
    EXPECT_EQ(got->ttl, 255);
    EXPECT_EQ(got->sourcePort, socket.LocalPort());
    EXPECT_TRUE(host.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ports, MulticastPortTest,
                         ::testing::Values(PortCase{"Default", "", 2887},
                                           PortCase{"Configured", "UDP_PORT=3000\n", 3000},
                                           // 0x10BB8 is no port, not port 3000.
                                           PortCase{"AboveSixteenBitsRefused", "UDP_PORT=68536\n",
                                                    2887},
                                           PortCase{"Highest", "UDP_PORT=65535\n", 65535},
                                           PortCase{"Unreadable", "UDP_PORT=\"3000\"\n", 2887}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CDeviceSocketTest, UnicastGoesToPort2887WithTheLengthWordsBytes) {
    Settings("UDP_PORT=3000\n");
    UdpPeer group(3000);
    group.JoinDeviceGroup();
    UdpPeer device(CDeviceSocket::kSsidPort);
    CDeviceSocket& socket = Endpoint();
    Load(Request(17, 0x11));
    socket.SendRequest();
    // Also takes the multicast off the group's queue, so that the check at the end of the test can
    // find a datagram there only if a unicast went astray.
    ASSERT_TRUE(group.Receive());

    // A SET SSID request of 24 bytes, with a stale, longer count left over.
    const Bytes ssid = Request(24, 0x42);
    Load(ssid);
    // DoSend to a host takes the count from the request's first two bytes, here 0 and 24, and
    // stores 24 over the 999. The second pass starts with 24 already in place, so it is the first
    // that proves the replacement.
    socket.m_nSendLen = 999;
    for (const char* hostText : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(hostText);
        // Success is 0, not the number of bytes sent.
        EXPECT_EQ(socket.DoSend(hostText), 0);
        const auto got = device.Receive();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->bytes, ssid);
        EXPECT_EQ(got->sourcePort, socket.LocalPort());
        EXPECT_EQ(socket.m_nSendLen, 24);
    }
    EXPECT_FALSE(group.Receive(std::chrono::milliseconds(100)))
        << "the unicast went to the multicast port too";
}

// The Interface setting: the multicast leaves by the interface it names (lo,
// in this namespace), and one that names nothing usable is said whatever
// Debug says, with nothing sent.
struct InterfaceCase {
    const char* name;
    std::string lines;
    bool reachesGroup;
    // The exact box texts in order; an empty list means that no box may appear.
    std::vector<std::string> boxes;
};

class InterfaceSettingTest : public CDeviceSocketTest,
                             public ::testing::WithParamInterface<InterfaceCase> {};

TEST_P(InterfaceSettingTest, SteersTheMulticast) {
    Settings(GetParam().lines);
    UdpPeer device(2887);
    device.JoinDeviceGroup();
    CDeviceSocket& socket = Endpoint();
    Load(Request(17, 0x5A));
    socket.SendRequest();
    // Rows that expect nothing wait out the full 300 ms; the others return as soon as the datagram
    // is there.
    EXPECT_EQ(device.Receive(std::chrono::milliseconds(300)).has_value(), GetParam().reachesGroup);
    EXPECT_EQ(BoxTexts(), GetParam().boxes);
}

// The two failing rows differ in Debug, which is absent for eth9 and 1 for 10.1.2.3. Each expects
// exactly one box, so Debug neither hides this message nor adds another.
INSTANTIATE_TEST_SUITE_P(
    Values, InterfaceSettingTest,
    ::testing::Values(InterfaceCase{"Absent", "", true, {}},
                      InterfaceCase{"Empty", "Interface=\n", true, {}},
                      InterfaceCase{"ByName", "Interface=lo\n", true, {}},
                      InterfaceCase{"ByAddress", "Interface=127.0.0.1\n", true, {}},
                      InterfaceCase{"Unknown",
                                    "Interface=eth9\n",
                                    false,
                                    {"DoSend: Interface eth9: no interface is named or has the "
                                     "address eth9"}},
                      InterfaceCase{"NotAnAddressOfOurs",
                                    "Interface=10.1.2.3\nDebug=1\n",
                                    false,
                                    {"DoSend: Interface 10.1.2.3: no interface is named or has "
                                     "the address 10.1.2.3"}}),
    [](const auto& p) { return std::string(p.param.name); });

// With Debug on, a send's diagnostic names the interface it was to leave by.
TEST_F(CDeviceSocketTest, SendDiagnosticNamesTheChosenInterface) {
    Settings("Interface=lo\nDebug=1\n");
    CDeviceSocket& socket = Endpoint();
    // Creating the socket directly, without SendRequest, makes the oversized send the first one,
    // so its diagnostic is the sole box.
    ASSERT_EQ(socket.CreateClient(), 0);
    // A multicast takes this count as it stands and does not consult the length word, so the
    // system refuses the 70000 bytes with EMSGSIZE.
    socket.m_nSendLen = 70000;
    EXPECT_EQ(socket.DoSend(), -1);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"DoSend: Multicast SendTo generated error: " +
                                        std::to_string(EMSGSIZE) + " (by lo (127.0.0.1))"}));
}

// Every interface that carries lookups: here none (lo carries no multicast),
// which is said, and nothing is sent.
TEST_F(CDeviceSocketTest, AllInterfacesWithoutAnyThatCarriesLookupsSendsNothing) {
    Settings("");
    UdpPeer device(2887);
    device.JoinDeviceGroup();
    CDeviceSocket& socket = Endpoint();
    socket.m_bAllInterfaces = true;
    Load(Request(17, 0x5A));
    // Creating the socket succeeds; the lack of a usable interface comes out in DoSend, which
    // returns -1.
    ASSERT_EQ(socket.CreateClient(), 0);
    EXPECT_EQ(socket.DoSend(), -1);
    EXPECT_FALSE(device.Receive(std::chrono::milliseconds(200)));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                              "DoSend: no interface is up, carries multicast and has an IPv4 "
                              "address"}));
}

TEST_F(CDeviceSocketTest, SecondRequestReusesTheSocket) {
    Settings("");
    UdpPeer device(2887);
    device.JoinDeviceGroup();
    CDeviceSocket& socket = Endpoint();
    Load(Request(17, 1));
    socket.SendRequest();
    const int handle = socket.Handle();
    socket.SendRequest();
    const auto first = device.Receive();
    ASSERT_TRUE(first);
    const auto second = device.Receive();
    ASSERT_TRUE(second);
    // A socket created anew for the second request would normally have another source port, and
    // one left open would show as a second watch below.
    EXPECT_EQ(first->sourcePort, second->sourcePort);
    EXPECT_EQ(socket.Handle(), handle);
    EXPECT_EQ(host.WatchCount(), 1u);
}

TEST_F(CDeviceSocketTest, ReplyFromAnySenderReachesTheOwnerAndTheReplyHalf) {
    CDeviceSocket& socket = AfterFirstRequest("");
    // This peer was never sent a request: the endpoint takes a reply from whoever knows its port
    // and does not filter by sender.
    UdpPeer stranger;
    const Bytes reply = Request(42, 0x77);
    stranger.Send(socket.LocalPort(), reply);
    ASSERT_TRUE(host.RunUntil([&] { return owner.results.size() == 1; }, 1000));
    EXPECT_EQ(owner.results, std::vector<int>{0});
    EXPECT_TRUE(std::equal(reply.begin(), reply.end(), recv.begin()));
    EXPECT_EQ(socket.m_nLastRecvLen, 42);
}

TEST_F(CDeviceSocketTest, ReceiveRecordsTheSendersAddressAndAFailureForgetsIt) {
    CDeviceSocket& socket = AfterFirstRequest("");
    UdpPeer device(0, "127.0.0.9");
    device.Send(socket.LocalPort(), Request(42, 0x42));
    ASSERT_TRUE(host.RunUntil([&] { return owner.results.size() == 1; }, 1000));
    EXPECT_EQ(Bytes(socket.m_abLastRecvAddr, socket.m_abLastRecvAddr + 4), (Bytes{127, 0, 0, 9}));
    // The queue is empty after the one reply, so this receive fails and has to wipe the address of
    // the earlier sender.
    EXPECT_EQ(socket.DoReceive(), -1);  // nothing waits
    EXPECT_EQ(Bytes(socket.m_abLastRecvAddr, socket.m_abLastRecvAddr + 4), Bytes(4, 0));
}

TEST_F(CDeviceSocketTest, LongReplyKeepsItsFirst2048BytesAndFails) {
    CDeviceSocket& socket = AfterFirstRequest("Debug=1\n");
    Bytes reply(3000);
    // 251 is prime, so the pattern does not line up with block sizes such as 256 or 1024: byte
    // 2048 holds 2048 - 8 * 251 = 40, where byte 0 holds 0.
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<unsigned char>(i % 251);
    UdpPeer device;
    device.Send(socket.LocalPort(), reply);
    ASSERT_TRUE(host.RunUntil([&] { return owner.results.size() == 1; }, 1000));
    EXPECT_EQ(owner.results, std::vector<int>{-1});
    EXPECT_TRUE(std::equal(reply.begin(), reply.begin() + 2048, recv.begin()));
    EXPECT_EQ(Bytes(recv.begin() + 2048, recv.end()), Bytes(16, 0xEE));
    // The buffer has been filled, but the length is 0, so code that goes by the length does not
    // take the cut reply for a valid one.
    EXPECT_EQ(socket.m_nLastRecvLen, 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"DoSend: ReceiveFrom generated error: " +
                                                   std::to_string(AsyncSocket::kErrMsgSize)});
}

TEST_F(CDeviceSocketTest, NothingWaitingFailsSilentlyEvenWithDebug) {
    CDeviceSocket& socket = AfterFirstRequest("Debug=1\n");
    // A marker that shows whether the failed receive touched the buffer.
    recv[0] = 0x33;
    EXPECT_EQ(socket.DoReceive(), -1);
    EXPECT_EQ(recv[0], 0x33);
    // An empty queue is treated as ordinary, unlike the too long reply, which shows a box under
    // the same Debug setting.
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(CDeviceSocketTest, NotificationWithAnErrorReadsNothing) {
    CDeviceSocket& socket = AfterFirstRequest("");
    UdpPeer device;
    // The host is not pumped afterwards, so the call to OnReadable below is the one notification
    // the endpoint gets.
    device.Send(socket.LocalPort(), Request(42, 9));
    // Over loopback the datagram is queued before sendto returns.
    socket.OnReadable(ECONNREFUSED);
    EXPECT_TRUE(owner.results.empty());
    // Success here proves that the notification with the error left the datagram in the queue.
    EXPECT_EQ(socket.DoReceive(), 0) << "the datagram should still be waiting";
    EXPECT_EQ(socket.m_nLastRecvLen, 42);
}

TEST_F(CDeviceSocketTest, CloseClientIsHarmlessWithoutASocketAndTwice) {
    Settings("");
    CDeviceSocket& socket = Endpoint();
    // No request has been sent yet, so there is no socket to close.
    socket.CloseClient();
    EXPECT_FALSE(socket.m_bReady);
    Load(Request(17, 1));
    socket.SendRequest();
    EXPECT_TRUE(socket.m_bReady);
    socket.CloseClient();
    socket.CloseClient();
    EXPECT_FALSE(socket.m_bReady);
    EXPECT_EQ(socket.Handle(), -1);
    EXPECT_EQ(host.WatchCount(), 0u);
}

TEST_F(CDeviceSocketTest, MissingSettingsShowTheErrorBoxAndKeepTheStartPort) {
    // No settings file at all.
    UdpPeer device(4000);
    device.JoinDeviceGroup();
    // 4000 differs from the usual start port 2887, so finding it in m_nPort shows that the
    // constructor's argument was kept.
    CDeviceSocket& socket = Endpoint(4000);
    ASSERT_EQ(host.boxes.size(), 1u);
    const BoxRequest& box = host.boxes[0];
    // The box appears while the endpoint is being constructed and has no owner window.
    EXPECT_EQ(box.owner, kNoWindow);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, BoxIcon::Information);
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_EQ(box.text, store.ErrorText(ENOENT));
    EXPECT_EQ(socket.m_nPort, 4000u);
    EXPECT_EQ(socket.m_nDebug, 0);

    Load(Request(17, 1));
    socket.SendRequest();
    EXPECT_TRUE(device.Receive());
    EXPECT_EQ(socket.DoReceive(), -1);
    // Still the one box from construction: neither the send nor the empty receive has added to it.
    EXPECT_EQ(host.boxes.size(), 1u);
}

TEST_F(CDeviceSocketTest, FailedSocketLayerStartIsAlwaysShown) {
    Settings("");
    // A static switch that outlives this fixture, so it is turned off right after the construction
    // it is meant to spoil; otherwise later tests would fail too.
    SocketLayer::FailStartsForTesting(true);
    Endpoint();
    SocketLayer::FailStartsForTesting(false);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"AfxSocketInit failed"});
    EXPECT_EQ(host.boxes[0].caption, "Zerant");
}

// Each failure with its diagnostic, shown with Debug on and silent with it off.
struct FailureCase {
    const char* name;
    // Gets the fixture as well as the endpoint, so that a case can look into the receive buffer.
    std::function<void(CDeviceSocketTest&, CDeviceSocket&)> act;
    // The boxes expected with Debug on, in order; with Debug off the test expects none.
    std::vector<std::string> texts;
    bool needsNoDescriptors = false;
};

class DiagnosticTest : public CDeviceSocketTest,
                       public ::testing::WithParamInterface<std::tuple<FailureCase, int>> {};

TEST_P(DiagnosticTest, ShownOnlyWhileDebugIsOn) {
    const auto& [failure, debug] = GetParam();
    if (kSanitizedBuild && failure.needsNoDescriptors)
        GTEST_SKIP() << "the sanitizer runtime needs free descriptors";
    Settings("Debug=" + std::to_string(debug) + "\n");
    CDeviceSocket& socket = Endpoint();
    // Comes after Endpoint(), because Load writes the length into the endpoint.
    Load(Request(17, 1));
    failure.act(*this, socket);
    EXPECT_EQ(BoxTexts(), debug ? failure.texts : std::vector<std::string>{});
}

const FailureCase kFailures[] = {
    {"CreateFails",
     [](CDeviceSocketTest&, CDeviceSocket& s) {
         {
             // The limit ends with the inner block, so descriptors are available again for the
             // checks after it.
             NoMoreDescriptors limit;
             // SendRequest goes on to the send even though creation failed, hence two texts: one
             // from CreateClient and one from DoSend.
             s.SendRequest();
         }
         EXPECT_FALSE(s.m_bReady);
         EXPECT_EQ(s.Handle(), -1);
     },
     {"CreateClient: Create generated error: " + std::to_string(EMFILE),
      "DoSend: Socket is not ready"},
     true},
    {"CreateRetriedAfterFailure",
     [](CDeviceSocketTest&, CDeviceSocket& s) {
         {
             NoMoreDescriptors limit;
             EXPECT_EQ(s.CreateClient(), -1);
         }
         // With descriptors free again the same endpoint succeeds, so a failed creation leaves
         // nothing behind that blocks a retry.
         EXPECT_EQ(s.CreateClient(), 0);
         EXPECT_TRUE(s.m_bReady);
     },
     {"CreateClient: Create generated error: " + std::to_string(EMFILE)},
     true},
    {"ReceiveBeforeAnyRequest",
     [](CDeviceSocketTest& t, CDeviceSocket& s) {
         t.recv[0] = 0x44;
         EXPECT_EQ(s.DoReceive(), -1);
         EXPECT_EQ(t.recv[0], 0x44);
     },
     {"DoReceive: Socket is not ready"}},
    {"UnicastBeforeAnyRequest",
     [](CDeviceSocketTest&, CDeviceSocket& s) { EXPECT_EQ(s.DoSend("127.0.0.1"), -1); },
     {"DoSend: Socket is not ready"}},
    {"MulticastTooLong",
     [](CDeviceSocketTest&, CDeviceSocket& s) {
         // ASSERT_EQ returns from this lambda alone; the test body goes on and still compares the
         // boxes.
         ASSERT_EQ(s.CreateClient(), 0);
         s.m_nSendLen = 70000;
         EXPECT_EQ(s.DoSend(), -1);
     },
     {"DoSend: Multicast SendTo generated error: " + std::to_string(EMSGSIZE)}},
    {"UnicastToUnknownHost",
     [](CDeviceSocketTest&, CDeviceSocket& s) {
         ASSERT_EQ(s.CreateClient(), 0);
         EXPECT_EQ(s.DoSend("no-such-host.invalid"), -1);
     },
     {"DoSend: SendTo generated error: " + std::to_string(AsyncSocket::kErrInvalid)}},
};

// Six failures times two Debug values make 12 tests. The value 7 shows that Debug counts as on for
// a number other than 1.
INSTANTIATE_TEST_SUITE_P(Failures, DiagnosticTest,
                         ::testing::Combine(::testing::ValuesIn(kFailures),
                                            ::testing::Values(0, 7)),
                         [](const auto& p) {
                             // The suffix keeps the names unique, which gtest requires, since each
                             // failure appears once per Debug value.
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) ? "_DebugOn" : "_DebugOff");
                         });

}  // namespace
