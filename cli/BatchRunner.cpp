#include "BatchRunner.h"

#include <ostream>

#include "BatchFile.h"
#include "CliOptions.h"
#include "Interrupt.h"
#include "ResultRecord.h"
#include "TerminalText.h"
#include "WindowSession.h"

namespace {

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
            case ExchangeResult::Checked:
                ++m_ok;
                break;
            case ExchangeResult::Interrupted:
                m_interrupted = outcome.signal;
                m_interruptedRow = true;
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
        m_err << m_total << (m_total == 1 ? " row: " : " rows: ") << m_ok << " ok, " << m_failed
              << " failed, " << m_skipped << " skipped";
        if (m_interruptedRow)
            m_err << ", 1 interrupted";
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
        return m_ok == m_total ? kExitOk : kExitBatchFailed;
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
    std::size_t m_failed = 0;
    std::size_t m_skipped = 0;
    int m_interrupted = 0;  // the signal that ended the run
    bool m_interruptedRow = false;
};

}  // namespace

int RunBatch(const CliOptions& options, std::ostream& out, std::ostream& err) {
    const std::unique_ptr<BatchFile> file = BatchFile::Load(options.file);
    if (!file->Error().empty()) {
        err << "zerant-cli: " << TerminalText(file->Error()) << '\n';
        return kExitUsage;
    }
    BatchReport report(options, file->RowCount(), out, err);
    // Reports the rows that are left, one at a time: skipped ones as such,
    // the others with what exchange gives for them. It stops after a row
    // that was interrupted or whose result could not be written.
    const auto runRows = [&](const auto& exchange) {
        for (BatchRow row; report.Writable() && file->NextRow(row);) {
            if (!row.problem.empty()) {
                report.Skipped(row);
                continue;
            }
            if (const int signal = InterruptSignal(); signal != 0) {
                report.InterruptedBetweenRows(signal);
                return;
            }
            const ExchangeOutcome outcome = exchange(row);
            report.Done(row, outcome);
            if (outcome.result == ExchangeResult::Interrupted)
                return;
        }
        if (const int signal = InterruptSignal(); signal != 0)
            report.InterruptedBetweenRows(signal);
    };

    if (options.dryRun) {
        runRows([](const BatchRow& row) {
            ExchangeOutcome checked;
            checked.result = ExchangeResult::Checked;
            checked.mac = row.normalisedMac;
            checked.message = "not sent";
            return checked;
        });
        return report.Finish();
    }

    WindowSession session(options, err);
    const bool opened = session.Run([&] {
        runRows([&](const BatchRow& row) { return session.Set(row.mac, row.ip, row.ssid); });
    });
    if (!opened) {
        // The start-up failed (its box is printed): no row was sent.
        runRows([&](const BatchRow& row) {
            ExchangeOutcome failed;
            failed.result = ExchangeResult::Error;
            failed.mac = row.mac;
            failed.message = session.LastBoxText();
            return failed;
        });
    }
    return report.Finish();
}
