#pragma once

#include <cstddef>
#include <string>

#include "BatchFile.h"
#include "CliOptions.h"
#include "CliText.h"
#include "Interrupt.h"
#include "OutputChannel.h"
#include "ResultRecord.h"
#include "TerminalText.h"
#include "WindowSession.h"

// What a batch run reports, row by row in file order: a progress line per row
// on err and, with --json, one object per row on out; then the summary.
class BatchReport {
public:
    BatchReport(const CliOptions& options, std::size_t total, OutputChannel& out,
                OutputChannel& err)
        : m_options(options), m_total(total), m_out(out), m_err(err) {}

    void Skipped(const BatchRow& row) {
        ++m_index;
        ++m_skipped;
        m_err << Prefix()
              << TerminalText(CliText::Shown(CliText::Compose(
                     N_("line %d skipped: %s"), {std::to_string(row.line), row.problem})))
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
            m_err << ": " << TerminalText(CliText::Shown(outcome.message));
        m_err << '\n';
        Json(row, outcome);
    }

    // False once a result could not be written: no further row is started.
    bool Writable() const { return m_out.good(); }

    // The summary line; gives the exit code.
    int Finish() {
        m_out.flush();
        const std::size_t notRun = m_total - m_index;
        const auto shown = [](const char* format, std::vector<std::string> values) {
            return CliText::Shown(CliText::Compose(format, values));
        };
        // A dry run checks rows and sends nothing: it says so, as its rows do.
        const std::vector<std::string> counts{std::to_string(m_total),
                                              std::to_string(m_options.dryRun ? m_checked : m_ok),
                                              std::to_string(m_failed), std::to_string(m_skipped)};
        if (m_options.dryRun) {
            m_err << shown(m_total == 1 ? N_("%d row: %d checked, %d failed, %d skipped")
                                        : N_("%d rows: %d checked, %d failed, %d skipped"),
                           counts);
        } else {
            m_err << shown(m_total == 1 ? N_("%d row: %d ok, %d failed, %d skipped")
                                        : N_("%d rows: %d ok, %d failed, %d skipped"),
                           counts);
        }
        if (m_interruptedRows != 0)
            m_err << shown(N_(", %d interrupted"), {std::to_string(m_interruptedRows)});
        if (notRun != 0)
            m_err << shown(N_(", %d not run"), {std::to_string(notRun)});
        if (m_options.dryRun)
            m_err << CliText::Shown(N_(" (dry run: nothing sent)"));
        if (m_interrupted != 0) {
            m_err << shown(N_(" (interrupted by %s)"), {InterruptSignalName(m_interrupted)});
        } else if (!m_out) {
            m_err << CliText::Shown(N_(" (stopped: the results could not be written)"));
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
    OutputChannel& m_out;
    OutputChannel& m_err;
    std::size_t m_index = 0;
    std::size_t m_ok = 0;
    std::size_t m_checked = 0;
    std::size_t m_failed = 0;
    std::size_t m_skipped = 0;
    int m_interrupted = 0;  // the signal that ended the run
    std::size_t m_interruptedRows = 0;
};
