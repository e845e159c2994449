// The main window's own handlers over the headless host: the state it opens
// in, the two function buttons, the ways the run ends, help and the About box.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ExchangeHarness.h"

namespace {

using MainWindow = ExchangeTest;

TEST_F(MainWindow, OpensInGetModeWithItsMenuIconsAndTimer) {
    Open();
    const HeadlessHost::Window* win = host.Find(w);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->systemMenu,
              (std::vector<std::pair<unsigned, std::string>>{{0, ""}, {16, "&About Zerant..."}}));
    EXPECT_EQ(win->bigIcon, IDR_MAINFRAME);
    EXPECT_EQ(win->smallIcon, IDR_MAINFRAME);
    ASSERT_EQ(win->timers.size(), 1u);
    EXPECT_EQ(win->timers[0].id, 1u);
    EXPECT_EQ(win->timers[0].periodMs, 100u);

    for (int id : {IDC_MAC_ID, IDC_IP_ADDRESS, IDC_SSID})
        EXPECT_EQ(Entry(id), "") << id;
    // 17 fits six pairs of hex digits with five dashes, 15 fits four groups of three digits with
    // three dots.
    EXPECT_EQ(host.FindControl(w, IDC_MAC_ID)->limit, 17);
    EXPECT_EQ(host.FindControl(w, IDC_IP_ADDRESS)->limit, 15);
    EXPECT_EQ(host.FindControl(w, IDC_SSID)->limit, -1);
    EXPECT_TRUE(host.IsEnabled(w, IDC_MAC_ID));
    EXPECT_FALSE(host.IsEnabled(w, IDC_IP_ADDRESS));
    EXPECT_FALSE(host.IsEnabled(w, IDC_SSID));
    EXPECT_TRUE(host.IsChecked(w, IDC_GET_IP_MODE));
    EXPECT_FALSE(host.IsChecked(w, IDC_SET_PARAMS_MODE));
    EXPECT_TRUE(ActionEnabled());
    EXPECT_EQ(Entry(IDC_ACTION), "Get IP Address");
    EXPECT_TRUE(host.IsEnabled(w, IDC_EXIT));

    EXPECT_EQ(dlg->m_bGetMode, 1);
    EXPECT_EQ(dlg->m_socket.m_pOwner, dlg.get());
    // At the 100 ms period checked above, 20 ticks are nominally two seconds.
    EXPECT_EQ(dlg->m_nTimeoutTicks, 20u);
    EXPECT_EQ(host.WatchCount(), 0u) << "no socket before the first request";
}

TEST_F(MainWindow, AppendsNoAboutItemWithoutASystemMenu) {
    // Has to be set before Open, because the About item is appended while the window is being
    // created.
    host.systemMenuAvailable = false;
    Open();
    EXPECT_TRUE(host.Find(w)->systemMenu.empty());
}

// Entry texts and dialog members are separate copies. The lookup stores 0a0b0c in its full form,
// 00-40-96-0a-0b-0c, and the click on get mode writes that member back over whatever the MAC entry
// holds by then.
TEST_F(MainWindow, GetModeEmptiesAddressAndSsidAndReplacesUnsavedMacTyping) {
    Open();
    StartLookup("0a0b0c");  // copied and normalised into the member
    Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
    Click(IDC_SET_PARAMS_MODE);
    Type(IDC_SSID, "home");
    Type(IDC_MAC_ID, "typed, not copied");

    Click(IDC_GET_IP_MODE);
    EXPECT_EQ(dlg->m_bGetMode, 1);
    EXPECT_EQ(Entry(IDC_MAC_ID), kMac);
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), "");
    EXPECT_EQ(Entry(IDC_SSID), "");
    EXPECT_EQ(dlg->m_strIpAddress, "");
    EXPECT_EQ(dlg->m_strSsid, "");
    EXPECT_FALSE(host.IsEnabled(w, IDC_IP_ADDRESS));
    EXPECT_FALSE(host.IsEnabled(w, IDC_SSID));
    EXPECT_TRUE(host.IsChecked(w, IDC_GET_IP_MODE));
    EXPECT_FALSE(host.IsChecked(w, IDC_SET_PARAMS_MODE));
    EXPECT_EQ(Entry(IDC_ACTION), "Get IP Address");
}

// Unlike the switch to get mode, this one writes no member back to the entries, so the typed MAC
// survives. The button's label changes at once, but the button stays disabled because the second
// lookup is still unanswered.
TEST_F(MainWindow, SetModeKeepsTextsAndLeavesTheButtonAlone) {
    Open();
    StartLookup();
    Deliver(DeviceReply(kMacHex, "7f 00 00 07"));
    // Get mode is still checked, so StartLookup does not click it again; that click would empty
    // the address the first reply filled in, which is checked below.
    StartLookup();  // waiting: the button is disabled
    Type(IDC_MAC_ID, "typed");

    Click(IDC_SET_PARAMS_MODE);
    EXPECT_EQ(dlg->m_bGetMode, 0);
    EXPECT_EQ(Entry(IDC_MAC_ID), "typed");
    EXPECT_EQ(Entry(IDC_IP_ADDRESS), "127.0.0.7");
    EXPECT_TRUE(host.IsEnabled(w, IDC_IP_ADDRESS));
    EXPECT_TRUE(host.IsEnabled(w, IDC_SSID));
    EXPECT_FALSE(host.IsChecked(w, IDC_GET_IP_MODE));
    EXPECT_TRUE(host.IsChecked(w, IDC_SET_PARAMS_MODE));
    EXPECT_EQ(Entry(IDC_ACTION), "Set Parameters");
    EXPECT_FALSE(ActionEnabled());
    EXPECT_EQ(dlg->m_nState, CZerantDlg::kLookup);
}

TEST_F(MainWindow, EnterPressesTheActionButton) {
    Open();
    Type(IDC_MAC_ID, kMac);
    host.PressEnter(w);
    EXPECT_EQ(dlg->m_nState, CZerantDlg::kLookup);
    // The peer joined to the group received exactly one request, so Enter started the lookup once.
    EXPECT_EQ(group->Drain().size(), 1u);
}

// The modal run, driven from inside it.
class ModalRun : public ExchangeTest {
protected:
    // Runs the window through DoModal instead of Open. The fixture's w therefore stays kNoWindow,
    // and tests must use the handle they are given rather than Click, Type or Entry. The drive
    // callback has to end the window itself, by Exit, Esc or EndModal. The dialog object outlives
    // the run, so its members can be checked afterwards.
    int Run(std::function<void(WindowHandle)> drive) {
        dlg = std::make_unique<CZerantDlg>(*app, group->Port());
        host.onModal = [this, drive](WindowHandle h) {
            // The host calls this for the About box as well, so the handle decides which callback
            // drives the window.
            if (h == dlg->Handle()) {
                drive(h);
            } else if (onAbout) {
                onAbout(h);
            }
        };
        return dlg->DoModal();
    }
    // Drives a box that the main window opens modally.
    std::function<void(WindowHandle)> onAbout;
};

TEST_F(ModalRun, ExitCopiesTheEntriesClosesTheEndpointAndReleasesHelp) {
    bool socketWasReady = false;
    const int code = Run([&](WindowHandle h) {
        host.Type(h, IDC_MAC_ID, kMac);
        host.Click(h, IDC_ACTION);
        // Sampled during the run, since Exit closes the endpoint before Run returns.
        socketWasReady = dlg->m_socket.m_bReady;
        host.Click(h, IDC_SET_PARAMS_MODE);
        host.Type(h, IDC_MAC_ID, "0a0b0c");
        host.Type(h, IDC_IP_ADDRESS, "10.0.0.1");
        host.Type(h, IDC_SSID, "home");
        host.Click(h, IDC_EXIT);
    });
    // 1 is the value of IDOK; the cancelled runs below return 2, the value of IDCANCEL.
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(socketWasReady);
    EXPECT_EQ(host.WatchCount(), 0u);
    // Exit copies the text as typed. Only a lookup expands the short form, so the member no longer
    // holds the full MAC from the request above.
    EXPECT_EQ(dlg->m_strMacId, "0a0b0c");
    EXPECT_EQ(dlg->m_strIpAddress, "10.0.0.1");
    EXPECT_EQ(dlg->m_strSsid, "home");
    EXPECT_FALSE(dlg->m_socket.m_bReady);
    EXPECT_TRUE(host.boxes.empty());
    ASSERT_EQ(host.helpCalls.size(), 1u);
    // The release goes out even though no help was opened in this run.
    EXPECT_EQ(host.helpCalls[0].command, HELP_QUIT);
    EXPECT_EQ(host.helpCalls[0].data, 0u);
    EXPECT_EQ(host.helpCalls[0].path, "/opt/zerant/Zerant.HLP");
    EXPECT_FALSE(dlg->IsOpen());
}

TEST_F(ModalRun, ExitStaysOpenOnATooLongEntry) {
    bool stillOpen = false;
    const int code = Run([&](WindowHandle h) {
        host.Click(h, IDC_SET_PARAMS_MODE);
        host.Type(h, IDC_MAC_ID, kMac);
        host.Type(h, IDC_SSID, "home");
        // Only the system itself gets past the entry's limit.
        host.SetText(h, IDC_IP_ADDRESS, "1234567890123456");
        host.Click(h, IDC_EXIT);
        stillOpen = !host.Find(h)->ended;
        EXPECT_EQ(host.Find(h)->focusId, IDC_IP_ADDRESS);
        EXPECT_TRUE(host.Find(h)->focusSelectedAll);
        // The refused Exit left the window running, so Esc is what ends it and makes the result 2.
        host.PressEsc(h);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(code, 2);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Please enter no more than 15 characters.");
    EXPECT_EQ(host.boxes[0].caption, "Zerant");
    EXPECT_EQ(host.boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(dlg->m_strMacId, kMac);
    // The 16 characters reach the member before the length check refuses them. Copying runs in the
    // order MAC, address, SSID and stops there.
    EXPECT_EQ(dlg->m_strIpAddress, "1234567890123456");
    EXPECT_EQ(dlg->m_strSsid, "") << "entries after the refused one are not read";
    EXPECT_FALSE(dlg->m_socket.m_bReady);
}

TEST_F(ModalRun, EscapeAndTheSystemCloseEndWithoutCopying) {
    const std::vector<std::pair<const char*, std::function<void(WindowHandle)>>> ways = {
        {"Esc", [&](WindowHandle h) { host.PressEsc(h); }},
        {"system Close", [&](WindowHandle h) { host.SysCommand(h, HeadlessHost::kScClose); }},
    };
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    for (const auto& way : ways) {
        const std::function<void(WindowHandle)>& cancel = way.second;
        SCOPED_TRACE(way.first);
        // The host is shared by both turns, while Run builds a new dialog for each, so only the
        // host's record needs clearing.
        host.boxes.clear();
        bool aboutOpened = false;
        // The system Close arrives by the same route as the About item, so this shows that it is
        // not mistaken for it.
        onAbout = [&](WindowHandle) { aboutOpened = true; };
        const int code = Run([&](WindowHandle h) {
            host.Type(h, IDC_MAC_ID, kMac);
            cancel(h);
        });
        EXPECT_EQ(code, 2);
        EXPECT_EQ(dlg->m_strMacId, "");
        EXPECT_TRUE(host.boxes.empty());
        EXPECT_FALSE(aboutOpened);
    }
}

TEST_F(ModalRun, HelpGoesOutForTheMainWindowWithEachDialogsContext) {
    WindowHandle mainWindow = kNoWindow;
    Run([&](WindowHandle h) {
        mainWindow = h;
        host.PressF1(h);
        // Set before the About command below, because the box is driven from inside that command.
        onAbout = [&](WindowHandle about) {
            host.PressF1(about);
            host.Click(about, IDOK);
        };
        host.MenuCommand(h, ID_HELP_CONTENTS);
        host.MenuCommand(h, ID_HELP_ABOUT);
        host.EndModal(h, 2);
    });
    std::vector<std::pair<unsigned, unsigned>> calls;
    for (const HeadlessHost::HelpCall& call : host.helpCalls) {
        // F1 pressed in the About box is also sent with the main window's handle, not the box's
        // own.
        EXPECT_EQ(call.window, mainWindow);
        calls.emplace_back(call.command, call.data);
    }
    // In call order: F1 in the main window (102), Contents, F1 in the About box (100), then the
    // release when the window ends. Each context is 0x20000 plus the dialog's number.
    EXPECT_EQ(calls, (std::vector<std::pair<unsigned, unsigned>>{
                         {HELP_CONTEXT, 0x20000 + 102},
                         {HELP_FINDER, 0},
                         {HELP_CONTEXT, 0x20000 + 100},
                         {HELP_QUIT, 0},
                     }));
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(ModalRun, RefusedHelpSaysSo) {
    host.helpSucceeds = false;
    Run([&](WindowHandle h) {
        host.MenuCommand(h, ID_HELP_CONTENTS);
        host.PressEsc(h);
    });
    // Contents, then the release when the window goes.
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"Failed to launch help.", "Failed to launch help."}));
    EXPECT_EQ(host.boxes[0].icon, BoxIcon::Warning);
}

// The accepted range matches a comparison that ignores the low four bits: 16 (0x10) and 31 (0x1F)
// both reduce to 0x10, while 15 gives 0 and 32 gives 0x20. The higher bits still count, so 0x1010
// opens nothing.
TEST_F(ModalRun, SystemMenuItemsSixteenToThirtyOneOpenTheAboutBox) {
    std::vector<unsigned> opened;
    unsigned current = 0;
    Run([&](WindowHandle h) {
        onAbout = [&](WindowHandle about) {
            EXPECT_EQ(host.Find(about)->tpl.id, IDD_ABOUTBOX);
            EXPECT_EQ(host.Find(about)->owner, h);
            // Records the id being sent, so the final list shows which ids opened a box and that
            // each did so once.
            opened.push_back(current);
            // Closes only the About box; the main window stays open for the remaining ids.
            host.PressEsc(about);
        };
        for (unsigned id : {15u, 16u, 31u, 32u, 0x1010u}) {
            current = id;
            host.SysCommand(h, id);
        }
        host.EndModal(h, 2);
    });
    EXPECT_EQ(opened, (std::vector<unsigned>{16u, 31u}));
}

}  // namespace
