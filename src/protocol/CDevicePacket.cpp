#include "protocol/CDevicePacket.h"

#include <cstring>
#include <string_view>

namespace {

constexpr unsigned char kKindLookup = 0x40;
constexpr unsigned char kKindSet = CDevicePacket::kSetKind;
constexpr unsigned char kOpLookup = 1;
constexpr unsigned char kOpSetSsid = 5;
constexpr unsigned char kOpSetIp = 6;
constexpr std::size_t kDeviceMacOffset = 4;
constexpr std::size_t kSourceMacOffset = 10;
constexpr std::size_t kBodyOffset = 16;
constexpr std::size_t kLookupLength = 17;
constexpr std::size_t kSetIpLength = 20;
constexpr int kMacBytes = 6;
constexpr int kIpBytes = 4;

void WriteLengthWord(unsigned char* header, std::size_t length) {
    header[0] = static_cast<unsigned char>((length >> 8) & 0xFF);
    header[1] = static_cast<unsigned char>(length & 0xFF);
}

std::size_t ReadLengthWord(const unsigned char* header) {
    return (static_cast<std::size_t>(header[0]) << 8) | header[1];
}

void WriteHeader(unsigned char* header, std::size_t length, unsigned char kind,
                 unsigned char opcode) {
    WriteLengthWord(header, length);
    header[2] = kind;
    header[3] = opcode;
}

// The token's first two characters as a hexadecimal pair; a one-character
// token counts its end as the second character, which gives 0.
unsigned char PairValue(std::string_view token) {
    const int high = token.empty() ? 0 : CDevicePacket::HexDigitValue(token[0]);
    const int low = token.size() < 2 ? 0 : CDevicePacket::HexDigitValue(token[1]);
    return static_cast<unsigned char>((high * 16 + low) & 0xFF);
}

// Calls visit(index, token) for each non-empty run of characters between
// separators, in order, and gives how many tokens there were.
template <typename Visit>
int ForEachToken(std::string_view text, std::string_view separators, Visit visit) {
    int count = 0;
    std::size_t pos = text.find_first_not_of(separators);
    while (pos != std::string_view::npos) {
        std::size_t end = text.find_first_of(separators, pos);
        if (end == std::string_view::npos)
            end = text.size();
        visit(count, text.substr(pos, end - pos));
        ++count;
        pos = text.find_first_not_of(separators, end);
    }
    return count;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The group read as a decimal number the way atoi reads it (leading blanks,
// an optional sign, digits up to the first other character, 0 when none),
// reduced to its low eight bits. The value is accumulated modulo 256, so any
// number of digits is read without overflow; a negative number gives its
// two's-complement low byte.
unsigned char DecimalLowByte(std::string_view group) {
    std::size_t i = 0;
    while (i < group.size() && IsBlank(group[i]))
        ++i;
    bool negative = false;
    if (i < group.size() && (group[i] == '+' || group[i] == '-')) {
        negative = group[i] == '-';
        ++i;
    }
    unsigned value = 0;
    for (; i < group.size() && group[i] >= '0' && group[i] <= '9'; ++i) {
        value = (value * 10 + static_cast<unsigned>(group[i] - '0')) % 256;
    }
    if (negative)
        value = (256 - value) % 256;
    return static_cast<unsigned char>(value);
}

}  // namespace

CDevicePacket::CDevicePacket(const MessageNotifier& notifier)
    : m_request{},
      m_reply{},
      m_pRequest(m_request),
      m_pReply(m_reply),
      m_pHeader(m_request),
      m_notifier(notifier) {}

void CDevicePacket::BuildGetIp() {
    ParseMacText(m_strDeviceMacText, m_pHeader + kDeviceMacOffset);
    ParseMacText(m_strSourceMacText, m_pHeader + kSourceMacOffset);
    WriteHeader(m_pHeader, kLookupLength, kKindLookup, kOpLookup);
    m_pHeader[kBodyOffset] = 0x01;
}

void CDevicePacket::BuildSetIp() {
    WriteHeader(m_pHeader, kSetIpLength, kKindSet, kOpSetIp);
    ParseMacText(m_strSourceMacText, m_pHeader + kSourceMacOffset);
    ParseMacText(m_strDeviceMacText, m_pHeader + kDeviceMacOffset);
    ParseIpText(m_strIpText, m_pHeader + kBodyOffset);
}

void CDevicePacket::BuildSetSsid() {
    WriteHeader(m_pHeader, kHeaderSize, kKindSet, kOpSetSsid);
    ParseMacText(m_strSourceMacText, m_pHeader + kSourceMacOffset);
    ParseMacText(m_strDeviceMacText, m_pHeader + kDeviceMacOffset);
    AppendSsid();
}

void CDevicePacket::AppendSsid() {
    // The value length is always even: an odd SSID gets a zero character.
    if (m_strSsidText.size() % 2 != 0)
        m_strSsidText.push_back('\0');

    const std::size_t start = ReadLengthWord(m_pHeader);
    if (start + kElementHeaderSize > kHalfSize)
        return;  // no room for an element at all

    // A value that would pass the end of the request half is cut to the
    // largest even length that fits, so the element length and the length
    // word still describe exactly the bytes written. Callers refuse such an
    // SSID beforehand (SsidFits); this only keeps the buffer safe.
    std::size_t n = m_strSsidText.size();
    const std::size_t room = kHalfSize - start - kElementHeaderSize;
    if (n > room)
        n = room - room % 2;

    unsigned char* element = m_pHeader + start;
    element[0] = 0xB4;
    element[1] = 0x00;
    element[2] = static_cast<unsigned char>(n & 0xFF);
    element[3] = static_cast<unsigned char>((n >> 8) & 0xFF);
    std::memcpy(element + kElementHeaderSize, m_strSsidText.data(), n);
    WriteLengthWord(m_pHeader, start + kElementHeaderSize + n);
}

bool CDevicePacket::SsidFits(const std::string& ssid) {
    const std::size_t padded = ssid.size() + ssid.size() % 2;
    return padded <= kMaxSsidValue;
}

void CDevicePacket::ParseMacText(std::string text, unsigned char* bytes) const {
    const int tokens = ForEachToken(text, ".- ", [bytes](int index, std::string_view token) {
        if (index < kMacBytes)
            bytes[index] = PairValue(token);
    });
    if (tokens != kMacBytes)
        m_notifier.Notify("Bad MAC ID");
}

void CDevicePacket::ParseIpText(std::string text, unsigned char* bytes) const {
    // Missing groups give 0, so a short text never leaves stale bytes.
    std::memset(bytes, 0, kIpBytes);
    ForEachToken(text, ".", [bytes](int index, std::string_view group) {
        if (index < kIpBytes)
            bytes[index] = DecimalLowByte(group);
    });
}

// Formatted by hand rather than with the C library's printf, whose code a
// single lookup would otherwise have to page in.
std::string CDevicePacket::FormatMac(const unsigned char* bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(17, '-');
    for (int i = 0; i < 6; ++i) {
        text[static_cast<std::size_t>(i * 3)] = kHex[bytes[i] >> 4];
        text[static_cast<std::size_t>(i * 3 + 1)] = kHex[bytes[i] & 0x0f];
    }
    return text;
}

std::string CDevicePacket::FormatReplyIp() const {
    return FormatIp(m_pReply + kReplyIpOffset);
}

std::string CDevicePacket::FormatIp(const unsigned char* bytes) {
    char text[16];
    char* end = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *end++ = '.';
        const unsigned value = bytes[i];
        if (value >= 100)
            *end++ = static_cast<char>('0' + value / 100);
        if (value >= 10)
            *end++ = static_cast<char>('0' + value / 10 % 10);
        *end++ = static_cast<char>('0' + value % 10);
    }
    return std::string(text, end);
}

int CDevicePacket::ReplyStatus() const {
    return m_pReply[kReplyStatusOffset];
}

int CDevicePacket::HexDigitValue(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 0;
}

unsigned char CDevicePacket::HexPairValue(const char* token) {
    if (token == nullptr || token[0] == '\0')
        return 0;
    return PairValue(std::string_view(token, token[1] == '\0' ? 1 : 2));
}

int CDevicePacket::RequestLength() const {
    return static_cast<int>(ReadLengthWord(m_pRequest));
}
