#pragma once

#include <cstddef>
#include <ostream>
#include <string>

#include "BatchFile.h"
#include "CliOptions.h"
#include "Interrupt.h"
#include "ResultRecord.h"
#include "TerminalText.h"
#include "WindowSession.h"

// What a batch run reports, row by row in file order: a progress line per row
// on err and, with --json, one object per row on out; then the summary.
class BatchReport {
public:
    BatchReport(const CliOptions& options, std::size_t total, std::ostream& out, std::ostream& err)
        : m_options(options), m_total(total), m_out(out), m_err(err) {}

    void Skipped(const BatchRow& row) {
        ++m_index;
        ++m_skipped;
        m_err << Prefix() << "line " << row.line << " skipped: " << TerminalText(row.problem)
              << '\n';
        ExchangeOutcome skipped;
        skipped.result = ExchangeResult::InvalidInput;
        skipped.mac = row.mac;
        skipped.message = row.problem;
        Json(row, skipped);
    }

    void Done(const BatchRow& row, const ExchangeOutcome& outcome) {
        ++m_index;
        switch (outcome.result) {
            case ExchangeResult::Ok:
                ++m_ok;
                break;
            case ExchangeResult::Checked:
                ++m_checked;
                break;
            case ExchangeResult::Interrupted:
                m_interrupted = outcome.signal;
                ++m_interruptedRows;
                break;
            default:
                ++m_failed;
                break;
        }
        m_err << Prefix() << TerminalText(outcome.mac.empty() ? row.mac : outcome.mac) << ' '
              << ResultWord(outcome.result);
        if (!outcome.ip.empty()) {
            m_err << ' ' << outcome.ip;
        } else if (outcome.result == ExchangeResult::Checked) {
            m_err << ' ' << row.ip;
        }
        if (!outcome.message.empty())
            m_err << ": " << TerminalText(outcome.message);
        m_err << '\n';
        Json(row, outcome);
    }

    // False once a result could not be written: no further row is started.
    bool Writable() const { return m_out.good(); }

    // The summary line; gives the exit code.
    int Finish() {
        m_out.flush();
        const std::size_t notRun = m_total - m_index;
        // A dry run checks rows and sends nothing: it says so, as its rows do.
        m_err << m_total << (m_total == 1 ? " row: " : " rows: ");
        if (m_options.dryRun) {
            m_err << m_checked << " checked, ";
        } else {
            m_err << m_ok << " ok, ";
        }
        m_err << m_failed << " failed, " << m_skipped << " skipped";
        if (m_interruptedRows != 0)
            m_err << ", " << m_interruptedRows << " interrupted";
        if (notRun != 0)
            m_err << ", " << notRun << " not run";
        if (m_options.dryRun)
            m_err << " (dry run: nothing sent)";
        if (m_interrupted != 0) {
            m_err << " (interrupted by " << InterruptSignalName(m_interrupted) << ")";
        } else if (!m_out) {
            m_err << " (stopped: the results could not be written)";
        }
        m_err << '\n';
        m_err.flush();
        if (m_interrupted != 0)
            return 128 + m_interrupted;
        return m_ok + m_checked == m_total ? kExitOk : kExitBatchFailed;
    }

    // A signal that came between rows ends the run as one during a row does.
    void InterruptedBetweenRows(int signal) { m_interrupted = signal; }

private:
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict, GCC bug 105651)
    // on a string literal + std::string in an optimised build.
    std::string Prefix() const {
        std::string prefix = "[";
        prefix += std::to_string(m_index);
        prefix += '/';
        prefix += std::to_string(m_total);
        prefix += "] ";
        return prefix;
    }

    void Json(const BatchRow& row, const ExchangeOutcome& outcome) {
        if (!m_options.json)
            return;
        ResultRecord record = RecordOf("batch", outcome, row.ip, row.ssid);
        record.line = row.line;
        m_out << ResultJson(record) << '\n';
        m_out.flush();
    }

    const CliOptions& m_options;
    const std::size_t m_total;
    std::ostream& m_out;
    std::ostream& m_err;
    std::size_t m_index = 0;
    std::size_t m_ok = 0;
    std::size_t m_checked = 0;
    std::size_t m_failed = 0;
    std::size_t m_skipped = 0;
    int m_interrupted = 0;  // the signal that ended the run
    std::size_t m_interruptedRows = 0;
};
