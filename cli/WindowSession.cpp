#include "WindowSession.h"

#include <algorithm>
#include <cstring>

#include "BatchFile.h"
#include "CliText.h"
#include "Interrupt.h"
#include "JsonWriter.h"
#include "OutputChannel.h"
#include "SessionPlatform.h"
#include "TerminalQuestion.h"
#include "TerminalText.h"
#include "exchange/ExchangeMessages.h"
#include "system/AsyncSocket.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace {

using namespace ExchangeMessages;

// The window's settings key and title are "Zerant" whatever this program
// is called; no help file is opened from the command line, so no directory
// is needed (and /proc/self/exe is not read).
constexpr const char* kApplicationPath = "Zerant";

// How long one wait for the window's events lasts at most, so that a signal
// or the tick cap is seen between them.
constexpr int kWaitSliceMs = 250;

bool IsNoAnswer(const std::string& text) {
    return text == kNoAnswer || text == kNoAnswerSetIp || text == kNoAnswerSetSsid;
}

bool IsRefusal(const std::string& text) {
    return text == kSsidInvalidConfiguration || text == kSsidAlreadyConfigured ||
           text == kInvalidResponse;
}

// What failed, as the command line reports it: which request, where to, and
// the system's message.
std::string SendFailureText(const EndpointReport::SendFailure& failure, bool set) {
    const char* request = N_("cannot send the lookup request to %s:%d: %s");
    if (!failure.multicast) {
        request = N_("cannot send the SET SSID request to %s:%d: %s");
    } else if (set && failure.request == 1) {
        request = N_("cannot send the SET IP request to %s:%d: %s");
    }
    std::string why = SocketErrorText(failure.error);
    if (std::strcmp(failure.call, "socket") == 0) {
        why = CliText::Compose(N_("no socket could be made: %s"), {why});
    } else if (std::strcmp(failure.call, "setsockopt") == 0) {
        why = CliText::Compose(N_("a socket option could not be set: %s"), {why});
    } else if (std::strcmp(failure.call, "interface") == 0) {
        why = CliText::Compose(N_("no interface can carry it: %s"), {why});
    }
    return CliText::Compose(request, {failure.host, std::to_string(failure.port), why});
}

// A refused argument shown back: quoted with invisible characters spelled
// out, cut as every echoed argument is.
std::string EchoedArgument(const std::string& text) {
    const std::size_t cut = ArgumentCut(text);
    if (cut == text.size())
        return JsonWriter::Quote(text);
    return CliText::Compose(N_("%s... (%d bytes)"),
                            {JsonWriter::Quote(text.substr(0, cut)), std::to_string(text.size())});
}

}  // namespace

WindowSession::WindowSession(const CliOptions& options, OutputChannel& err)
    : m_options(options),
      m_err(err),
      m_store(UserSettingsStore()),
      m_app(m_host, *m_store, kApplicationPath) {
    m_host.realTime = true;
    m_host.onBox = [this](const BoxRequest& box) { return OnBox(box); };
    m_host.beforeReadable = [this] {
        if (!beforeSsid || !m_inExchange || !m_ssidFollows || !m_dlg ||
            !m_dlg->ExchangeState().AwaitsReadback())
            return true;
        if (m_ssidHeld || !beforeSsid()) {
            // Told to stop: the readback stays unread, so no SET SSID leaves.
            m_ssidHeld = true;
            return false;
        }
        return true;
    };
}

WindowSession::~WindowSession() {
    m_host.onBox = nullptr;
    m_host.onModal = nullptr;
    m_host.beforeReadable = nullptr;
}

bool WindowSession::Run(const std::function<void()>& work) {
    bool opened = false;
    m_app.onMainWindow = [this](CZerantDlg& dlg) {
        m_dlg = &dlg;
        dlg.m_socket.SetObserver(&m_report);
        if (m_options.port)
            dlg.m_socket.UsePort(*m_options.port);
        if (m_options.debug) {
            dlg.m_socket.ShowDiagnostics(true);
            PrintSettingsNotes(dlg);
        }
        // The command line wins over the Interface setting.
        if (!m_options.interfaceName.empty())
            dlg.m_socket.UseInterface(m_options.interfaceName);
        if (m_options.allInterfaces)
            dlg.m_socket.UseEveryInterface();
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
        m_err << "zerant-cli: "
              << TerminalText(CliText::Compose(N_("settings: %s"), {CliText::Shown(note)})) << '\n';
    m_err.flush();
}

ExchangeOutcome WindowSession::Lookup(const std::string& mac) {
    return Exchange(false, mac, {}, {});
}

ExchangeOutcome WindowSession::Set(const std::string& mac, const std::string& ip,
                                   const std::string& ssid) {
    // Where the arrival interface cannot be noted (Windows), the whole set
    // exchange goes by every interface, and SET SSID by the routes.
    if (!m_options.allInterfaces || !AsyncSocket::InterfaceNotesAvailable())
        return Exchange(true, mac, ip, ssid);
    ExchangeOutcome found = Exchange(false, mac, {}, {});
    if (found.result != ExchangeResult::Ok)
        return found;
    const std::string where = ReplyInterface();
    if (where.empty()) {
        found.result = ExchangeResult::Error;
        found.message = N_("the interface that the device answered by cannot be told");
        return found;
    }
    CDeviceSocket& endpoint = m_dlg->m_socket;
    endpoint.UseInterface(where);
    ExchangeOutcome outcome = Exchange(true, mac, ip, ssid);
    // The next device may be on another link.
    endpoint.UseEveryInterface();
    return outcome;
}

bool WindowSession::TypeEntry(int id, const std::string& text, const char* what,
                              ExchangeOutcome& outcome) {
    if (m_host.Type(m_wnd, id, text))
        return true;
    const HeadlessHost::Control* entry = m_host.FindControl(m_wnd, id);
    outcome.result = ExchangeResult::InvalidInput;
    outcome.mac = m_host.GetText(m_wnd, IDC_MAC_ID);
    if (entry && entry->limit >= 0) {
        outcome.message =
            CliText::Compose(N_("%s %s is longer than the %d characters its entry takes"),
                             {what, EchoedArgument(text), std::to_string(entry->limit)});
    } else {
        outcome.message = CliText::Compose(N_("%s %s cannot be typed into its entry"),
                                           {what, EchoedArgument(text)});
    }
    m_err << "zerant-cli: " << TerminalText(CliText::Shown(outcome.message)) << '\n';
    return false;
}

ExchangeOutcome WindowSession::CheckSet(const std::string& mac, const std::string& ip,
                                        const std::string& ssid) {
    return Exchange(true, mac, ip, ssid, true);
}

ExchangeOutcome WindowSession::Exchange(bool set, const std::string& mac, const std::string& ip,
                                        const std::string& ssid, bool checkOnly) {
    ExchangeOutcome outcome;
    m_boxes.clear();
    m_declined = false;
    m_reportedIp.clear();
    m_questionSignal = 0;
    if (const int signal = InterruptSignal(); signal != 0) {
        outcome.mac = mac;
        outcome.result = ExchangeResult::Interrupted;
        outcome.signal = signal;
        outcome.message = CliText::Compose(N_("interrupted by %s before any request was sent"),
                                           {InterruptSignalName(signal)});
        return outcome;
    }

    m_host.Click(m_wnd, set ? IDC_SET_PARAMS_MODE : IDC_GET_IP_MODE);
    if (!TypeEntry(IDC_MAC_ID, mac, N_("the MAC address"), outcome))
        return outcome;
    if (set) {
        if (const std::string problem = SsidCharacterProblem(ssid); !problem.empty()) {
            outcome.result = ExchangeResult::InvalidInput;
            outcome.mac = mac;
            outcome.message = problem;
            m_err << "zerant-cli: " << TerminalText(CliText::Shown(problem)) << '\n';
            return outcome;
        }
        if (!TypeEntry(IDC_IP_ADDRESS, ip, N_("the IP address"), outcome) ||
            !TypeEntry(IDC_SSID, ssid, N_("the SSID"), outcome))
            return outcome;
    }
    if (!m_dlg->IsItemEnabled(IDC_ACTION)) {
        outcome.result = ExchangeResult::Error;
        outcome.message = N_("the window is still busy with an earlier exchange");
        return outcome;
    }
    if (checkOnly) {
        // The action button's own checks and boxes, without its requests;
        // then only the lookup goes out.
        m_inExchange = true;
        m_dlg->ExchangeData(true);
        const bool usable = m_dlg->CheckEntries();
        m_inExchange = false;
        if (!usable) {
            Classify(outcome, set, false);
            return outcome;
        }
        outcome = Exchange(false, mac, {}, {});
        if (outcome.result == ExchangeResult::Ok) {
            outcome.result = ExchangeResult::Checked;
            outcome.message = N_("not sent");
        }
        return outcome;
    }

    const auto over = [this] {
        for (const BoxRequest& box : m_boxes) {
            if (box.caption == kInputErrorCaption)
                return true;
        }
        return m_dlg->ExchangeState().Idle() && m_dlg->IsItemEnabled(IDC_ACTION);
    };
    const auto stop = [&] { return over() || InterruptSignal() != 0 || StepCannotBeAnswered(); };
    m_report.ClearSendFailure();
    m_ssidFollows = set && !ssid.empty();
    m_ssidHeld = false;
    if (beforeAction && !beforeAction()) {
        outcome.mac = m_host.GetText(m_wnd, IDC_MAC_ID);
        outcome.result = ExchangeResult::Interrupted;
        outcome.signal = InterruptSignal();
        outcome.message = CliText::Compose(N_("interrupted by %s before any request was sent"),
                                           {InterruptSignalName(outcome.signal)});
        return outcome;
    }
    m_inExchange = true;
    const std::uint64_t firstTick = m_host.ticksDelivered;
    m_host.Click(m_wnd, IDC_ACTION);
    bool capped = false;
    while (!stop()) {
        if (m_host.ticksDelivered - firstTick > exchangeTickCap) {
            capped = true;
            break;
        }
        m_host.RunUntil(stop, kWaitSliceMs);
    }
    m_inExchange = false;
    const int signal = m_questionSignal != 0 ? m_questionSignal : InterruptSignal();
    if (signal != 0 && (m_questionSignal != 0 || !over())) {
        Interrupted(outcome, set, signal);
    } else {
        Classify(outcome, set, capped);
    }
    const CDeviceSocket& endpoint = m_dlg->m_socket;
    m_record.chosenBy.clear();
    if (!endpoint.m_strInterface.empty())
        m_record.chosenBy =
            m_options.interfaceName.empty() ? N_("the Interface setting") : "--interface";
    m_record.allInterfaces = endpoint.m_bAllInterfaces;
    m_record.sentBy = m_report.SentBy();
    m_record.senders = m_report.Senders();
    m_record.datagrams = m_report.Datagrams();
    m_record.port = endpoint.m_nPort;
    // Only an explanation shows the socket's own port: one asked for, or the
    // one a lookup that had no answer may give. A lookup that was answered
    // spares the system call.
    m_record.localPort =
        m_options.explain || outcome.result == ExchangeResult::NoAnswer ? endpoint.LocalPort() : 0;
    if (m_options.debug) {
        for (const std::string& by : m_report.SentBy()) {
            if (!by.empty())
                m_err << "zerant-cli: "
                      << TerminalText(
                             CliText::Shown(CliText::Compose(N_("the request left by %s"), {by})))
                      << '\n';
        }
    }
    EndExchange();
    return outcome;
}

bool WindowSession::StepCannotBeAnswered() const {
    // On a socket of its own, a request that did not go out has no reply to
    // wait for: a lookup whose one request failed, a SET IP step whose two
    // multicasts both failed, a SET SSID step whose unicast failed.
    const EndpointReport::SendFailure& sends = m_report.LastSendFailure();
    const CZerantDlg::ExchangeView exchange = m_dlg->ExchangeState();
    if (!sends.lastFailed || !exchange.waiting)
        return false;
    if (exchange.InSsidStep())
        return true;
    return sends.failures == sends.sends;
}

std::string WindowSession::RequestsThatLeft(bool set) const {
    // The exchange's requests in the order the window sends them; the
    // endpoint counts each send since the exchange began and notes the
    // first that failed.
    static const char* const kSetRequests[] = {"SET IP", N_("lookup"), "SET SSID"};
    static const char* const kLookupRequests[] = {N_("lookup")};
    const char* const* names = set ? kSetRequests : kLookupRequests;
    const int known = set ? 3 : 1;
    const EndpointReport::SendFailure& sends = m_report.LastSendFailure();
    std::vector<std::string> left;
    for (int i = 1; i <= std::min(sends.sends, known); ++i) {
        // Before the first failure every send went out; after it, only
        // when that failure was the only one.
        const bool wentOut =
            sends.failures == 0 || i < sends.request || (sends.failures == 1 && i != sends.request);
        if (wentOut)
            left.emplace_back(names[i - 1]);
    }
    switch (left.size()) {
        case 0:
            return N_("no request had left");
        case 1:
            return CliText::Compose(N_("the %s request had been sent"), left);
        case 2:
            return CliText::Compose(N_("the %s and %s requests had been sent"), left);
        default:
            return CliText::Compose(N_("the %s, %s and %s requests had been sent"), left);
    }
}

void WindowSession::Interrupted(ExchangeOutcome& outcome, bool set, int signal) const {
    outcome.result = ExchangeResult::Interrupted;
    outcome.signal = signal;
    outcome.mac = m_host.GetText(m_wnd, IDC_MAC_ID);
    std::string after = N_("no reply had come");
    if (set && m_dlg->ExchangeState().InSsidStep()) {
        outcome.ip = m_dlg->m_strIpAddress;  // the readback, where the SSID went
        after = CliText::Compose(N_("the device had read back %s, its SSID verdict had not come"),
                                 {outcome.ip});
    } else if (set && m_questionSignal != 0) {
        outcome.ip = m_reportedIp;
        after = CliText::Compose(N_("the device had read back %s, the question was not answered"),
                                 {outcome.ip});
    } else if (m_ssidHeld) {
        after = N_("its readback had come and was not read");
    }
    outcome.message = CliText::Compose(N_("interrupted by %s: %s, %s"),
                                       {InterruptSignalName(signal), RequestsThatLeft(set), after});
}

std::string WindowSession::PrepareEndpoint() {
    CDeviceSocket& endpoint = m_dlg->m_socket;
    if (endpoint.CreateClient() == 0)
        return {};
    return SocketErrorText(AsyncSocket::GetLastError());
}

void WindowSession::EndExchange() {
    m_dlg->m_socket.CloseClient();
    // Stopped before the window's own end (a request that could not be sent,
    // a signal, the tick cap): nothing is awaited any more.
    m_dlg->AbandonExchange();
}

std::string WindowSession::ReplyInterface() const {
    const unsigned index = m_dlg ? m_dlg->m_socket.LastArrivalInterface() : 0;
    for (const NetworkInterface& each : ListNetworkInterfaces()) {
        if (index != 0 && each.index == index)
            return each.name;
    }
    return {};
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
    const EndpointReport::SendFailure& failure = m_report.LastSendFailure();
    const bool unsent = failure.error != 0 && (noAnswer || StepCannotBeAnswered());
    if (inputError) {
        outcome.result = ExchangeResult::InvalidInput;
    } else if (unsent) {
        outcome.result = ExchangeResult::SendFailed;
        outcome.message = SendFailureText(failure, set);
        if (!failure.multicast)
            outcome.ip = m_dlg->m_strIpAddress;  // read back before the SSID step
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
        outcome.message = CliText::Compose(N_("no outcome within %d ticks of the window's timer"),
                                           {std::to_string(exchangeTickCap)});
    } else if (!set && entryIp.empty()) {
        outcome.result = ExchangeResult::Error;
    } else {
        outcome.result = ExchangeResult::Ok;
        outcome.ip = entryIp;
    }
}

int WindowSession::OnBox(const BoxRequest& box) {
    std::string line =
        TerminalText(CliText::Shown(box.caption)) + ": " + TerminalText(CliText::Shown(box.text));
    // The endpoint's box about settings that do not open, shown while the
    // window is built, gives the system's text alone: here it names where.
    if (!m_dlg && box.owner == kNoWindow && box.caption == "Error")
        line += CliText::Shown(
            CliText::Compose(N_(" (settings: %s)"), {TerminalText(UserSettingsLocation())}));
    line += '\n';
    if (verdictPrintedByCaller && m_inExchange && (box.text == kSsidSet || IsRefusal(box.text))) {
        m_heldVerdictLine += line;
    } else {
        m_err << line;
        m_err.flush();
    }
    m_lastBoxText = box.text;
    if (m_inExchange)
        m_boxes.push_back(box);
    // The SSID went to the address the readback reported, which the IP entry
    // holds until this time-out empties it after the box.
    if (m_inExchange && box.text == kNoAnswerSetSsid)
        m_reportedIp = m_dlg->m_strIpAddress;
    if (box.buttons != BoxButtons::YesNo)
        return IDOK;
    // The reply half holds the readback that raised the question.
    const std::string reported = m_dlg->m_packet.FormatReplyIp();
    const int answer = Answer(box);
    if (m_inExchange && answer != IDYES) {
        m_declined = true;
        m_reportedIp = reported;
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
    std::string why = N_("standard input is no terminal");
    TerminalAnswer answer = TerminalAnswer::NotAsked;
    if (StdinIsTerminal())
        answer =
            askOnTerminal ? askOnTerminal(question.text, why) : AskOnTerminal(question.text, why);
    switch (answer) {
        case TerminalAnswer::Yes:
            return IDYES;
        case TerminalAnswer::No:
            return IDNO;
        case TerminalAnswer::Interrupted:
            m_questionSignal = InterruptSignal();
            return IDNO;
        case TerminalAnswer::NotAsked:
            break;
    }
    m_err << "zerant-cli: "
          << TerminalText(CliText::Shown(
                 CliText::Compose(N_("answered No, as %s (--yes continues)"), {why})))
          << '\n';
    m_err.flush();
    return IDNO;
}
