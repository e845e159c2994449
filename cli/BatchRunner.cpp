#include "BatchRunner.h"

#include <ostream>

#include "BatchFile.h"
#include "BatchLanes.h"
#include "BatchReport.h"
#include "CliOptions.h"
#include "Interrupt.h"
#include "RequestPacer.h"
#include "TerminalText.h"
#include "WindowSession.h"

int RunBatch(const CliOptions& options, std::ostream& out, std::ostream& err) {
    const std::unique_ptr<BatchFile> file = BatchFile::Load(options.file);
    if (!file->Error().empty()) {
        err << "zerant-cli: " << TerminalText(file->Error()) << '\n';
        if (const int signal = file->InterruptedBy(); signal != 0)
            return 128 + signal;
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

    RequestPacer pacer(std::chrono::milliseconds(options.paceMs));
    if (options.jobs > 1) {
        BatchLanes(options, *file, report, pacer, err).Run();
        if (const int signal = InterruptSignal(); signal != 0)
            report.InterruptedBetweenRows(signal);
        return report.Finish();
    }

    WindowSession session(options, err);
    session.beforeAction = [&] { pacer.Wait(2); };
    session.beforeSsid = [&] { pacer.Wait(1); };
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
