#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BatchFile.h"
#include "OutputChannel.h"
#include "TerminalQuestion.h"
#include "WindowSession.h"

class BatchReport;
class RequestPacer;
struct CliOptions;

// zerant-cli batch: up to --jobs rows at once (one with --jobs 1). Each lane
// is a thread with a window session of its own (host, window, endpoint,
// timer), which takes a row of the file, runs it exactly as a single row
// runs and takes the next, until the rows are used up, a signal came or a
// result could not be written. The calling thread is the only one that
// writes: each row's box lines and report in file order, whatever order the
// rows end in; the terminal questions, one at a time, while the lanes go on;
// and, when standard error is a terminal, a progress line.
//
// Rows that name the same device, or ask for the same new address, never run
// at the same time: a row waits until every earlier such row has ended, so
// that each sees the device as the file's order leaves it, and the results
// are those of one lane. Other rows go on meanwhile.
//
// A lane first makes its endpoint's socket; a lane that cannot (too few
// descriptors, say) takes no rows, so that the rows go to the lanes that
// work and none fails for a want of resources that fewer lanes would not
// have had.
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
        std::vector<std::string> keys;  // the device and the address it is given
        bool started = false;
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

    void Lane(unsigned index);
    void LaneRows(unsigned index, WindowSession& session, OutputChannel& boxes, std::size_t& line);
    // Tells whether this lane can work and waits until every lane has told;
    // gives whether it takes rows.
    bool Started(unsigned index, const std::string& problem, std::string startText);
    bool Take(std::size_t& seq, BatchRow& row);
    bool ReadAhead();
    bool Runnable(std::size_t seq, const std::vector<std::string>& heldBefore) const;
    void Post(std::size_t seq, const ExchangeOutcome& outcome, std::string text);
    TerminalAnswer Ask(std::string text, std::string& why);
    void SayStart(std::unique_lock<std::mutex>& lock);
    void ReportReady(std::unique_lock<std::mutex>& lock);
    void ReportHeldRows();
    void WriteEntry(const Entry& entry);
    void DrawProgress();
    void ClearProgress();
    bool Stopped() const;

    const CliOptions& m_options;
    BatchFile& m_file;
    BatchReport& m_report;
    RequestPacer& m_pacer;
    OutputChannel& m_err;
    const bool m_progress;
    const bool m_escapes;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::size_t, Entry> m_entries;  // read and not yet reported
    std::deque<std::size_t> m_waiting;       // read and not yet started, in file order
    std::multiset<std::string> m_busy;       // keys of the rows running
    bool m_fileDone = false;
    std::size_t m_read = 0;
    std::deque<Question*> m_questions;
    std::size_t m_reported = 0;
    unsigned m_lanesRunning = 0;
    bool m_stopTaking = false;
    bool m_abandoned = false;  // the calling thread left: no question is answered
    bool m_asking = false;     // the calling thread waits for an answer at the terminal

    // The start: lanes started, lanes that told whether they work, lanes
    // that work, and what the first lane printed while starting.
    bool m_startDone = false;
    unsigned m_lanesStarted = 0;
    unsigned m_lanesTold = 0;
    unsigned m_lanesWorking = 0;
    std::string m_laneProblem;
    std::string m_startError;
    std::string m_startText;
    bool m_startSaid = false;

    std::size_t m_done = 0, m_answered = 0, m_silent = 0, m_failed = 0, m_skipped = 0,
                m_interrupted = 0;
    bool m_progressShown = false;
    std::string m_lastProgress;
};
