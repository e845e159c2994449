#pragma once

#include <cstdint>
#include <string>

#include "framework/Dialog.h"
#include "net/CDeviceSocket.h"
#include "net/ReplyReceiver.h"
#include "protocol/CDevicePacket.h"

// The main window (dialog 102). It owns the message workspace, the endpoint,
// the three entry texts and the exchange state. The window handlers live in
// ui/CZerantDlg.cpp, the exchange controller in exchange/.
class CZerantDlg : public Dialog, public ReplyReceiver {
public:
    // udpPort: the port that start-up read.
    CZerantDlg(Application& app, std::uint32_t udpPort, Dialog* parent = nullptr);
    ~CZerantDlg() override;

    // Window operations the controller uses.
    bool ExchangeData(bool bSave) { return UpdateData(bSave); }
    void EnableAction(bool bEnable);

    // Entry validation on the member texts.
    bool ValidateMacId();
    bool ValidateIpAddress();

    // Window handlers.
    void OnExit();
    void OnAbout();
    void OnGetIpMode();
    void OnSetParamsMode();
    void OnHelpContents();

    // Exchange controller. CheckEntries makes the checks of the action
    // button on the member texts, showing the Input Error box of a refusal;
    // true when the exchange would start.
    bool CheckEntries();
    void OnAction();
    void OnTimerTick();
    void OnReceiveReply() override;
    void StartGetIp();
    void StartSetIp();
    void SendSsid();

    // Values of m_nState: which exchange is under way.
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kLookup = 1;
    static constexpr std::int32_t kSet = 2;
    // Values of m_nSetPhase: the step of a set exchange; kNoSetPhase until the
    // first set exchange begins.
    static constexpr std::int32_t kNoSetPhase = 0;
    static constexpr std::int32_t kSetIpPhase = 1;  // the readback of the SET IP request
    static constexpr std::int32_t kSsidPhase = 2;   // the verdict on the SET SSID request

    // Members, in construction order.
    CDevicePacket m_packet;
    CDeviceSocket m_socket;
    std::int32_t m_bGetMode = 0;
    std::string m_strMacId;
    std::string m_strSourceMac;
    std::string m_strIpAddress;
    std::string m_strSsid;
    std::int32_t m_nState = kIdle;
    std::int32_t m_nSetPhase = kNoSetPhase;
    std::uint32_t m_nTimeoutTicks = 20;
    int m_hIcon;
    std::uint32_t m_nTickCount = 0;
    std::int32_t m_bWaiting = 0;
    // Where the last SET SSID request was unicast to: only a datagram from
    // this address gives the verdict.
    unsigned char m_abSsidTarget[4] = {0, 0, 0, 0};

protected:
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    void OnCommand(int id) override;
    void OnSysCommand(unsigned id) override;
    void OnTimer(unsigned id) override;
    void OnDestroy() override;
};
