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
class CZerantDlg : public Dialog, public ReplyReceiver, private MessageNotifier {
public:
    // udpPort: the port that start-up read.
    CZerantDlg(Application& app, std::uint32_t udpPort, Dialog* parent = nullptr);
    ~CZerantDlg() override;

    // Window operations the controller uses.
    bool ExchangeData(bool bSave) { return UpdateData(bSave); }
    // Enabling it ends an exchange: the focus then goes where the next one
    // starts (see FocusForNextExchange).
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

    // How many ticks each exchange waits for its reply.
    static constexpr std::uint32_t kLookupTimeoutTicks = 20;
    static constexpr std::uint32_t kSetTimeoutTicks = 40;

    // The exchange under way, as a caller that drives the window (the
    // command line) may see it; only the controller changes it.
    struct ExchangeView {
        std::int32_t state = kIdle;
        std::int32_t setPhase = kNoSetPhase;
        bool waiting = false;  // a reply is awaited

        bool Idle() const { return state == kIdle; }
        // A set exchange waiting for the readback of its SET IP request.
        bool AwaitsReadback() const { return state == kSet && setPhase == kSetIpPhase && waiting; }
        // A set exchange in its SET SSID step.
        bool InSsidStep() const { return state == kSet && setPhase == kSsidPhase; }
    };
    ExchangeView ExchangeState() const { return {m_nState, m_nSetPhase, m_bWaiting != 0}; }
    // Gives up the exchange under way, as when a caller stops waiting for it:
    // nothing more is awaited, the window is idle and the action button
    // enabled; no box. Does nothing when the window is idle already.
    void AbandonExchange();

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
    std::uint32_t m_nTimeoutTicks = kLookupTimeoutTicks;
    int m_hIcon;
    std::uint32_t m_nTickCount = 0;
    std::int32_t m_bWaiting = 0;
    // Where the last SET SSID request was unicast to: only a datagram from
    // this address gives the verdict.
    unsigned char m_abSsidTarget[4] = {0, 0, 0, 0};

protected:
    // The focus on none of the entries (it was on the action button, which
    // the exchange disabled, or it is nowhere) goes to the MAC entry with its
    // text selected, so that Enter runs the action again; an entry that has
    // the focus keeps it. Nothing moves while a box takes the input: the
    // step after the box decides.
    void FocusForNextExchange();
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    void OnCommand(int id) override;
    void OnSysCommand(unsigned id) override;
    void OnTimer(unsigned id) override;
    void OnDestroy() override;

private:
    // The message workspace's messages go to the application box.
    void Notify(const std::string& text) const override;
};
