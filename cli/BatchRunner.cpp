#include "BatchRunner.h"

#include <ostream>

#include "BatchFile.h"
#include "CliOptions.h"
#include "JsonWriter.h"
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
        Json(row, row.mac, {}, ExchangeResult::InvalidInput, row.problem);
    }

    void Done(const BatchRow& row, const ExchangeOutcome& outcome) {
        ++m_index;
        if (outcome.result == ExchangeResult::Ok) {
            ++m_ok;
        } else {
            ++m_failed;
        }
        m_err << Prefix() << TerminalText(outcome.mac.empty() ? row.mac : outcome.mac) << ' '
              << ResultWord(outcome.result);
        if (!outcome.ip.empty())
            m_err << ' ' << outcome.ip;
        if (!outcome.message.empty())
            m_err << ": " << TerminalText(outcome.message);
        m_err << '\n';
        Json(row, outcome.mac, outcome.ip, outcome.result, outcome.message);
    }

    // The summary line; gives the exit code.
    int Finish() {
        m_err << m_total << (m_total == 1 ? " row: " : " rows: ") << m_ok << " ok, " << m_failed
              << " failed, " << m_skipped << " skipped";
        if (m_options.dryRun)
            m_err << " (dry run: nothing sent)";
        m_err << '\n';
        m_err.flush();
        m_out.flush();
        return m_ok == m_total ? kExitOk : kExitBatchFailed;
    }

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

    void Json(const BatchRow& row, const std::string& mac, const std::string& ip,
              ExchangeResult result, const std::string& message) {
        if (!m_options.json)
            return;
        JsonWriter json;
        json.Field("line", static_cast<long long>(row.line))
            .Field("mac", mac)
            .Field("ip", ip)
            .Field("ssid", row.ssid)
            .Field("result", ResultWord(result))
            .Field("message", message);
        if (m_options.dryRun)
            json.Field("dryRun", true);
        m_out << json.Text() << '\n';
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
};

}  // namespace

int RunBatch(const CliOptions& options, std::ostream& out, std::ostream& err) {
    const BatchFile file = LoadBatchFile(options.file);
    if (!file.error.empty()) {
        err << "zerant-cli: " << TerminalText(file.error) << '\n';
        return kExitUsage;
    }
    BatchReport report(options, file.rows.size(), out, err);
    // Reports the rows from next on: skipped ones as such, the others with
    // what exchange gives for them.
    std::size_t next = 0;
    const auto runRows = [&](const auto& exchange) {
        for (; next < file.rows.size(); ++next) {
            const BatchRow& row = file.rows[next];
            if (row.problem.empty()) {
                report.Done(row, exchange(row));
            } else {
                report.Skipped(row);
            }
        }
    };

    if (options.dryRun) {
        runRows([](const BatchRow& row) {
            ExchangeOutcome checked;
            checked.result = ExchangeResult::Ok;
            checked.mac = row.normalisedMac;
            checked.ip = row.ip;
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
