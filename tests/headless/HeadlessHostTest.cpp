/*
 * Drives HeadlessHost through the main dialog template with no screen: the tests type, click,
 * press keys and run timers, then compare the ids a Recorder collected through its WindowEvents
 * callbacks.
 */
#include "headless/HeadlessHost.h"

#include <gtest/gtest.h>

#include "ui/Resources.h"

namespace {

struct Recorder : WindowEvents {
    std::vector<int> commands;
    std::vector<unsigned> timers;
    void OnHostCommand(int id) override { commands.push_back(id); }
    void OnHostSysCommand(unsigned) override {}
    void OnHostTimer(unsigned id) override { timers.push_back(id); }
    void OnHostHelp() override {}
};

TEST(HeadlessHost, EntriesKeepTheirLimitAndDisabledButtonsIgnoreClicks) {
    HeadlessHost host;
    Recorder events;
    const WindowHandle w = host.CreateDialogWindow(MainDialogTemplate(), kNoWindow, events);
    host.SetLimit(w, IDC_MAC_ID, 17);
    // The text has 18 characters, so the X falls past the limit of 17: Type reports false, yet the
    // 17 before it stay.
    EXPECT_FALSE(host.Type(w, IDC_MAC_ID, "00-40-96-0a-0b-0cX"));
    EXPECT_EQ(host.GetText(w, IDC_MAC_ID), "00-40-96-0a-0b-0c");
    host.Enable(w, IDC_ACTION, false);
    host.Click(w, IDC_ACTION);
    host.PressEnter(w);
    EXPECT_TRUE(events.commands.empty());
    host.Enable(w, IDC_ACTION, true);
    host.PressEnter(w);
    host.PressEsc(w);
    EXPECT_EQ(events.commands, (std::vector<int>{IDC_ACTION, IDCANCEL}));
}

TEST(HeadlessHost, RealTimeTimerTicksWhileRunning) {
    HeadlessHost host;
    host.realTime = true;
    Recorder events;
    const WindowHandle w = host.CreateDialogWindow(MainDialogTemplate(), kNoWindow, events);
    host.StartTimer(w, 1, 10);
    EXPECT_TRUE(host.RunUntil([&] { return events.timers.size() >= 3; }, 2000));
    host.DestroyWindow(w);
    // Counted after the destroy; the false predicate then runs the loop for 50 ms, five periods in
    // which a surviving timer would tick.
    const std::size_t before = events.timers.size();
    host.RunUntil([] { return false; }, 50);
    EXPECT_EQ(events.timers.size(), before);
}

}  // namespace
