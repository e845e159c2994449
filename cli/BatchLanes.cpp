#include "BatchLanes.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "BatchReport.h"
#include "CliOptions.h"
#include "Interrupt.h"
#include "OutputChannel.h"
#include "RequestPacer.h"
#include "SessionPlatform.h"

namespace {

constexpr auto kProgressPeriod = std::chrono::milliseconds(100);

// How many rows past the ones running may be read ahead to find one whose
// device is free; a file that names one device more often than this waits
// for it in turn.
constexpr std::size_t kReadAhead = 256;

// What two rows must not hold at once: the device (its MAC in capitals)
// and the address it is given (its four numbers, leading zeros dropped).
std::vector<std::string> RowKeys(const BatchRow& row) {
    if (!row.problem.empty())
        return {};
    std::string mac = row.normalisedMac;
    for (char& c : mac) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    std::string ip;
    unsigned group = 0;
    bool inGroup = false;
    for (const char c : row.ip + '.') {
        if (c == '.') {
            if (inGroup) {
                if (!ip.empty())
                    ip += '.';
                ip += std::to_string(group);
            }
            group = 0;
            inGroup = false;
        } else {
            group = group * 10 + static_cast<unsigned>(c - '0');
            inGroup = true;
        }
    }
    return {"mac " + mac, "ip " + ip};
}

std::string ExceptionText(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

}  // namespace

BatchLanes::BatchLanes(const CliOptions& options, BatchFile& file, BatchReport& report,
                       RequestPacer& pacer, OutputChannel& err)
    : m_options(options),
      m_file(file),
      m_report(report),
      m_pacer(pacer),
      m_err(err),
      m_progress(StderrIsTerminal()),
      m_escapes(StderrTakesEscapes()) {}

bool BatchLanes::Stopped() const {
    return InterruptSignal() != 0;
}

void BatchLanes::Run() {
    const std::size_t rows = std::max<std::size_t>(1, m_file.RowCount());
    const unsigned lanes = static_cast<unsigned>(std::min<std::size_t>(m_options.jobs, rows));
    std::vector<std::thread> threads;
    // Whatever leaves this function, no lane is left to std::terminate: the
    // lanes are told to stop, questions go unanswered, and all are joined.
    struct Joiner {
        BatchLanes& lanes;
        std::vector<std::thread>& threads;
        ~Joiner() {
            {
                const std::lock_guard lock(lanes.m_mutex);
                lanes.m_stopTaking = true;
                lanes.m_abandoned = true;
                lanes.m_startDone = true;
            }
            lanes.m_changed.notify_all();
            for (std::thread& thread : threads) {
                if (thread.joinable())
                    thread.join();
            }
        }
    } joiner{*this, threads};
    // The signals reach this thread, whose question on the terminal they end.
    std::string startError;
    StartThreadsWithoutStopSignals([&] {
        try {
            threads.reserve(lanes);
            for (unsigned i = 0; i < lanes; ++i)
                threads.emplace_back([this, i] { Lane(i); });
        } catch (...) {
            startError = ExceptionText(std::current_exception());
        }
    });
    std::unique_lock lock(m_mutex);
    m_lanesStarted = static_cast<unsigned>(threads.size());
    m_lanesRunning += m_lanesStarted;
    m_startDone = true;
    m_startError = startError;
    m_changed.notify_all();
    for (;;) {
        SayStart(lock);
        ReportReady(lock);
        if (!m_questions.empty()) {
            Question* question = m_questions.front();
            m_questions.pop_front();
            m_asking = true;
            lock.unlock();
            ClearProgress();
            const TerminalAnswer answer = AskOnTerminal(question->text, question->why);
            lock.lock();
            m_asking = false;
            question->answer = answer;
            question->done = true;
            m_changed.notify_all();
            continue;
        }
        if (m_lanesRunning == 0)
            break;
        lock.unlock();
        DrawProgress();
        lock.lock();
        m_changed.wait_for(lock, kProgressPeriod);
    }
    SayStart(lock);
    ReportReady(lock);
    lock.unlock();
    ClearProgress();
    for (std::thread& thread : threads)
        thread.join();
    ReportHeldRows();
}

void BatchLanes::SayStart(std::unique_lock<std::mutex>& lock) {
    if (m_startSaid || m_lanesTold < m_lanesStarted)
        return;
    m_startSaid = true;
    const std::string text = std::move(m_startText);
    const unsigned started = m_lanesStarted;
    const unsigned working = m_lanesWorking;
    const std::string problem = m_laneProblem;
    const std::string error = m_startError;
    lock.unlock();
    ClearProgress();
    m_err << text;
    const unsigned wanted = static_cast<unsigned>(
        std::min<std::size_t>(m_options.jobs, std::max<std::size_t>(1, m_file.RowCount())));
    if (started == 0) {
        m_err << "zerant-cli: no lane could be started: " << TerminalText(error) << '\n';
    } else if (started < wanted) {
        m_err << "zerant-cli: " << started << " of " << wanted
              << " lanes could be started: " << TerminalText(error) << '\n';
    }
    if (working != 0 && working < started) {
        m_err << "zerant-cli: " << working << " of " << started
              << " lanes work, the others could make no socket: " << TerminalText(problem) << '\n';
    }
    m_err.flush();
    lock.lock();
}

bool BatchLanes::Started(unsigned index, const std::string& problem, std::string startText) {
    std::unique_lock lock(m_mutex);
    ++m_lanesTold;
    if (problem.empty()) {
        ++m_lanesWorking;
    } else if (m_laneProblem.empty()) {
        m_laneProblem = problem;
    }
    // What the start-up printed (the --debug notes, a start-up box) is the
    // same in every lane: the first lane's is shown, once.
    if (index == 0)
        m_startText = std::move(startText);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_startDone && m_lanesTold >= m_lanesStarted; });
    // When no lane works, the first takes every row, as one lane would, and
    // each row says why it failed.
    return problem.empty() || (m_lanesWorking == 0 && index == 0);
}

void BatchLanes::WriteEntry(const Entry& entry) {
    ClearProgress();
    m_err << entry.text;
    if (entry.row.problem.empty()) {
        m_report.Done(entry.row, entry.outcome);
    } else {
        m_report.Skipped(entry.row);
    }
}

void BatchLanes::ReportReady(std::unique_lock<std::mutex>& lock) {
    if (!m_startSaid)
        return;
    for (auto next = m_entries.find(m_reported); next != m_entries.end() && next->second.ready;
         next = m_entries.find(m_reported)) {
        Entry entry = std::move(next->second);
        m_entries.erase(next);
        ++m_reported;
        lock.unlock();
        WriteEntry(entry);
        const bool writable = m_report.Writable();
        lock.lock();
        // A result that could not be written: the rows in flight end, no
        // further row is started.
        if (!writable)
            m_stopTaking = true;
    }
    m_changed.notify_all();
}

void BatchLanes::ReportHeldRows() {
    // After a signal, rows that waited for their device were never started;
    // those before the last row that ran are reported as interrupted before
    // sending anything, so that every result that came is reported. Rows
    // behind it count as not run.
    const int signal = InterruptSignal();
    if (signal == 0 || !m_report.Writable())
        return;
    std::size_t last = m_reported;
    for (const auto& [seq, entry] : m_entries) {
        if (entry.ready)
            last = seq + 1;
    }
    for (; m_reported < last; ++m_reported) {
        const auto it = m_entries.find(m_reported);
        if (it == m_entries.end())
            continue;
        Entry& entry = it->second;
        if (!entry.ready) {
            entry.outcome.result = ExchangeResult::Interrupted;
            entry.outcome.signal = signal;
            entry.outcome.mac = entry.row.normalisedMac;
            entry.outcome.message = std::string("interrupted by ") + InterruptSignalName(signal) +
                                    " before any request was sent";
        }
        WriteEntry(entry);
    }
}

bool BatchLanes::ReadAhead() {
    if (m_fileDone || m_waiting.size() >= kReadAhead)
        return false;
    Entry entry;
    if (!m_file.NextRow(entry.row)) {
        m_fileDone = true;
        return false;
    }
    entry.keys = RowKeys(entry.row);
    const std::size_t seq = m_read++;
    m_entries.emplace(seq, std::move(entry));
    m_waiting.push_back(seq);
    return true;
}

bool BatchLanes::Runnable(std::size_t seq, const std::vector<std::string>& heldBefore) const {
    for (const std::string& key : m_entries.at(seq).keys) {
        if (m_busy.count(key) != 0 ||
            std::find(heldBefore.begin(), heldBefore.end(), key) != heldBefore.end())
            return false;
    }
    return true;
}

bool BatchLanes::Take(std::size_t& seq, BatchRow& row) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Results that can be written are written first, so that a result
        // that could not be written starts no further row, as with one lane;
        // not while a question waits at the terminal, which the other rows
        // do not wait for.
        if (const auto next = m_entries.find(m_reported); !m_stopTaking && !Stopped() &&
                                                          !m_asking && next != m_entries.end() &&
                                                          next->second.ready) {
            m_changed.wait_for(lock, RequestPacer::kStopCheck);
            continue;
        }
        if (m_stopTaking || Stopped())
            return false;
        // The first waiting row whose device and address no running row
        // holds, and no earlier waiting row is still to use.
        std::vector<std::string> heldBefore;
        for (auto it = m_waiting.begin();; ++it) {
            if (it == m_waiting.end()) {
                if (!ReadAhead())
                    break;
                it = std::prev(m_waiting.end());
            }
            if (Runnable(*it, heldBefore)) {
                seq = *it;
                m_waiting.erase(it);
                Entry& entry = m_entries.at(seq);
                entry.started = true;
                m_busy.insert(entry.keys.begin(), entry.keys.end());
                row = entry.row;
                return true;
            }
            const std::vector<std::string>& keys = m_entries.at(*it).keys;
            heldBefore.insert(heldBefore.end(), keys.begin(), keys.end());
        }
        if (m_waiting.empty())
            return false;
        // Every waiting row waits for a running one: until a row ends, or a
        // signal comes (which no notification tells of).
        m_changed.wait_for(lock, RequestPacer::kStopCheck);
    }
}

void BatchLanes::Post(std::size_t seq, const ExchangeOutcome& outcome, std::string text) {
    const std::lock_guard lock(m_mutex);
    Entry& entry = m_entries.at(seq);
    for (const std::string& key : entry.keys)
        m_busy.erase(m_busy.find(key));
    entry.outcome = outcome;
    entry.text = std::move(text);
    entry.ready = true;
    ++m_done;
    if (!entry.row.problem.empty()) {
        ++m_skipped;
    } else {
        switch (outcome.result) {
            case ExchangeResult::Ok:
            case ExchangeResult::Refused:
            case ExchangeResult::Declined:
                ++m_answered;
                break;
            case ExchangeResult::NoAnswer:
                ++m_silent;
                break;
            case ExchangeResult::Interrupted:
                ++m_interrupted;
                break;
            default:
                ++m_failed;
                break;
        }
    }
    m_changed.notify_all();
}

TerminalAnswer BatchLanes::Ask(std::string text, std::string& why) {
    Question question{std::move(text), {}, TerminalAnswer::NotAsked, false};
    std::unique_lock lock(m_mutex);
    if (m_abandoned)
        return TerminalAnswer::NotAsked;
    m_questions.push_back(&question);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return question.done || m_abandoned; });
    if (!question.done) {
        m_questions.erase(std::remove(m_questions.begin(), m_questions.end(), &question),
                          m_questions.end());
        return TerminalAnswer::NotAsked;
    }
    why = question.why;
    return question.answer;
}

void BatchLanes::Lane(unsigned index) {
    bool told = false;
    std::size_t seq = 0;
    bool holding = false;  // a row taken and not yet posted
    try {
        OutputChannel boxes;
        WindowSession session(m_options, boxes);
        std::size_t line = 0;
        const auto stopped = [this] { return Stopped(); };
        session.beforeAction = [this, stopped] { return m_pacer.Wait(2, stopped); };
        session.beforeSsid = [this, stopped] { return m_pacer.Wait(1, stopped); };
        session.askOnTerminal = [&](const std::string& question, std::string& why) {
            return Ask("line " + std::to_string(line) + ": " + question, why);
        };
        const auto takeText = [&] { return boxes.Take(); };
        BatchRow row;
        const bool opened = session.Run([&] {
            const std::string problem = session.PrepareEndpoint();
            told = true;
            if (!Started(index, problem, takeText()))
                return;
            while (Take(seq, row)) {
                holding = true;
                ExchangeOutcome outcome;
                if (row.problem.empty()) {
                    line = row.line;
                    outcome = session.Set(row.mac, row.ip, row.ssid);
                }
                holding = false;
                Post(seq, outcome, takeText());
                if (outcome.result == ExchangeResult::Interrupted)
                    break;
            }
        });
        if (!opened) {
            // The start-up failed (its box is in the text): no row is sent.
            told = true;
            if (Started(index, session.LastBoxText(), takeText())) {
                while (Take(seq, row)) {
                    ExchangeOutcome failed;
                    failed.result = ExchangeResult::Error;
                    failed.mac = row.mac;
                    failed.message = session.LastBoxText();
                    Post(seq, failed, takeText());
                }
            }
        }
    } catch (...) {
        // Out of memory, or a thread resource: the lane ends, and says why
        // for the row it held.
        const std::string why = ExceptionText(std::current_exception());
        if (!told)
            Started(index, why, {});
        if (holding) {
            ExchangeOutcome failed;
            failed.result = ExchangeResult::Error;
            failed.message = "the lane running this row failed: " + why;
            Post(seq, failed, {});
        }
    }
    const std::lock_guard lock(m_mutex);
    --m_lanesRunning;
    m_changed.notify_all();
}

void BatchLanes::DrawProgress() {
    if (!m_progress)
        return;
    std::string text;
    {
        const std::lock_guard lock(m_mutex);
        text = "rows done " + std::to_string(m_done) + "/" + std::to_string(m_file.RowCount()) +
               ": " + std::to_string(m_answered) + " answered, " + std::to_string(m_silent) +
               " silent, " + std::to_string(m_failed) + " failed";
        if (m_skipped != 0)
            text += ", " + std::to_string(m_skipped) + " skipped";
        if (m_interrupted != 0)
            text += ", " + std::to_string(m_interrupted) + " interrupted";
    }
    if (m_progressShown && text == m_lastProgress)
        return;
    if (m_escapes) {
        m_err << "\r\x1b[K" << text;
    } else {
        // A terminal that takes no escape codes: the line is written over
        // with spaces where the last one was longer.
        const std::size_t pad = m_progressShown && m_lastProgress.size() > text.size()
                                    ? m_lastProgress.size() - text.size()
                                    : 0;
        m_err << '\r' << text << std::string(pad, ' ');
    }
    m_err.flush();
    m_progressShown = true;
    m_lastProgress = text;
}

void BatchLanes::ClearProgress() {
    if (!m_progressShown)
        return;
    if (m_escapes) {
        m_err << "\r\x1b[K";
    } else {
        m_err << '\r' << std::string(m_lastProgress.size(), ' ') << '\r';
    }
    m_err.flush();
    m_progressShown = false;
}
