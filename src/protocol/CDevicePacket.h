#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/MessageNotifier.h"

// The message workspace: the request half being built and sent, the reply
// half holding the last datagram read, the texts requests are built from, and
// the conversions between address texts and bytes. Neither half is ever
// cleared between requests.
class CDevicePacket {
public:
    static constexpr std::size_t kHalfSize = 2048;
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t kElementHeaderSize = 4;  // type and length of the SSID element
    // The longest SSID value (padded to even) whose SET SSID request still fits
    // the request half: 16 header + 4 element header + 2028 = 2048.
    static constexpr std::size_t kMaxSsidValue = kHalfSize - kHeaderSize - kElementHeaderSize;
    // The kind byte of SET IP and SET SSID requests, and of the SET SSID reply.
    static constexpr unsigned char kSetKind = 0x42;
    // Reply fields, read at fixed offsets.
    static constexpr std::size_t kReplyKindOffset = 2;
    static constexpr std::size_t kReplyMacOffset = 10;
    static constexpr std::size_t kReplyStatusOffset = 16;
    static constexpr std::size_t kReplyIpOffset = 38;

    // notifier: where "Bad MAC ID" is shown.
    explicit CDevicePacket(const MessageNotifier& notifier);
    virtual ~CDevicePacket() = default;
    CDevicePacket(const CDevicePacket&) = delete;
    CDevicePacket& operator=(const CDevicePacket&) = delete;

    void SetSourceMac(const std::string& text) { m_strSourceMacText = text; }
    void SetDeviceMac(const std::string& text) { m_strDeviceMacText = text; }
    void SetIpText(const std::string& text) { m_strIpText = text; }
    void SetSsidText(const std::string& text) { m_strSsidText = text; }

    void BuildGetIp();
    void BuildSetIp();
    void BuildSetSsid();
    void AppendSsid();

    // True when a SET SSID request for this SSID fits the request half.
    static bool SsidFits(const std::string& ssid);

    void ParseMacText(std::string text, unsigned char* bytes) const;
    void ParseIpText(std::string text, unsigned char* bytes) const;
    static std::string FormatMac(const unsigned char* bytes);
    std::string FormatReplyIp() const;
    // The "%d.%d.%d.%d" text of four address bytes, first group first.
    static std::string FormatIp(const unsigned char* bytes);
    int ReplyStatus() const;
    static int HexDigitValue(char c);
    static unsigned char HexPairValue(const char* token);

    // The length word of the request half (bytes 0 and 1, big-endian).
    int RequestLength() const;

    unsigned char m_request[kHalfSize];
    unsigned char m_reply[kHalfSize];
    unsigned char* const m_pRequest;
    unsigned char* const m_pReply;
    unsigned char* const m_pHeader;
    std::string m_strSourceMacText;
    std::string m_strDeviceMacText;
    std::string m_strIpText;
    std::string m_strSsidText;

private:
    const MessageNotifier& m_notifier;
};
