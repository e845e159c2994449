/*
 * Connects the main window to its controls. Entry texts travel between the member strings and the
 * edit boxes through UpdateData and DoDataExchange, while commands, timer ticks and system-menu
 * picks are dispatched to handlers. The two mode handlers keep m_bGetMode, the enabled fields, the
 * radio marks and the action button's label in step. OnInitDialog links the socket to the window
 * and starts the timer.
 */
#include "ui/CZerantDlg.h"

#include "framework/Application.h"
#include "protocol/EntryRules.h"
#include "ui/CAboutDlg.h"
#include "ui/Resources.h"

namespace {

// Room for six two-digit groups and five separators: 6 * 2 + 5 = 17.
constexpr int kMacLimit = 17;
constexpr int kIpLimit = 15;
constexpr unsigned kTimerId = 1;
constexpr unsigned kTimerPeriodMs = 100;

}  // namespace

// m_packet receives the dialog before the later members exist, so its constructor must not use
// them.
CZerantDlg::CZerantDlg(Application& app, std::uint32_t udpPort, Dialog* parent)
    : Dialog(app, MainDialogTemplate(), parent),
      m_packet(*this),
      m_socket(app, udpPort),
      m_hIcon(IDR_MAINFRAME) {}

CZerantDlg::~CZerantDlg() = default;

void CZerantDlg::Notify(const std::string& text) const {
    App().MessageBox(text);
}

bool CZerantDlg::OnInitDialog() {
    Dialog::OnInitDialog();

    Host& host = GetHost();
    if (host.HasSystemMenu(Handle())) {
        const std::string about = LoadString(IDS_ABOUTBOX);
        // Testing the text before adding the separator avoids a separator with nothing below it.
        if (!about.empty()) {
            host.AppendSystemMenu(Handle(), 0, "");
            host.AppendSystemMenu(Handle(), IDM_ABOUTBOX, about);
        }
    }
    host.SetIcon(Handle(), m_hIcon, true);
    host.SetIcon(Handle(), m_hIcon, false);

    // Matches what OnGetIpMode sets; the button label already comes from the template.
    EnableItem(IDC_IP_ADDRESS, false);
    EnableItem(IDC_SSID, false);
    CheckItem(IDC_GET_IP_MODE, true);

    m_socket.m_pOwner = this;
    SetTimer(kTimerId, kTimerPeriodMs);
    m_bGetMode = 1;
    return true;
}

void CZerantDlg::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_MAC_ID, m_strMacId);
    dx.MaxChars(IDC_MAC_ID, m_strMacId, kMacLimit);
    dx.Text(IDC_IP_ADDRESS, m_strIpAddress);
    dx.MaxChars(IDC_IP_ADDRESS, m_strIpAddress, kIpLimit);
    dx.Text(IDC_SSID, m_strSsid);
}

void CZerantDlg::OnCommand(int id) {
    switch (id) {
        case IDC_EXIT:
            OnExit();
            break;
        case IDC_ACTION:
            OnAction();
            break;
        case ID_HELP_ABOUT:
            OnAbout();
            break;
        case IDC_GET_IP_MODE:
            OnGetIpMode();
            break;
        case IDC_SET_PARAMS_MODE:
            OnSetParamsMode();
            break;
        case ID_HELP_CONTENTS:
            OnHelpContents();
            break;
        default:
            break;
    }
}

// Windows uses the low four bits of a system command itself, so they are masked off: 0x0010 to
// 0x001F all open the box.
void CZerantDlg::OnSysCommand(unsigned id) {
    // The appended item; the host handles the system's own commands.
    if ((id & 0xFFF0) == IDM_ABOUTBOX)
        OnAbout();
}

void CZerantDlg::OnTimer(unsigned id) {
    (void)id;
    OnTimerTick();
}

void CZerantDlg::OnDestroy() {
    WinHelp(0, HELP_QUIT);
}

void CZerantDlg::EnableAction(bool bEnable) {
    EnableItem(IDC_ACTION, bEnable);
    if (bEnable)
        FocusForNextExchange();
}

// Moves the focus to the MAC field only from a control that is not an entry field, such as the
// action button; a user already typing is not disturbed.
void CZerantDlg::FocusForNextExchange() {
    const int focused = FocusedItem();
    if (focused == Host::kInputElsewhere)
        return;
    if (focused == IDC_MAC_ID || focused == IDC_IP_ADDRESS || focused == IDC_SSID)
        return;
    FocusItem(IDC_MAC_ID);
}

// The write-back covers all three member texts, so they must hold the current entries before this
// is called.
bool CZerantDlg::ValidateMacId() {
    if (!ValidateMacText(m_strMacId))
        return false;
    UpdateData(false);
    return true;
}

bool CZerantDlg::ValidateIpAddress() {
    return ValidateIpText(m_strIpAddress);
}

void CZerantDlg::OnExit() {
    m_socket.CloseClient();
    OnOK();
}

void CZerantDlg::OnAbout() {
    CAboutDlg about(App(), this);
    about.DoModal();
}

void CZerantDlg::OnGetIpMode() {
    m_bGetMode = 1;
    m_strSsid.clear();
    m_strIpAddress.clear();
    UpdateData(false);
    EnableItem(IDC_IP_ADDRESS, false);
    EnableItem(IDC_SSID, false);
    CheckItem(IDC_GET_IP_MODE, true);
    CheckItem(IDC_SET_PARAMS_MODE, false);
    SetDlgItemText(IDC_ACTION, "Get IP Address");
}

void CZerantDlg::OnSetParamsMode() {
    m_bGetMode = 0;
    EnableItem(IDC_IP_ADDRESS, true);
    EnableItem(IDC_SSID, true);
    CheckItem(IDC_GET_IP_MODE, false);
    CheckItem(IDC_SET_PARAMS_MODE, true);
    SetDlgItemText(IDC_ACTION, "Set Parameters");
}

void CZerantDlg::OnHelpContents() {
    WinHelp(0, HELP_FINDER);
}
