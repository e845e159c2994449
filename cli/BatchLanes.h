#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include "OutputChannel.h"
#include <map>
#include <mutex>
#include <string>

#include "BatchFile.h"
#include "TerminalQuestion.h"
#include "WindowSession.h"

class BatchReport;
class RequestPacer;
struct CliOptions;

// zerant-cli batch --jobs N with N above 1: up to N rows at once. Each lane
// is a thread with a window session of its own (host, window, endpoint,
// timer), which takes the next row of the file, runs it exactly as a single
// row runs and takes the next, until the rows are used up, a signal came or
// a result could not be written. The calling thread is the only one that
// writes: each row's box lines and report in file order, whatever order the
// rows end in; the terminal questions, one at a time, while the lanes go on;
// and, when standard error is a terminal, a progress line.
//
// Threads rather than one loop over all windows: a window's boxes are
// modal, so a question waiting at the terminal in a shared loop would hold
// every row (or, asked inside another row's box, hold that row until it is
// answered); a lane per thread keeps each row the single-row code, and the
// lanes share only the row queue, the results, the pacer and the question
// queue, behind one mutex.
class BatchLanes {
public:
    BatchLanes(const CliOptions& options, BatchFile& file, BatchReport& report, RequestPacer& pacer,
               OutputChannel& err);

    // Runs every row; returns once all lanes have ended and every row taken
    // has been reported.
    void Run();

private:
    struct Entry {
        BatchRow row;
        bool ready = false;
        ExchangeOutcome outcome;
        std::string text;  // the row's box lines
    };
    struct Question {
        std::string text;
        std::string why;
        TerminalAnswer answer = TerminalAnswer::NotAsked;
        bool done = false;
    };
    enum class Shown { Answered, Silent, Failed };

    void Lane(unsigned index);
    bool Take(std::size_t& seq, BatchRow& row);
    void Post(std::size_t seq, const ExchangeOutcome& outcome, std::string text);
    TerminalAnswer Ask(std::string text, std::string& why);
    void ReportReady(std::unique_lock<std::mutex>& lock);
    void DrawProgress();
    void ClearProgress();

    const CliOptions& m_options;
    BatchFile& m_file;
    BatchReport& m_report;
    RequestPacer& m_pacer;
    OutputChannel& m_err;
    const bool m_progress;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::size_t, Entry> m_entries;  // taken and not yet reported
    std::deque<Question*> m_questions;
    std::size_t m_taken = 0;
    std::size_t m_reported = 0;
    unsigned m_lanesRunning = 0;
    bool m_stopTaking = false;
    std::size_t m_done = 0, m_answered = 0, m_silent = 0, m_failed = 0;
    bool m_progressShown = false;
    std::string m_lastProgress;
};
