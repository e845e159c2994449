#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "headless/HeadlessHost.h"
#include "protocol/CDevicePacket.h"
#include "support/AppNotifier.h"
#include "support/HexBytes.h"
#include "support/MemorySettings.h"

namespace {

constexpr const char* kDeviceMac = "00-40-96-0a-0b-0c";
constexpr const char* kZeroMac = "00-00-00-00-00-00";
// The device address comes first, then the source address, as they stand at bytes 4 to 15 of a
// request. The letter case does not matter, because expected texts pass through FromHex and ToHex
// before they are compared.
constexpr const char* kMacFields = "00 40 96 0A 0B 0C 00 00 00 00 00 00";

class DevicePacketTest : public ::testing::Test {
protected:
    // The texts the controller stores before a SET exchange.
    void StoreExchangeTexts() {
        // The build methods read these stored texts, so a test calls this before it builds.
        packet.SetSourceMac(kZeroMac);
        packet.SetDeviceMac(kDeviceMac);
        packet.SetIpText("192.168.1.20");
    }
    // The bytes the length word counts.
    Bytes Request() const {
        // The slice depends on the length word itself: a wrong word makes the compared range too
        // short or too long.
        return Bytes(packet.m_request, packet.m_request + packet.RequestLength());
    }
    // Boxes with other texts are not counted, so a test that allows no other message must also
    // check the size of host.boxes.
    std::size_t BadMacBoxes() const {
        return static_cast<std::size_t>(
            std::count_if(host.boxes.begin(), host.boxes.end(),
                          [](const BoxRequest& b) { return b.text == "Bad MAC ID"; }));
    }

    HeadlessHost host;
    // The workspace reads no settings; every open fails.
    MemorySettings settings = MemorySettings::FailingWith(2);
    Application app{host, settings, "/opt/zerant/Zerant"};
    AppNotifier notifier{app};
    CDevicePacket packet{notifier};
};

TEST_F(DevicePacketTest, ConstructionZeroesBothHalvesAndPointsIntoThem) {
    EXPECT_TRUE(std::all_of(std::begin(packet.m_request), std::end(packet.m_request),
                            [](unsigned char b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(packet.m_reply), std::end(packet.m_reply),
                            [](unsigned char b) { return b == 0; }));
    // These three pointers hold addresses inside this object, so a memberwise copy would leave
    // them aimed at the source packet.
    EXPECT_EQ(packet.m_pRequest, packet.m_request);
    EXPECT_EQ(packet.m_pHeader, packet.m_request);
    EXPECT_EQ(packet.m_pReply, packet.m_reply);
    EXPECT_EQ(packet.RequestLength(), 0);
    EXPECT_EQ(packet.FormatReplyIp(), "0.0.0.0");
    EXPECT_EQ(packet.ReplyStatus(), 0);
}

// ---- The three requests, byte for byte ----

struct RequestCase {
    // Becomes the test's name suffix, so it must be unique and made of letters and digits.
    const char* name;
    const char* ssid;  // stored before the build when not null
    std::function<void(CDevicePacket&)> build;
    std::string expected;
};

class RequestVectorTest : public DevicePacketTest,
                          public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestVectorTest, BuildsTheExactBytes) {
    const RequestCase& c = GetParam();
    StoreExchangeTexts();
    // Null skips the setter, while an empty text still calls it. That is how the SetSsidEmpty case
    // stores a value of zero length.
    if (c.ssid)
        packet.SetSsidText(c.ssid);
    c.build(packet);
    const Bytes expected = FromHex(c.expected);
    // Comparing hex text instead of raw bytes makes a mismatch readable in the test output.
    EXPECT_EQ(ToHex(Request()), ToHex(expected));
    EXPECT_EQ(packet.RequestLength(), static_cast<int>(expected.size()));
    EXPECT_TRUE(host.boxes.empty());
}

// A std::string, because a literal plus a const char* would not compile in the table below.
const std::string kMacs = kMacFields;

// The lengths can be checked by hand. Lookup is 16 header bytes plus 1, so 17 or 0x11, and SetIp
// is 16 + 4 = 20 or 0x14. An SSID element adds four head bytes, with its value length in the last
// two, low byte first. "abc" is padded to four characters, which gives 16 + 4 + 4 = 24 or 0x18,
// and the stored length becomes 4 instead of 3.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestVectorTest,
    ::testing::Values(RequestCase{"Lookup", nullptr, [](CDevicePacket& p) { p.BuildGetIp(); },
                                  "00 11 40 01 " + kMacs + " 01"},
                      RequestCase{"SetIp", nullptr, [](CDevicePacket& p) { p.BuildSetIp(); },
                                  "00 14 42 06 " + kMacs + " C0 A8 01 14"},
                      RequestCase{"SetSsidOddLength", "abc",
                                  [](CDevicePacket& p) { p.BuildSetSsid(); },
                                  "00 18 42 05 " + kMacs + " B4 00 04 00 61 62 63 00"},
                      RequestCase{"SetSsidEvenLength", "home",
                                  [](CDevicePacket& p) { p.BuildSetSsid(); },
                                  "00 18 42 05 " + kMacs + " B4 00 04 00 68 6F 6D 65"},
                      RequestCase{"SetSsidTwo", "ab", [](CDevicePacket& p) { p.BuildSetSsid(); },
                                  "00 16 42 05 " + kMacs + " B4 00 02 00 61 62"},
                      RequestCase{"SetSsidEmpty", "", [](CDevicePacket& p) { p.BuildSetSsid(); },
                                  "00 14 42 05 " + kMacs + " B4 00 00 00"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DevicePacketTest, OddSsidKeepsItsZeroCharacter) {
    StoreExchangeTexts();
    packet.SetSsidText("abc");
    packet.BuildSetSsid();
    // The explicit count of 4 is needed, since a string made from the literal alone would stop at
    // the zero character.
    EXPECT_EQ(packet.m_strSsidText, std::string("abc\0", 4));
    // Building again does not pad twice.
    packet.BuildSetSsid();
    // The stored text already has four characters after the first build. That is even, so the
    // second build adds nothing and the length stays 20 + 4.
    EXPECT_EQ(packet.RequestLength(), 24);
    // Setting a new text replaces the old one together with its padding. The odd "xyz" stays three
    // characters long until a build pads it.
    packet.SetSsidText("xyz");
    EXPECT_EQ(packet.m_strSsidText, "xyz");
}

// A build does not clear the buffer first. SetIp leaves C0 A8 01 14 at bytes 16 to 19, then the
// lookup overwrites byte 16 with 01 and sets the length to 17. Bytes 17 to 19 are leftovers, so
// whoever uses the request must go by the length word.
TEST_F(DevicePacketTest, LaterRequestLeavesBytesPastItsLengthWord) {
    StoreExchangeTexts();
    packet.BuildSetIp();
    packet.BuildGetIp();
    EXPECT_EQ(packet.RequestLength(), 17);
    EXPECT_EQ(packet.m_request[16], 0x01);
    EXPECT_EQ(ToHex(Bytes(packet.m_request + 17, packet.m_request + 20)), "a8 01 14");
}

// ---- SSID size limits: the request never passes the request half ----

struct SsidSizeCase {
    std::size_t length;
    // The limit is 2028 characters: 2048 bytes of request half, less 16 header bytes and 4 element
    // head bytes.
    bool fits;
    int requestLength;  // after BuildSetSsid
    // Tells padding from text at the end of the message: zero after an odd length, 'x' when the
    // value itself reaches the end.
    unsigned char lastValueByte;
};

class SsidSizeTest : public DevicePacketTest, public ::testing::WithParamInterface<SsidSizeCase> {};

TEST_P(SsidSizeTest, StaysInsideTheRequestHalf) {
    const SsidSizeCase& c = GetParam();
    const std::string ssid(c.length, 'x');
    // SsidFits judges the text alone, while the build below accepts an oversized text and cuts it,
    // so both answers are checked for each length.
    EXPECT_EQ(CDevicePacket::SsidFits(ssid), c.fits);

    // The reply half lies right after the request half: any write past the
    // end would show there.
    std::fill(std::begin(packet.m_reply), std::end(packet.m_reply), 0x5A);
    StoreExchangeTexts();
    packet.SetSsidText(ssid);
    packet.BuildSetSsid();

    EXPECT_EQ(packet.RequestLength(), c.requestLength);
    // Bytes 16 to 19 are the element head, and the value length sits in the last two with the low
    // byte first, unlike the message's length word.
    const int valueLength = packet.m_request[18] | (packet.m_request[19] << 8);
    EXPECT_EQ(valueLength, c.requestLength - 20) << "element length and length word disagree";
    EXPECT_EQ(valueLength % 2, 0);
    EXPECT_EQ(packet.m_request[c.requestLength - 1], c.lastValueByte);
    EXPECT_TRUE(std::all_of(std::begin(packet.m_reply), std::end(packet.m_reply),
                            [](unsigned char b) { return b == 0x5A; }));
}

// 2027 characters gain one zero and reach 2048 exactly, and 2028 fill the half without padding.
// From 2029 on the value is cut to 2028, so the last byte is 'x'. 70001 is more than a two-byte
// length can hold, and the field must still say 2028.
INSTANTIATE_TEST_SUITE_P(Limits, SsidSizeTest,
                         ::testing::Values(SsidSizeCase{2027, true, 2048, 0x00},
                                           SsidSizeCase{2028, true, 2048, 'x'},
                                           SsidSizeCase{2029, false, 2048, 'x'},
                                           SsidSizeCase{2030, false, 2048, 'x'},
                                           SsidSizeCase{70001, false, 2048, 'x'}));

// AppendSsid starts writing at the offset the length word gives and then raises that word. After
// SetIp the offset is 20, and the element for "ab" takes 4 + 2 bytes, which makes 26.
TEST_F(DevicePacketTest, ElementFollowsWhateverTheLengthWordSays) {
    StoreExchangeTexts();
    packet.BuildSetIp();
    packet.SetSsidText("ab");
    packet.AppendSsid();
    EXPECT_EQ(ToHex(Bytes(packet.m_request + 20, packet.m_request + 26)), "b4 00 02 00 61 62");
    EXPECT_EQ(packet.RequestLength(), 26);

    // Appended after a 20-byte message, a long value is cut to what fits.
    std::fill(std::begin(packet.m_reply), std::end(packet.m_reply), 0x5A);
    // Building again puts the length word back to 20. Without it the next element would start at
    // 26.
    packet.BuildSetIp();
    packet.SetSsidText(std::string(3000, 'y'));
    packet.AppendSsid();
    EXPECT_EQ(packet.RequestLength(), 2048);
    // The room left is 2048 - 20 - 4 = 2024. The length field is at bytes 22 and 23 here because
    // the element starts at 20.
    EXPECT_EQ(packet.m_request[22] | (packet.m_request[23] << 8), 2024);
    EXPECT_EQ(packet.m_reply[0], 0x5A);
}

// ---- ParseMacText ----

struct MacParseCase {
    const char* text;
    std::string expected;  // the six bytes afterwards (prefilled with EE)
    bool badBox;
};

class ParseMacTextTest : public DevicePacketTest,
                         public ::testing::WithParamInterface<MacParseCase> {};

// Six bytes are the output and the seventh is a guard. The EE filling shows which bytes the parser
// left alone, since a missing token does not zero its byte.
TEST_P(ParseMacTextTest, FillsBytesAndComplainsUnlessSixTokens) {
    const MacParseCase& c = GetParam();
    unsigned char bytes[7];
    std::fill(std::begin(bytes), std::end(bytes), 0xEE);
    packet.ParseMacText(c.text, bytes);
    EXPECT_EQ(ToHex(Bytes(bytes, bytes + 6)), ToHex(FromHex(c.expected)));
    EXPECT_EQ(bytes[6], 0xEE) << "wrote past six bytes";
    EXPECT_EQ(BadMacBoxes(), c.badBox ? 1u : 0u);
    if (c.badBox) {
        // An ASSERT, because the next lines index the first box. It also shows that the complaint
        // was the single message.
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].caption, "Zerant");
        EXPECT_EQ(host.boxes[0].icon, BoxIcon::Warning);
    }
}

// Dots, dashes and spaces separate tokens, and runs of them count once. A token gives its first
// two characters as hex: "1" becomes 10, "abc" becomes AB, and a character that is no hex digit
// counts as 0, so "0G" becomes 00. With too few tokens the remaining bytes keep EE. With seven,
// the first six are stored and the box still appears.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseMacTextTest,
    ::testing::Values(MacParseCase{"00.40.96 0a-0b-0c", "00 40 96 0A 0B 0C", false},
                      MacParseCase{"00-40-96-0A-0B-0C", "00 40 96 0A 0B 0C", false},
                      MacParseCase{"0-40-96-1-2-3", "00 40 96 10 20 30", false},
                      MacParseCase{"--01..02  03-04.05 06--", "01 02 03 04 05 06", false},
                      MacParseCase{"abc-0-0-0-0-0", "AB 00 00 00 00 00", false},
                      MacParseCase{"\xff\xaa-0-0-0-0-0", "00 00 00 00 00 00", false},
                      MacParseCase{"0G-g5", "00 05 EE EE EE EE", true},
                      MacParseCase{"01-02-03-04-05", "01 02 03 04 05 EE", true},
                      MacParseCase{"01-02-03-04-05-06-07", "01 02 03 04 05 06", true},
                      MacParseCase{"", "EE EE EE EE EE EE", true},
                      MacParseCase{" - . ", "EE EE EE EE EE EE", true}));

// A short address does not stop the build. The three tokens fill bytes 4 to 6, bytes 7 to 9 keep
// the zeros from construction, and the message still gets its full length of 17.
TEST_F(DevicePacketTest, BadMacIsShownButTheRequestIsBuilt) {
    packet.SetSourceMac(kZeroMac);
    packet.SetDeviceMac("01-02-03");
    packet.BuildGetIp();
    EXPECT_EQ(BadMacBoxes(), 1u);
    EXPECT_EQ(ToHex(Request()), ToHex(FromHex("00 11 40 01 01 02 03 00 00 00 "
                                              "00 00 00 00 00 00 01")));
}

// ---- ParseIpText ----

struct IpParseCase {
    const char* text;
    std::string expected;  // four bytes
};

class ParseIpTextTest : public DevicePacketTest,
                        public ::testing::WithParamInterface<IpParseCase> {};

// The fifth byte is a guard. Unlike the MAC parser, this one sets missing groups to zero, so no EE
// survives in the first four bytes.
TEST_P(ParseIpTextTest, StoresFourLowBytes) {
    const IpParseCase& c = GetParam();
    unsigned char bytes[5];
    std::fill(std::begin(bytes), std::end(bytes), 0xEE);
    packet.ParseIpText(c.text, bytes);
    EXPECT_EQ(ToHex(Bytes(bytes, bytes + 4)), ToHex(FromHex(c.expected)));
    EXPECT_EQ(bytes[4], 0xEE) << "wrote past four bytes";
}

// Each group keeps its low byte: 999 - 3 * 256 = 231 or E7, and 256 becomes 00. Empty groups are
// skipped and a fifth is ignored. Signs and leading blanks are read, parsing stops at the first
// other character, and a group without digits is 0. Huge numbers wrap instead of stopping at a
// limit: the low byte depends on the last eight digits, so 99999999 gives FF and its negative
// gives 01.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIpTextTest,
    ::testing::Values(
        IpParseCase{"192.168.1.20", "C0 A8 01 14"}, IpParseCase{"999.999.999.999", "E7 E7 E7 E7"},
        IpParseCase{"1..2.3.4", "01 02 03 04"}, IpParseCase{".1.2.3.4.", "01 02 03 04"},
        IpParseCase{"10.0.0.256", "0A 00 00 00"}, IpParseCase{"1.2.3.4.5", "01 02 03 04"},
        IpParseCase{"1.2", "01 02 00 00"}, IpParseCase{"", "00 00 00 00"},
        IpParseCase{"1234567890123456789012345678901234567890.1.2.3", "D2 01 02 03"},
        IpParseCase{"-1.-256.+7. \t9x", "FF 00 07 09"},
        IpParseCase{"-99999999999999999999999.a.-.3", "01 00 00 03"}));

// ---- Formatting and reply fields ----

TEST_F(DevicePacketTest, FormatMacIsLowerCase) {
    const unsigned char a[] = {0x00, 0x40, 0x96, 0x0A, 0x0B, 0x0C};
    const unsigned char b[] = {0xFF, 0xAB, 0xCD, 0xEF, 0x10, 0x01};
    EXPECT_EQ(CDevicePacket::FormatMac(a), "00-40-96-0a-0b-0c");
    EXPECT_EQ(CDevicePacket::FormatMac(b), "ff-ab-cd-ef-10-01");
}

// Every byte value in every place, against printf's "%d.%d.%d.%d" and "%02x".
TEST_F(DevicePacketTest, FormattedAddressesMatchPrintfForEveryByte) {
    for (int value = 0; value < 256; ++value) {
        for (int place = 0; place < 6; ++place) {
            unsigned char bytes[6] = {1, 22, 0, 255, 7, 100};
            bytes[place] = static_cast<unsigned char>(value);
            char ip[16];
            std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
            char mac[18];
            std::snprintf(mac, sizeof mac, "%02x-%02x-%02x-%02x-%02x-%02x", bytes[0], bytes[1],
                          bytes[2], bytes[3], bytes[4], bytes[5]);
            ASSERT_EQ(CDevicePacket::FormatIp(bytes), ip);
            ASSERT_EQ(CDevicePacket::FormatMac(bytes), mac);
        }
    }
}

// The address is read from reply bytes 38 to 41 and the status from byte 16. The FF values show
// that the bytes are read as unsigned, giving 255 and not -1.
TEST_F(DevicePacketTest, ReplyFieldsAreReadAtFixedOffsets) {
    const unsigned char ip[] = {0xC0, 0xA8, 0x01, 0x14};
    std::copy(std::begin(ip), std::end(ip), packet.m_reply + 38);
    packet.m_reply[16] = 0xFF;
    EXPECT_EQ(packet.FormatReplyIp(), "192.168.1.20");
    EXPECT_EQ(packet.ReplyStatus(), 255);
    std::fill(packet.m_reply + 38, packet.m_reply + 42, 0xFF);
    EXPECT_EQ(packet.FormatReplyIp(), "255.255.255.255");
}

// The expected value is the position in the digit table after a to f are folded to upper case by
// subtracting 32. A byte outside the table gives 0, so the result cannot tell '0' from a character
// that is no digit.
TEST(HexDigits, EveryByteValue) {
    const std::string digits = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const std::size_t at = digits.find(c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c);
        const int expected = at == std::string::npos ? 0 : static_cast<int>(at);
        EXPECT_EQ(CDevicePacket::HexDigitValue(c), expected) << "byte " << i;
    }
}

// The first character is the high half and the second the low half. A missing or invalid one
// counts as 0, so "a" is A0 and "g1" is 01.
TEST(HexDigits, PairTakesTheFirstTwoCharacters) {
    const struct {
        const char* token;
        unsigned char value;
    } cases[] = {{"ab", 0xAB}, {"AB", 0xAB}, {"a", 0xA0}, {"abc", 0xAB},
                 {"g1", 0x01}, {"1g", 0x10}, {"", 0x00},  {"\x80\xff", 0x00}};
    for (const auto& c : cases) {
        EXPECT_EQ(CDevicePacket::HexPairValue(c.token), c.value) << '"' << c.token << '"';
    }
}

}  // namespace
