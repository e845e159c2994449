// The question about a different address asked on the terminal when standard
// input is one: only a clear yes or no answers it, the end of input is No.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

TEST(CliTerminal, QuestionAnsweredOnTheTerminal) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    struct Case {
        const char* name;
        std::string typed;
        int exitCode;
        std::string out;
        int prompts;
    };
    // Each answer that is neither yes nor no brings the prompt again: "maybe" and the empty line
    // are refused, so "YES" answers the third. " No " shows that case and surrounding spaces do
    // not matter. "\x04" is Ctrl-D, which the terminal turns into an end of input on an empty
    // line.
    const std::vector<Case> cases = {
        {"yes", "y\n", 0, "127.0.0.7\n", 1},
        {"YES after a muddle", "maybe\n\nYES\n", 0, "127.0.0.7\n", 3},
        {"no", " No \n", 4, "", 1},
        {"end of input", "\x04", 4, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir config;
        DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--keep-ip"});
        ASSERT_TRUE(sim.Started()) << sim.Failure();
        std::string shown;
        const CliRun run =
            RunCliOnTerminal({"set", "0a0b0c", "127.0.0.8"}, config.Path(), c.typed, shown);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        // The terminal puts a carriage return before each newline written to it, hence "\r\n".
        EXPECT_NE(shown.find("Device has a different IP assigned: 127.0.0.7 Do you wish to "
                             "continue?\r\n"),
                  std::string::npos)
            << shown;
        int prompts = 0;
        for (std::size_t at = 0; (at = shown.find("Continue? [y/n] ", at)) != std::string::npos;
             ++at)
            ++prompts;
        EXPECT_EQ(prompts, c.prompts) << shown;
    }
}

}  // namespace
