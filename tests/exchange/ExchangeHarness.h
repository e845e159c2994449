#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "headless/HeadlessHost.h"
#include "platform/Application.h"
#include "platform/SettingsStore.h"
#include "support/HexBytes.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

// Settings held in memory: every section opens and holds the same values.
class MemorySettings : public SettingsStore {
public:
    std::map<std::string, std::uint32_t> values;

    SettingsOpen OpenSection(const SettingsPath& path) override;
    SettingsOpen CreateSection(const SettingsPath& path) override { return OpenSection(path); }
    std::string ErrorText(int error) const override { return "error " + std::to_string(error); }
};

// A datagram seen by a peer, with the address it was sent to.
struct Datagram {
    Bytes bytes;
    std::string destination;
};

// A UDP socket of the test on loopback: it captures what the endpoint sends
// and sends replies to the endpoint's own port.
class UdpPeer {
public:
    // Binds to any address on port (0: one the system chooses); joinGroup
    // joins 224.0.1.40 on 127.0.0.1.
    UdpPeer(unsigned port, bool joinGroup);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    unsigned Port() const { return m_port; }
    void SendTo(const Bytes& bytes, unsigned port, const char* address = "127.0.0.1") const;
    // Everything that arrives within waitMs of the last datagram.
    std::vector<Datagram> Drain(int waitMs = 50) const;

private:
    int m_fd = -1;
    unsigned m_port = 0;
};

// "00 11 40" style text of bytes, for readable comparisons.

// The device the tests address, as a MAC text and as bytes.
inline constexpr const char* kMac = "00-40-96-0a-0b-0c";
inline constexpr const char* kMacHex = "00 40 96 0a 0b 0c";
// The address the device answers from unless a test says otherwise.
inline constexpr const char* kDeviceIp = "127.0.0.7";

// A reply datagram of a device: MAC at 10, kind at 2, status at 16, IP at 38;
// length bytes in all (the fields that do not fit are cut off).
Bytes DeviceReply(const std::string& macHex, const std::string& ipHex, std::uint8_t kind = 0x41,
                  std::uint8_t status = 0, std::size_t length = 42);

// The main window, opened over the headless host, with a peer joined to the
// group on the multicast port and a peer on the SET SSID port 2887.
class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens the window; settings may be changed before.
    void Open();

    // What the user does.
    void Type(int id, const std::string& text) { host.Type(w, id, text); }
    void Click(int id) { host.Click(w, id); }
    void Ticks(int n);
    void StartLookup(const std::string& mac = kMac);
    void StartSet(const std::string& ip, const std::string& ssid, const std::string& mac = kMac);
    // Sends a datagram from the source address (one of 127.0.0.0/8) to the
    // endpoint and lets the host deliver it.
    void Deliver(const Bytes& datagram, const char* source = kDeviceIp);

    std::string Entry(int id) const { return host.GetText(w, id); }
    bool ActionEnabled() const { return host.IsEnabled(w, IDC_ACTION); }
    std::vector<std::string> BoxTexts() const;

    HeadlessHost host;
    MemorySettings settings;
    std::unique_ptr<Application> app;
    std::unique_ptr<UdpPeer> group;
    std::unique_ptr<UdpPeer> ssidPort;
    std::unique_ptr<CZerantDlg> dlg;
    WindowHandle w = kNoWindow;
};
