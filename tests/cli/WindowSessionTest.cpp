// The command line's session over the real window: an exchange that
// outlasts the session's tick cap ends as an error that says so, the window
// is left idle, and the next exchange runs as usual.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "CliOptions.h"
#include "OutputChannel.h"
#include "WindowSession.h"
#include "support/DeviceSim.h"
#include "support/TempDir.h"

namespace {

TEST(WindowSession, ExchangeOutlastingTheTickCapEndsAndLeavesTheWindowIdle) {
    TempDir config;
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1), 0);
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7", "--device",
                   "00-40-96-0a-0b-0d=127.0.0.8,silent"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();

    const CliOptions options;
    OutputChannel err;
    WindowSession session(options, err);
    // Well below the lookup's own time-out of 22 ticks.
    session.exchangeTickCap = 5;
    ExchangeOutcome capped;
    ExchangeOutcome next;
    ASSERT_TRUE(session.Run([&] {
        capped = session.Lookup("0a0b0d");
        next = session.Lookup("0a0b0c");
    }));
    EXPECT_EQ(capped.result, ExchangeResult::Error);
    EXPECT_EQ(capped.message, "no outcome within 5 ticks of the window's timer");
    // The window's own time-out never came: the exchange was given up.
    EXPECT_EQ(err.Text().find("Device does not answer"), std::string::npos) << err.Text();
    EXPECT_EQ(next.result, ExchangeResult::Ok) << next.message;
    EXPECT_EQ(next.ip, "127.0.0.7");
}

}  // namespace
