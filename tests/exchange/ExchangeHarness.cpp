/*
 * Sets up a test window on a headless host with real UDP peers, and drives it through its
 * controls. SetUp leaves the window closed, so a test can still change settings before Open.
 */
#include "ExchangeHarness.h"

#include "support/PrivateNetwork.h"

void ExchangeTest::SetUp() {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    group = std::make_unique<UdpPeer>();
    group->JoinDeviceGroup();
    ssidPort = std::make_unique<UdpPeer>(CDeviceSocket::kSsidPort);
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
    // Clicking the mode button empties the address and SSID entries and rewrites the MAC, so it is
    // skipped when already in get mode and otherwise precedes the typing.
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
    UdpPeer sender(0, source);
    // The endpoint has no socket before the first request, so start an exchange first.
    sender.Send(dlg->m_socket.LocalPort(), datagram);
    ASSERT_EQ(host.PumpSockets(1000), 1) << "the endpoint was not told of the datagram";
}
