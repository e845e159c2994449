#pragma once

#include <string>

#include "framework/Host.h"

class Application;
class Dialog;

// The data exchange between a dialog's controls and its member texts.
// Towards the controls (save false) it shows each member and sets each
// entry's length limit; towards the members (save true) it copies each entry
// and stops at the first entry longer than its limit, with the refusal box
// and the focus moved to that entry, its text selected.
class DataExchange {
public:
    DataExchange(Dialog& dlg, bool save) : m_dlg(dlg), m_bSaveAndValidate(save) {}
    // Exchanges one entry's text with its member.
    void Text(int id, std::string& member);
    // The length limit of the entry just exchanged.
    void MaxChars(int id, const std::string& member, int limit);
    bool Failed() const { return m_bFailed; }
    bool Saving() const { return m_bSaveAndValidate; }

private:
    Dialog& m_dlg;
    const bool m_bSaveAndValidate;
    bool m_bFailed = false;
};

// Dialog base: a window realised from a template by the host, with controls
// addressed by id, a modal run that ends with a code, the data exchange,
// boxes, a timer and help.
class Dialog : public WindowEvents {
public:
    Dialog(Application& app, const DialogTemplate& tpl, Dialog* parent = nullptr);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Realises the window and runs the opening step, then the modal loop;
    // destroys the window and gives the end code (1 OK path, 2 Cancel path).
    int DoModal();
    // Realises the window and runs the opening step without a modal loop, so
    // that a test can drive it; DestroyWindow ends it.
    bool Create();
    void DestroyWindow();
    void EndDialog(int code);

    bool UpdateData(bool saveAndValidate);

    // Controls.
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void EnableItem(int id, bool enable);
    bool IsItemEnabled(int id) const;
    void CheckItem(int id, bool checked);
    bool IsItemChecked(int id) const;

    // The window box: owned by this window, no icon; caption the application
    // title when none is given. Gives the button chosen.
    int MessageBox(const std::string& text, const char* caption = nullptr,
                   BoxButtons buttons = BoxButtons::Ok);
    void SetTimer(unsigned id, unsigned periodMs);
    // A help request for this window; "Failed to launch help." when refused.
    bool WinHelp(unsigned data, unsigned command);

    WindowHandle Handle() const { return m_hWnd; }
    int TemplateId() const { return m_tpl.id; }
    Application& App() const { return m_app; }
    Host& GetHost() const;
    bool IsOpen() const { return m_hWnd != kNoWindow; }

    // WindowEvents: routes host events to the handlers below.
    void OnHostCommand(int id) override;
    void OnHostSysCommand(unsigned id) override;
    void OnHostTimer(unsigned id) override;
    void OnHostHelp() override;

protected:
    virtual bool OnInitDialog();  // base: UpdateData(false); true
    virtual void DoDataExchange(DataExchange& dx) { (void)dx; }
    virtual void OnOK();      // UpdateData(true), then the run ends with 1
    virtual void OnCancel();  // the run ends with 2
    // A command not routed to OK or Cancel.
    virtual void OnCommand(int id) { (void)id; }
    virtual void OnSysCommand(unsigned id) { (void)id; }
    virtual void OnTimer(unsigned id) { (void)id; }
    // F1: help at context 0x20000 plus the dialog's resource number.
    virtual void OnHelp();
    // Called just before the window goes.
    virtual void OnDestroy() {}

private:
    // Destroys the realised window and lets go of it, as the main window too.
    void ReleaseWindow();

    Application& m_app;
    const DialogTemplate& m_tpl;
    Dialog* m_pParent;
    WindowHandle m_hWnd = kNoWindow;
};
