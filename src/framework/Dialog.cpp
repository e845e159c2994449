/*
 * Carries a dialog through its life on top of the host: the window is realised and its controls
 * filled, a modal run follows if asked for, then the window is released. The window handle is the
 * shared state: it tells whether the dialog is open and goes along with the host calls that reach
 * its controls. Host events enter through the OnHost handlers, which pass them to virtual ones.
 * Each UpdateData pass has its own exchange object, whose failed flag turns the remaining steps
 * into no-ops.
 */
#include "framework/Dialog.h"

#include <string>

#include "framework/Application.h"
#include "framework/FrameworkStrings.h"

namespace {

// Replaces every "%1" of a resource text with the argument.
std::string FormatString1(std::string text, const std::string& arg) {
    // The search resumes behind the inserted text, so a "%1" inside the argument is not replaced
    // again and cannot loop forever.
    for (std::size_t at = text.find("%1"); at != std::string::npos;
         at = text.find("%1", at + arg.size())) {
        text.replace(at, 2, arg);
    }
    return text;
}

}  // namespace

void DataExchange::Text(int id, std::string& member) {
    if (m_bFailed)
        return;
    Host& host = m_dlg.GetHost();
    if (m_bSaveAndValidate) {
        member = host.GetText(m_dlg.Handle(), id);
    } else if (host.GetText(m_dlg.Handle(), id) != member) {
        // An entry that already shows the text keeps its caret and selection.
        host.SetText(m_dlg.Handle(), id, member);
    }
}

void DataExchange::MaxChars(int id, const std::string& member, int limit) {
    if (m_bFailed)
        return;
    Host& host = m_dlg.GetHost();
    if (!m_bSaveAndValidate) {
        host.SetLimit(m_dlg.Handle(), id, limit);
        return;
    }
    // A text of exactly the limit passes: with limit 15, 15 is accepted and 16 refused.
    if (member.size() <= static_cast<std::size_t>(limit))
        return;
    m_dlg.App().MessageBox(FormatString1(kParseStringSizeText, std::to_string(limit)));
    host.FocusAndSelectAll(m_dlg.Handle(), id);
    m_bFailed = true;
}

Dialog::Dialog(Application& app, const DialogTemplate& tpl, Dialog* parent)
    : m_app(app), m_tpl(tpl), m_pParent(parent) {}

// Releases directly instead of through DestroyWindow: during destruction a derived class's
// OnDestroy can no longer be reached.
Dialog::~Dialog() {
    // A window still open when its object goes must not keep reporting to it.
    if (IsOpen())
        ReleaseWindow();
}

Host& Dialog::GetHost() const {
    return m_app.GetHost();
}

bool Dialog::Create() {
    if (IsOpen())
        return false;
    const WindowHandle owner = m_pParent ? m_pParent->Handle() : kNoWindow;
    m_hWnd = GetHost().CreateDialogWindow(m_tpl, owner, *this);
    if (!IsOpen())
        return false;
    // A window without a parent is the application's main window: help
    // requests of every window go out in its name.
    if (!m_pParent && m_app.m_hMainWnd == kNoWindow)
        m_app.m_hMainWnd = m_hWnd;
    // Runs only once the handle is stored, because the opening exchange addresses the controls
    // through it.
    OnInitDialog();
    return true;
}

void Dialog::DestroyWindow() {
    if (!IsOpen())
        return;
    // Comes before the release so that an override can still use the window and its controls.
    OnDestroy();
    ReleaseWindow();
}

void Dialog::ReleaseWindow() {
    GetHost().DestroyWindow(m_hWnd);
    // Must be compared before the handle is cleared below, or the application would keep naming a
    // destroyed window.
    if (m_app.m_hMainWnd == m_hWnd)
        m_app.m_hMainWnd = kNoWindow;
    m_hWnd = kNoWindow;
}

int Dialog::DoModal() {
    // -1 means no run took place: the window was already open or the host gave none.
    if (!Create())
        return -1;
    const int code = GetHost().RunModal(m_hWnd);
    DestroyWindow();
    return code;
}

void Dialog::EndDialog(int code) {
    if (IsOpen())
        GetHost().EndModal(m_hWnd, code);
}

bool Dialog::UpdateData(bool saveAndValidate) {
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

void Dialog::SetDlgItemText(int id, const std::string& text) {
    GetHost().SetText(m_hWnd, id, text);
}

std::string Dialog::GetDlgItemText(int id) const {
    return GetHost().GetText(m_hWnd, id);
}

void Dialog::EnableItem(int id, bool enable) {
    GetHost().Enable(m_hWnd, id, enable);
}

bool Dialog::IsItemEnabled(int id) const {
    return GetHost().IsEnabled(m_hWnd, id);
}

void Dialog::CheckItem(int id, bool checked) {
    GetHost().SetCheck(m_hWnd, id, checked);
}

bool Dialog::IsItemChecked(int id) const {
    return GetHost().IsChecked(m_hWnd, id);
}

int Dialog::MessageBox(const std::string& text, const char* caption, BoxButtons buttons) {
    BoxRequest box;
    box.owner = m_hWnd;
    box.caption = caption ? std::string(caption) : m_app.Title();
    box.text = text;
    box.buttons = buttons;
    box.icon = BoxIcon::None;
    box.defaultButton = buttons == BoxButtons::YesNo ? IDYES : IDOK;
    return GetHost().ShowBox(box);
}

void Dialog::SetTimer(unsigned id, unsigned periodMs) {
    GetHost().StartTimer(m_hWnd, id, periodMs);
}

bool Dialog::WinHelp(unsigned data, unsigned command) {
    const WindowHandle helpOwner = m_app.m_hMainWnd != kNoWindow ? m_app.m_hMainWnd : m_hWnd;
    if (GetHost().Help(helpOwner, m_app.HelpPath(), command, data))
        return true;
    m_app.MessageBox(kFailedToLaunchHelpText);
    return false;
}

void Dialog::OnHostCommand(int id) {
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    } else {
        OnCommand(id);
    }
}

void Dialog::OnHostSysCommand(unsigned id) {
    OnSysCommand(id);
}

void Dialog::OnHostTimer(unsigned id) {
    OnTimer(id);
}

void Dialog::OnHostHelp() {
    OnHelp();
}

bool Dialog::OnInitDialog() {
    // Members are shown as they stand, so their starting values must be set before Create or
    // DoModal.
    UpdateData(false);
    return true;
}

void Dialog::OnOK() {
    // A refused entry keeps the dialog open for correction.
    if (UpdateData(true))
        EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void Dialog::OnHelp() {
    // For a template with id 100 the context is 0x20064.
    WinHelp(m_tpl.HelpContext(), HELP_CONTEXT);
}
