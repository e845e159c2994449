#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "EndpointReport.h"
#include "ExchangeResult.h"
#include "LookupExplanation.h"
#include "OutputChannel.h"
#include "TerminalQuestion.h"
#include "app/CZerantApp.h"
#include "headless/HeadlessHost.h"
#include "system/SettingsStore.h"

class CZerantDlg;

// What one exchange of the window came to.
struct ExchangeOutcome {
    ExchangeResult result = ExchangeResult::Error;
    std::string mac;      // the MAC entry afterwards: normalised when it was accepted
    std::string ip;       // the address the device reported; empty when none
    std::string message;  // the text of the last box of the exchange; empty when none
    std::string verdict;  // the device's SSID verdict, when one came
    int signal = 0;       // the signal that interrupted the exchange, when one did
};

// The main window of Zerant, run over the headless host in real time (a 100
// ms timer, so every time-out is the window's, counted in its own ticks) with
// the user's settings, and driven like a user: arguments are typed into the
// entries, the function and the action button are clicked. Every box is
// printed on err as one line, "Caption: text". The question about a different
// address is answered as the options say.
//
// Each exchange runs on an endpoint of its own: the window's socket is closed
// when the exchange ends, so the next one sends from a new socket and port,
// and a late reply to an earlier exchange reaches a closed port. An exchange
// that ends in any way leaves the window idle for the next.
class WindowSession {
public:
    WindowSession(const CliOptions& options, OutputChannel& err);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Starts the application and, in the modal run of its main window, calls
    // work; then leaves the window through Exit. False when the window never
    // opened (the start-up failed; its box was printed).
    bool Run(const std::function<void()>& work);

    // One exchange, from within work. With --all-interfaces a set exchange
    // first looks the device up over every interface, then runs on the one it
    // answered by alone (SET IP, its readback and SET SSID).
    ExchangeOutcome Lookup(const std::string& mac);
    ExchangeOutcome Set(const std::string& mac, const std::string& ip, const std::string& ssid);
    // A set exchange that stops before its first SET request (set --dry-run):
    // the entries are typed and checked as the action button checks them,
    // then the device is looked up. Result Checked, with the address the
    // device reports now; refused input sends nothing at all.
    ExchangeOutcome CheckSet(const std::string& mac, const std::string& ip,
                             const std::string& ssid);

    // Hooks for a batch that runs several sessions at once; unset, a session
    // runs on its own. beforeAction is called right before the action button
    // sends an exchange's first requests, beforeSsid right before the reply
    // that may be the readback is handed to the window, when a SET SSID
    // request would follow it; either may wait, and gives false when the run
    // was told to stop meanwhile: then no request leaves, and the exchange
    // ends as interrupted. askOnTerminal stands in for AskOnTerminal.
    std::function<bool()> beforeAction;
    std::function<bool()> beforeSsid;
    std::function<TerminalAnswer(const std::string& question, std::string& why)> askOnTerminal;

    // Set when the caller prints the device's SSID verdict itself (set in
    // text mode, on standard output): the verdict's box line is then held
    // back, not printed on err, and HeldVerdictLine gives it to the caller,
    // which prints it when it did not print the verdict after all.
    bool verdictPrintedByCaller = false;
    const std::string& HeldVerdictLine() const { return m_heldVerdictLine; }

    // Makes the endpoint's socket now, inside work, so that a batch lane
    // learns before it takes a row whether it can send at all; the first
    // exchange then sends from it. Gives the system's reason when no socket
    // could be made, else empty.
    std::string PrepareEndpoint();

    // What the endpoint did and saw in the last exchange (mac and answered
    // are the caller's to fill in).
    const LookupRecord& LastRecord() const { return m_record; }
    // The text of the last box shown, in or out of an exchange.
    const std::string& LastBoxText() const { return m_lastBoxText; }

    // How many of the window's ticks an exchange may take at most; its own
    // time-outs end it long before (22 ticks, or 42 for each set step). The
    // ticks follow the window's time: a process stopped for a while gets one
    // tick when it goes on, as a window timer does, not one per period missed.
    static constexpr std::uint64_t kExchangeTickCap = 300;
    // The cap this session applies (a test lowers it to reach it quickly).
    std::uint64_t exchangeTickCap = kExchangeTickCap;

private:
    ExchangeOutcome Exchange(bool set, const std::string& mac, const std::string& ip,
                             const std::string& ssid, bool checkOnly = false);
    bool TypeEntry(int id, const std::string& text, const char* what, ExchangeOutcome& outcome);
    void PrintSettingsNotes(const CZerantDlg& dlg) const;
    // The name of the interface that the last reply came in by; empty when unknown.
    std::string ReplyInterface() const;
    int OnBox(const BoxRequest& box);
    int Answer(const BoxRequest& question);
    void Classify(ExchangeOutcome& outcome, bool set, bool capped) const;
    // True once a request of the step under way failed, so that no reply can come.
    bool StepCannotBeAnswered() const;
    void Interrupted(ExchangeOutcome& outcome, bool set, int signal) const;
    // Names the requests of the exchange under way that went out.
    std::string RequestsThatLeft(bool set) const;
    // Closes the exchange's endpoint and leaves the window idle.
    void EndExchange();

    const CliOptions& m_options;
    OutputChannel& m_err;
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
    bool m_ssidFollows = false;  // the exchange under way has an SSID to set
    std::string m_lastBoxText;
    LookupRecord m_record;
    EndpointReport m_report;   // what the window's endpoint tells
    int m_questionSignal = 0;  // a signal that came while the question waited
    bool m_ssidHeld = false;
    std::string m_heldVerdictLine;  // beforeSsid stopped the readback from being handed on
};
