#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "headless/HeadlessHost.h"
#include "support/BoxTexts.h"
#include "support/HexBytes.h"
#include "support/MemorySettings.h"
#include "support/ReplyDatagram.h"
#include "support/UdpPeer.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

// A datagram seen by a peer, with the address it was sent to.
using Datagram = UdpPeer::Datagram;

// The device the tests address, as a MAC text and as bytes.
inline constexpr const char* kMac = "00-40-96-0a-0b-0c";
inline constexpr const char* kMacHex = "00 40 96 0a 0b 0c";
// The address the device answers from unless a test says otherwise.
inline constexpr const char* kDeviceIp = "127.0.0.7";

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
    std::vector<std::string> BoxTexts() const { return BoxTextsOf(host); }

    HeadlessHost host;
    MemorySettings settings;
    std::unique_ptr<Application> app;
    std::unique_ptr<UdpPeer> group;
    std::unique_ptr<UdpPeer> ssidPort;
    std::unique_ptr<CZerantDlg> dlg;
    WindowHandle w = kNoWindow;
};
