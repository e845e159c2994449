#include "WindowSession.h"

#include <algorithm>
#include <ostream>

#include "SessionPlatform.h"
#include "TerminalQuestion.h"
#include "TerminalText.h"
#include "exchange/ExchangeMessages.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace ExchangeMessages;

// A path whose title is "Zerant", next to this executable, so that the
// settings are read from the window's own key.
std::string ApplicationPath() {
    const std::string dir = ExecutableDirectory();
    return dir.empty() ? std::string("Zerant") : dir + "/Zerant";
}

bool IsNoAnswer(const std::string& text) {
    return text == kNoAnswer || text == kNoAnswerSetIp || text == kNoAnswerSetSsid;
}

bool IsRefusal(const std::string& text) {
    return text == kSsidInvalidConfiguration || text == kSsidAlreadyConfigured ||
           text == kInvalidResponse;
}

}  // namespace

WindowSession::WindowSession(const CliOptions& options, std::ostream& err)
    : m_options(options),
      m_err(err),
      m_store(UserSettingsStore()),
      m_app(m_host, *m_store, ApplicationPath()) {
    m_host.realTime = true;
    m_host.onBox = [this](const BoxRequest& box) { return OnBox(box); };
}

WindowSession::~WindowSession() {
    m_host.onBox = nullptr;
    m_host.onModal = nullptr;
}

bool WindowSession::Run(const std::function<void()>& work) {
    bool opened = false;
    m_app.onMainWindow = [this](CZerantDlg& dlg) {
        m_dlg = &dlg;
        if (m_options.port)
            dlg.m_socket.m_nPort = *m_options.port;
        if (m_options.debug) {
            dlg.m_socket.m_nDebug = 1;
            PrintSettingsNotes(dlg);
        }
    };
    m_host.onModal = [&](WindowHandle w) {
        if (!m_dlg || opened || w != m_dlg->Handle())
            return;
        opened = true;
        m_wnd = w;
        work();
        // Leave through Exit, as a user would: the endpoint is closed and the
        // entries copied. The entries hold nothing longer than their limits,
        // so the copy succeeds; the run ends in any case.
        m_host.Click(m_wnd, IDC_EXIT);
        if (const HeadlessHost::Window* window = m_host.Find(m_wnd); window && !window->ended)
            m_dlg->EndDialog(1);
    };
    m_app.InitInstance();
    m_host.onModal = nullptr;
    m_app.onMainWindow = nullptr;
    m_dlg = nullptr;
    m_wnd = kNoWindow;
    return opened;
}

void WindowSession::PrintSettingsNotes(const CZerantDlg& dlg) const {
    // Both readings read the same file here, so a value refused by both is
    // told once.
    std::vector<std::string> notes = m_app.m_settingsNotes;
    for (const std::string& note : dlg.m_socket.m_settingsNotes) {
        if (std::find(notes.begin(), notes.end(), note) == notes.end())
            notes.push_back(note);
    }
    for (const std::string& note : notes)
        m_err << "zerant-cli: settings: " << TerminalText(note) << '\n';
    m_err.flush();
}

ExchangeOutcome WindowSession::Lookup(const std::string& mac) {
    return Exchange(false, mac, {}, {});
}

ExchangeOutcome WindowSession::Set(const std::string& mac, const std::string& ip,
                                   const std::string& ssid) {
    return Exchange(true, mac, ip, ssid);
}

bool WindowSession::TypeEntry(int id, const std::string& text, const char* what,
                              ExchangeOutcome& outcome) {
    if (m_host.Type(m_wnd, id, text))
        return true;
    const HeadlessHost::Control* entry = m_host.FindControl(m_wnd, id);
    outcome.result = ExchangeResult::InvalidInput;
    outcome.mac = m_host.GetText(m_wnd, IDC_MAC_ID);
    if (entry && entry->limit >= 0) {
        outcome.message = std::string(what) + " is longer than the " +
                          std::to_string(entry->limit) + " characters its entry takes";
    } else {
        outcome.message = std::string(what) + " cannot be typed into its entry";
    }
    m_err << "zerant-cli: " << TerminalText(outcome.message) << '\n';
    return false;
}

ExchangeOutcome WindowSession::Exchange(bool set, const std::string& mac, const std::string& ip,
                                        const std::string& ssid) {
    ExchangeOutcome outcome;
    m_boxes.clear();
    m_declined = false;
    m_reportedIp.clear();
    m_questionTime = {};

    m_host.Click(m_wnd, set ? IDC_SET_PARAMS_MODE : IDC_GET_IP_MODE);
    if (!TypeEntry(IDC_MAC_ID, mac, "the MAC address", outcome))
        return outcome;
    if (set && (!TypeEntry(IDC_IP_ADDRESS, ip, "the IP address", outcome) ||
                !TypeEntry(IDC_SSID, ssid, "the SSID", outcome)))
        return outcome;
    if (!m_dlg->IsItemEnabled(IDC_ACTION)) {
        outcome.result = ExchangeResult::Error;
        outcome.message = "the window is still busy with an earlier exchange";
        return outcome;
    }

    const auto over = [this] {
        for (const BoxRequest& box : m_boxes) {
            if (box.caption == kInputErrorCaption)
                return true;
        }
        return m_dlg->m_nState == CZerantDlg::kIdle && m_dlg->IsItemEnabled(IDC_ACTION);
    };
    m_inExchange = true;
    m_host.Click(m_wnd, IDC_ACTION);
    const auto start = Clock::now();
    bool capped = false;
    while (!over()) {
        if (m_host.RunUntil(over, 250))
            break;
        if (Clock::now() - start - m_questionTime > kExchangeCap) {
            capped = true;
            break;
        }
    }
    m_inExchange = false;
    Classify(outcome, set, capped);
    return outcome;
}

void WindowSession::Classify(ExchangeOutcome& outcome, bool set, bool capped) const {
    outcome.mac = m_host.GetText(m_wnd, IDC_MAC_ID);
    const std::string entryIp = m_host.GetText(m_wnd, IDC_IP_ADDRESS);
    bool inputError = false;
    bool noAnswer = false;
    bool refused = false;
    for (const BoxRequest& box : m_boxes) {
        outcome.message = box.text;
        if (box.caption == kInputErrorCaption) {
            inputError = true;
        } else if (IsNoAnswer(box.text)) {
            noAnswer = true;
        } else if (box.text == kSsidSet) {
            outcome.verdict = box.text;
        } else if (IsRefusal(box.text)) {
            refused = true;
            outcome.verdict = box.text;
        }
    }
    if (inputError) {
        outcome.result = ExchangeResult::InvalidInput;
    } else if (noAnswer) {
        outcome.result = ExchangeResult::NoAnswer;
        outcome.ip = m_reportedIp;  // set only when the address was read back
    } else if (m_declined) {
        outcome.result = ExchangeResult::Declined;
        outcome.ip = m_reportedIp;
    } else if (refused) {
        outcome.result = ExchangeResult::Refused;
        outcome.ip = entryIp;
    } else if (capped) {
        outcome.result = ExchangeResult::Error;
        outcome.message = "no outcome within " + std::to_string(kExchangeCap.count()) + " seconds";
    } else if (!set && entryIp.empty()) {
        outcome.result = ExchangeResult::Error;
    } else {
        outcome.result = ExchangeResult::Ok;
        outcome.ip = entryIp;
    }
}

int WindowSession::OnBox(const BoxRequest& box) {
    m_err << TerminalText(box.caption) << ": " << TerminalText(box.text) << '\n';
    m_err.flush();
    m_lastBoxText = box.text;
    if (m_inExchange)
        m_boxes.push_back(box);
    // The address is set and read back before the SSID step; the window
    // clears its entry at this time-out, the reply half still holds it.
    if (m_inExchange && box.text == kNoAnswerSetSsid)
        m_reportedIp = m_dlg->m_packet.FormatReplyIp();
    if (box.buttons != BoxButtons::YesNo)
        return IDOK;
    const int answer = Answer(box);
    if (m_inExchange && answer != IDYES) {
        m_declined = true;
        // The reply half holds the readback that raised the question.
        m_reportedIp = m_dlg->m_packet.FormatReplyIp();
    }
    return answer;
}

int WindowSession::Answer(const BoxRequest& question) {
    switch (m_options.answer) {
        case CliAnswer::Yes:
            return IDYES;
        case CliAnswer::No:
            return IDNO;
        case CliAnswer::Ask:
            break;
    }
    if (!StdinIsTerminal()) {
        m_err << "zerant-cli: answered No, as standard input is no terminal (--yes continues)\n";
        return IDNO;
    }
    const auto start = Clock::now();
    const bool yes = AskOnTerminal(question.text);
    m_questionTime += Clock::now() - start;
    return yes ? IDYES : IDNO;
}
