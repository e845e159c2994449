// zerant-cli batch as a process against the device emulator: rows in file
// order in one run, progress and summary, skipped rows that send nothing, the
// JSON object per row, and the dry run that sends nothing at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

// Runs the batch command as a child process and compares its exit code, standard error and
// standard output with what the emulated devices logged. Progress and the summary are expected on
// standard error, and JSON on standard output only when asked for. The exit codes separate three
// outcomes: 0 when every row went well, 5 when some row failed, was skipped or was declined, and 2
// when the file itself could not be used. Each emulator must have started before the command runs,
// as the rows are sent to it.
class CliBatch : public CliProcessTest {
protected:
    // A plain substring search that minds letter case, so bytes must be spelled as the log prints
    // them, in pairs with single spaces.
    static bool LogMentions(const std::vector<std::string>& log, const std::string& bytes) {
        return std::any_of(log.begin(), log.end(),
                           [&](const std::string& line) { return line.find(bytes) != line.npos; });
    }
};

// Two devices that answer, a row that is refused, and a MAC that nobody has.
const std::string kRows =
    "\xEF\xBB\xBFmac,ip,ssid\r\n"
    "00-40-96-0a-0b-0c,127.0.0.7,\"lab, north\"\r\n"
    "0a0b99,1.2.3,\r\n"
    "00-40-96-0a-0b-0e,127.0.0.8,\r\n"
    "00-40-96-0a-0b-0d,127.0.0.9,\r\n";

TEST_F(CliBatch, RowsInOrderWithProgressAndSummary) {
    DeviceSim sim(
        {"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--device", "00-40-96-0a-0b-0d=127.0.0.3"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run = Run({"batch", WriteFile("rows.csv", kRows), "--json"});
    EXPECT_EQ(run.exitCode, 5) << run.err;
    const std::vector<std::string> err = LinesOf(run.err);
    const std::vector<std::string> expectedErr = {
        "Zerant: SSID was successfully set",
        "[1/4] 00-40-96-0a-0b-0c ok 127.0.0.7: SSID was successfully set",
        "[2/4] line 3 skipped: Invalid IP Address \"1.2.3\"",
        "Zerant: Device does not answer for SET IP",
        "[3/4] 00-40-96-0a-0b-0e no-answer: Device does not answer for SET IP",
        "[4/4] 00-40-96-0a-0b-0d ok 127.0.0.9",
        "4 rows: 2 ok, 1 failed, 1 skipped",
    };
    EXPECT_EQ(err, expectedErr) << run.err;
    // Every row gets an object, the skipped one too, so the output can be matched to the file by
    // line. The refused row shows its MAC as typed, and ip stays empty where no device confirmed
    // an address.
    const std::vector<std::string> expectedOut = {
        R"({"command":"batch","line":2,"mac":"00-40-96-0a-0b-0c","requestedIp":"127.0.0.7",)"
        R"("ssid":"lab, north","ip":"127.0.0.7","result":"ok",)"
        R"("message":"SSID was successfully set"})",
        R"({"command":"batch","line":3,"mac":"0a0b99","requestedIp":"1.2.3","ssid":"","ip":"",)"
        R"("result":"invalid-input","message":"Invalid IP Address \"1.2.3\""})",
        R"({"command":"batch","line":4,"mac":"00-40-96-0a-0b-0e","requestedIp":"127.0.0.8",)"
        R"("ssid":"","ip":"","result":"no-answer","message":"Device does not answer for SET IP"})",
        R"({"command":"batch","line":5,"mac":"00-40-96-0a-0b-0d","requestedIp":"127.0.0.9",)"
        R"("ssid":"","ip":"127.0.0.9","result":"ok","message":""})",
    };
    EXPECT_EQ(LinesOf(run.out), expectedOut);
    // Nothing went out for the skipped row.
    EXPECT_FALSE(LogMentions(sim.LogLines(), "00 40 96 0A 0B 99"));
    // Searched in both letter cases, since a search in the wrong one would pass even if the row
    // had been sent.
    EXPECT_FALSE(LogMentions(sim.LogLines(), "00 40 96 0a 0b 99"));
}

TEST_F(CliBatch, QuestionAnsweredForEveryRow) {
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--keep-ip"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const std::string file = WriteFile("rows.csv", "mac,ip\n0a0b0c,127.0.0.8\n0a0b0c,127.0.0.9\n");
    const CliRun no = Run({"batch", file, "--no"});
    EXPECT_EQ(no.exitCode, 5);
    // Looks at the second row: declining the first does not end the run, and the same answer is
    // given again.
    EXPECT_NE(no.err.find("[2/2] 00-40-96-0a-0b-0c declined 127.0.0.7: Device has a different IP "
                          "assigned: 127.0.0.7 Do you wish to continue?\n"),
              std::string::npos)
        << no.err;
    const CliRun yes = Run({"batch", file, "--yes"});
    EXPECT_EQ(yes.exitCode, 0) << yes.err;
    EXPECT_NE(yes.err.find("2 rows: 2 ok, 0 failed, 0 skipped\n"), std::string::npos) << yes.err;
}

TEST_F(CliBatch, DryRunChecksRowsAndSendsNothing) {
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    const CliRun run = Run({"batch", "--dry-run", WriteFile("rows.csv", kRows)});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("[1/4] 00-40-96-0a-0b-0c checked 127.0.0.7: not sent\n"),
              std::string::npos)
        << run.err;
    // The MAC that nobody has counts as checked here, because a dry run looks only at the row's
    // text. The exit code is still 5, owing to the skipped row.
    EXPECT_NE(run.err.find("4 rows: 3 checked, 0 failed, 1 skipped (dry run: nothing sent)\n"),
              std::string::npos)
        << run.err;

    const CliRun good =
        Run({"batch", "--dry-run", "--json", WriteFile("good.csv", "mac,ip\n0a0b0c,127.0.0.7\n")});
    EXPECT_EQ(good.exitCode, 0);
    // The short MAC is written out in full, and ip is empty because no device was asked; the
    // address is under requestedIp only.
    EXPECT_EQ(good.out, R"({"command":"batch","line":2,"mac":"00-40-96-0a-0b-0c",)"
                        R"("requestedIp":"127.0.0.7","ssid":"","ip":"","result":"checked",)"
                        R"("message":"not sent"})"
                        "\n");
    // A lookup sent now arrives first: the dry runs sent nothing before it.
    ASSERT_EQ(Run({"get", "0a0b0c"}).exitCode, 0);
    // Waiting for a request that is known to come is stronger than finding the log empty, as a
    // stray one might still be on its way.
    const std::vector<std::string> log = sim.WaitForLogLines(1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("len=17"), std::string::npos) << log[0];
}

TEST_F(CliBatch, UnusableFileIsAUsageError) {
    struct Case {
        std::string file;
        std::string err;
    };
    const std::string missing = (m_dir.Path() / "missing.csv").string();
    // Longer than a path may be, so opening it fails. The message shows the first 256 characters
    // and the full length instead of flooding the terminal.
    const std::string huge(100000, 'f');
    const std::vector<Case> cases = {
        {missing, "zerant-cli: cannot read '" + missing + "': No such file or directory\n"},
        {huge, "zerant-cli: cannot read '" + std::string(256, 'f') +
                   "'... (100000 bytes): File name too long\n"},
        {WriteFile("empty.csv", ""), "zerant-cli: '" + (m_dir.Path() / "empty.csv").string() +
                                         "': no header line: the header must name the columns "
                                         "mac,ip,ssid\n"},
    };
    for (const Case& c : cases) {
        // Neither option changes the outcome: even with --json, standard output stays empty, so a
        // script must check for exit code 2 before it parses anything.
        for (const char* dryRun : {"--dry-run", "--json"}) {
            const CliRun run = Run({"batch", c.file, dryRun});
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.err);
        }
    }
}

}  // namespace
