#include "BatchLanes.h"

#include <thread>
#include <vector>

#include "BatchReport.h"
#include "CliOptions.h"
#include "Interrupt.h"
#include "OutputChannel.h"
#include "RequestPacer.h"
#include "SessionPlatform.h"

namespace {

constexpr auto kProgressPeriod = std::chrono::milliseconds(100);

}  // namespace

BatchLanes::BatchLanes(const CliOptions& options, BatchFile& file, BatchReport& report,
                       RequestPacer& pacer, OutputChannel& err)
    : m_options(options),
      m_file(file),
      m_report(report),
      m_pacer(pacer),
      m_err(err),
      m_progress(StderrIsTerminal()) {}

void BatchLanes::Run() {
    const std::size_t rows = std::max<std::size_t>(1, m_file.RowCount());
    const unsigned lanes = static_cast<unsigned>(std::min<std::size_t>(m_options.jobs, rows));
    std::vector<std::thread> threads;
    // The signals reach this thread, whose question on the terminal they end.
    m_lanesRunning = lanes;
    StartThreadsWithoutStopSignals([&] {
        for (unsigned i = 0; i < lanes; ++i)
            threads.emplace_back([this, i] { Lane(i); });
    });
    std::unique_lock lock(m_mutex);
    for (;;) {
        ReportReady(lock);
        if (!m_questions.empty()) {
            Question* question = m_questions.front();
            m_questions.pop_front();
            lock.unlock();
            ClearProgress();
            const TerminalAnswer answer = AskOnTerminal(question->text, question->why);
            lock.lock();
            question->answer = answer;
            question->done = true;
            m_changed.notify_all();
            continue;
        }
        if (m_lanesRunning == 0 && m_entries.empty())
            break;
        lock.unlock();
        DrawProgress();
        lock.lock();
        m_changed.wait_for(lock, kProgressPeriod);
    }
    lock.unlock();
    ClearProgress();
    for (std::thread& thread : threads)
        thread.join();
}

void BatchLanes::ReportReady(std::unique_lock<std::mutex>& lock) {
    for (auto next = m_entries.find(m_reported); next != m_entries.end() && next->second.ready;
         next = m_entries.find(m_reported)) {
        Entry entry = std::move(next->second);
        m_entries.erase(next);
        ++m_reported;
        lock.unlock();
        ClearProgress();
        m_err << entry.text;
        if (entry.row.problem.empty()) {
            m_report.Done(entry.row, entry.outcome);
        } else {
            m_report.Skipped(entry.row);
        }
        const bool writable = m_report.Writable();
        lock.lock();
        // A result that could not be written: the rows in flight end, no
        // further row is started.
        if (!writable)
            m_stopTaking = true;
    }
}

bool BatchLanes::Take(std::size_t& seq, BatchRow& row) {
    const std::lock_guard lock(m_mutex);
    if (m_stopTaking || InterruptSignal() != 0 || !m_file.NextRow(row))
        return false;
    seq = m_taken++;
    m_entries[seq].row = row;
    return true;
}

void BatchLanes::Post(std::size_t seq, const ExchangeOutcome& outcome, std::string text) {
    const std::lock_guard lock(m_mutex);
    Entry& entry = m_entries[seq];
    entry.outcome = outcome;
    entry.text = std::move(text);
    entry.ready = true;
    ++m_done;
    if (!entry.row.problem.empty()) {
        ++m_failed;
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
    m_questions.push_back(&question);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return question.done; });
    why = question.why;
    return question.answer;
}

void BatchLanes::Lane(unsigned index) {
    OutputChannel boxes;
    WindowSession session(m_options, boxes);
    std::size_t line = 0;
    session.beforeAction = [this] { m_pacer.Wait(2); };
    session.beforeSsid = [this] { m_pacer.Wait(1); };
    session.askOnTerminal = [&](const std::string& question, std::string& why) {
        return Ask("line " + std::to_string(line) + ": " + question, why);
    };
    // What the start-up printed (the --debug notes) is the same in every
    // lane: the first lane's is shown, with its first row.
    const auto startText = [&] {
        std::string text = boxes.Take();
        return index == 0 ? text : std::string();
    };
    std::size_t seq = 0;
    BatchRow row;
    const bool opened = session.Run([&] {
        std::string text = startText();
        while (Take(seq, row)) {
            ExchangeOutcome outcome;
            if (row.problem.empty()) {
                line = row.line;
                outcome = session.Set(row.mac, row.ip, row.ssid);
            }
            text += boxes.Take();
            Post(seq, outcome, std::move(text));
            text.clear();
            if (outcome.result == ExchangeResult::Interrupted)
                break;
        }
    });
    if (!opened) {
        // The start-up failed (its box is in the text): no row is sent.
        std::string text = startText();
        while (Take(seq, row)) {
            ExchangeOutcome failed;
            failed.result = ExchangeResult::Error;
            failed.mac = row.mac;
            failed.message = session.LastBoxText();
            Post(seq, failed, std::move(text));
            text.clear();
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
    }
    if (m_progressShown && text == m_lastProgress)
        return;
    m_err << "\r\x1b[K" << text;
    m_err.flush();
    m_progressShown = true;
    m_lastProgress = text;
}

void BatchLanes::ClearProgress() {
    if (!m_progressShown)
        return;
    m_err << "\r\x1b[K";
    m_err.flush();
    m_progressShown = false;
}
