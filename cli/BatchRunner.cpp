#include "BatchRunner.h"

#include "BatchFile.h"
#include "BatchLanes.h"
#include "BatchReport.h"
#include "CliOptions.h"
#include "CliText.h"
#include "Interrupt.h"
#include "OutputChannel.h"
#include "RequestPacer.h"
#include "TerminalText.h"

int RunBatch(const CliOptions& options, OutputChannel& out, OutputChannel& err) {
    // A batch always prints its summary: the catalogue is opened here, on
    // this thread, before the lanes' threads print their rows (opening it
    // sets the messages locale, which no other thread should meet halfway).
    (void)CliText::Shown({});
    const std::unique_ptr<BatchFile> file = BatchFile::Load(options.file);
    if (!file->Error().empty()) {
        err << "zerant-cli: " << TerminalText(CliText::Shown(file->Error())) << '\n';
        if (const int signal = file->InterruptedBy(); signal != 0)
            return 128 + signal;
        return kExitUsage;
    }
    BatchReport report(options, file->RowCount(), out, err);

    if (options.dryRun) {
        // Only the checks: no window and no socket exist.
        for (BatchRow row; report.Writable() && file->NextRow(row);) {
            if (const int signal = InterruptSignal(); signal != 0) {
                report.InterruptedBetweenRows(signal);
                break;
            }
            if (!row.problem.empty()) {
                report.Skipped(row);
                continue;
            }
            ExchangeOutcome checked;
            checked.result = ExchangeResult::Checked;
            checked.mac = row.normalisedMac;
            checked.message = N_("not sent");
            report.Done(row, checked);
        }
        return report.Finish();
    }

    // Every run goes through the lanes, --jobs 1 as one lane, so that the
    // batch's rules live once.
    RequestPacer pacer(std::chrono::milliseconds(options.paceMs));
    BatchLanes(options, *file, report, pacer, err).Run();
    if (const int signal = InterruptSignal(); signal != 0)
        report.InterruptedBetweenRows(signal);
    return report.Finish();
}
