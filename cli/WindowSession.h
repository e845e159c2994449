#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "ExchangeResult.h"
#include "app/CZerantApp.h"
#include "headless/HeadlessHost.h"
#include "platform/SettingsStore.h"

class CZerantDlg;

// What one exchange of the window came to.
struct ExchangeOutcome {
    ExchangeResult result = ExchangeResult::Error;
    std::string mac;      // the MAC entry afterwards: normalised when it was accepted
    std::string ip;       // the address the device reported; empty when none
    std::string message;  // the text of the last box of the exchange; empty when none
    std::string verdict;  // the device's SSID verdict, when one came
};

// The main window of Zerant, run over the headless host in real time (a 100
// ms timer, so every time-out is the window's) with the user's settings, and
// driven like a user: arguments are typed into the entries, the function and
// the action button are clicked. Every box is printed on err as one line,
// "Caption: text". The question about a different address is answered as the
// options say.
class WindowSession {
public:
    WindowSession(const CliOptions& options, std::ostream& err);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Starts the application and, in the modal run of its main window, calls
    // work; then leaves the window through Exit. False when the window never
    // opened (the start-up failed; its box was printed).
    bool Run(const std::function<void()>& work);

    // One exchange, from within work.
    ExchangeOutcome Lookup(const std::string& mac);
    ExchangeOutcome Set(const std::string& mac, const std::string& ip, const std::string& ssid);

    // The text of the last box shown, in or out of an exchange.
    const std::string& LastBoxText() const { return m_lastBoxText; }

    // How long an exchange may take at most, time spent at a terminal
    // question not counted; the window's own time-outs end it long before.
    static constexpr std::chrono::seconds kExchangeCap{20};

private:
    ExchangeOutcome Exchange(bool set, const std::string& mac, const std::string& ip,
                             const std::string& ssid);
    bool TypeEntry(int id, const std::string& text, const char* what, ExchangeOutcome& outcome);
    void PrintSettingsNotes(const CZerantDlg& dlg) const;
    int OnBox(const BoxRequest& box);
    int Answer(const BoxRequest& question);
    void Classify(ExchangeOutcome& outcome, bool set, bool capped) const;

    const CliOptions& m_options;
    std::ostream& m_err;
    HeadlessHost m_host;
    std::unique_ptr<SettingsStore> m_store;
    CZerantApp m_app;
    CZerantDlg* m_dlg = nullptr;
    WindowHandle m_wnd = kNoWindow;

    // Boxes of the exchange under way.
    bool m_inExchange = false;
    std::vector<BoxRequest> m_boxes;
    bool m_declined = false;
    std::string m_reportedIp;
    std::string m_lastBoxText;
    std::chrono::steady_clock::duration m_questionTime{};
};
