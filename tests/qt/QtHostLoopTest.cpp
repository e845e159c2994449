// Boxes, timers and socket watches of the Qt host: a box answers as asked
// and keeps ticks and socket notifications coming while it is open.

#include <sys/socket.h>
#include <unistd.h>

#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "QtTestSupport.h"
#include "qt/HelpLocator.h"
#include "qt/QtDialogWindow.h"
#include "qt/QtHost.h"
#include "support/TempDir.h"
#include "ui/Resources.h"

namespace {

// One row of the box table. The name becomes the suffix of the test's name, so it must be unique
// and hold only letters, digits or underscores. The default button and the expected answer are
// dialog ids such as IDYES, while the key is a Qt key code.
struct BoxCase {
    const char* name;
    BoxButtons buttons;
    int defaultButton;
    int key;  // pressed in the box
    int expected;
};

// A style that puts icons on dialog buttons, as desktop themes do.
class IconButtonStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Just this hint is forced on; other hints go to the wrapped style, so the box otherwise
        // behaves as usual.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// Runs each case under the icon-giving style, so that a box without button icons owes this to the
// host and not to a plain test style.
class BoxAnswers : public ::testing::TestWithParam<BoxCase> {
protected:
    void SetUp() override {
        // The name is kept rather than the pointer, because QApplication deletes the old style
        // when a new one is set. TearDown builds the style again from this name.
        styleName = QApplication::style()->name();
        QApplication::setStyle(new IconButtonStyle);
    }
    void TearDown() override { QApplication::setStyle(styleName); }
    QString styleName;
};

TEST_P(BoxAnswers, GiveTheButtonChosen) {
    const BoxCase& c = GetParam();
    QtHost host;
    RecordingEvents events;
    const WindowHandle w = host.CreateDialogWindow(MainDialogTemplate(), kNoWindow, events);
    // Under Qt's automatic text format these tags would be rendered as bold type, so the text
    // checks that the host asks for plain text.
    BoxRequest box{w,         "Configuration Error", "<b>not markup</b>",
                   c.buttons, BoxIcon::Information,  c.defaultButton};
    // This has to be set up before ShowBox, which returns only once the box is answered. The
    // lambda runs from a timer inside the box's own event loop.
    WhenModalOpens(nullptr, [&](QWidget* modal) {
        auto* shown = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->windowTitle(), "Configuration Error");
        EXPECT_EQ(shown->text(), "<b>not markup</b>");
        EXPECT_EQ(shown->textFormat(), Qt::PlainText);
        EXPECT_EQ(shown->icon(), QMessageBox::Information);
        EXPECT_EQ(shown->parentWidget(), host.Window(w));
        // Buttons are words only, like the window's own.
        for (const QAbstractButton* button : shown->buttons())
            EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
        // The key goes to whatever holds the focus, so Enter tests the default button the host
        // chose: with IDNO as default, Return must give IDNO.
        QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown,
                        static_cast<Qt::Key>(c.key));
    });
    EXPECT_EQ(host.ShowBox(box), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxAnswers,
    ::testing::Values(BoxCase{"OkByEnter", BoxButtons::Ok, IDOK, Qt::Key_Return, IDOK},
                      BoxCase{"OkByEsc", BoxButtons::Ok, IDOK, Qt::Key_Escape, IDOK},
                      BoxCase{"YesIsTheDefault", BoxButtons::YesNo, IDYES, Qt::Key_Return, IDYES},
                      BoxCase{"NoAsDefault", BoxButtons::YesNo, IDNO, Qt::Key_Return, IDNO},
                      BoxCase{"EscAnswersNo", BoxButtons::YesNo, IDYES, Qt::Key_Escape, IDNO}),
    [](const ::testing::TestParamInfo<BoxCase>& p) { return std::string(p.param.name); });

TEST(QtHostLoop, OpenBoxKeepsTheTimerTickingAndTheSocketWatched) {
    QtHost host;
    RecordingEvents events;
    const WindowHandle w = host.CreateDialogWindow(MainDialogTemplate(), kNoWindow, events);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
    int readable = 0;
    // A datagram socket keeps each write as a separate message, so reading one byte empties the
    // socket again and the handler runs once per write.
    host.WatchReadable(pair[0], [&] {
        char byte;
        EXPECT_EQ(read(pair[0], &byte, 1), 1);  // one datagram per notification
        ++readable;
    });
    // The timer belongs to w although the box below has no owner. At 100 ms a tick, about six are
    // due before the click at 650 ms; asking for four leaves room for a slow machine.
    host.StartTimer(w, 1, 100);

    QTimer::singleShot(150, [&] { ASSERT_EQ(write(pair[1], "x", 1), 1); });
    // Runs in the box's event loop and ends it. The cast guards against a modal widget that is not
    // a message box.
    QTimer::singleShot(650, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(
        host.ShowBox(BoxRequest{kNoWindow, "Zerant", "wait", BoxButtons::Ok, BoxIcon::None, IDOK}),
        IDOK);
    EXPECT_GE(events.timerTicks.size(), 4u);
    EXPECT_EQ(events.timerTicks.front(), 1u);
    EXPECT_EQ(readable, 1);

    // Disabled, the watch stays quiet; ended from inside its own handler, it
    // is gone for good.
    host.EnableWatch(pair[0], false);
    // Nobody reads this byte while the watch is disabled, so it stays queued for the watch set
    // next.
    ASSERT_EQ(write(pair[1], "y", 1), 1);
    QTest::qWait(50);
    EXPECT_EQ(readable, 1);
    // The queued byte triggers the new handler, which takes the count from 1 to 2. It does not
    // read, so the descriptor stays readable and only Unwatch keeps the handler from running
    // again.
    host.WatchReadable(pair[0], [&] {
        ++readable;
        host.Unwatch(pair[0]);
    });
    (void)QTest::qWaitFor([&] { return readable == 2; }, 2000);
    ASSERT_EQ(write(pair[1], "z", 1), 1);
    QTest::qWait(50);
    EXPECT_EQ(readable, 2);
    close(pair[0]);
    close(pair[1]);
}

TEST(QtHostLoop, TimerEndsWithItsWindow) {
    QtHost host;
    RecordingEvents events;
    const WindowHandle w = host.CreateDialogWindow(MainDialogTemplate(), kNoWindow, events);
    host.StartTimer(w, 1, 10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !events.timerTicks.empty(); }, 2000));
    host.DestroyWindow(w);
    // Counted after the window is gone, so ticks delivered earlier do not matter. The 50 ms wait
    // spans five periods of the 10 ms timer.
    const std::size_t ticks = events.timerTicks.size();
    QTest::qWait(50);
    EXPECT_EQ(events.timerTicks.size(), ticks);
}

TEST(HelpLocatorTest, FindsThePageNextToTheExecutableThenTheInstalledOne) {
    TempDir dir;
    const auto bin = dir.Path() / "bin";
    const auto share = dir.Path() / "share" / "zerant";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(share);
    // Built before any page exists and used throughout, so each lookup must see the files as they
    // are at that moment.
    const HelpLocator locator(QString::fromStdString(bin.string()),
                              {&MainDialogTemplate(), &AboutDialogTemplate()});
    const std::string helpPath = (bin / "Zerant.HLP").string();
    auto page = [](const std::filesystem::path& p) {
        return QFileInfo(QString::fromStdString(p.string())).absoluteFilePath();
    };

    EXPECT_TRUE(locator.FindPage(helpPath).isEmpty()) << "no page at all";
    EXPECT_TRUE(locator.UrlFor(helpPath, HELP_FINDER, 0).isEmpty());
    // The temporary stream closes at the end of the statement, so the page is on disk before the
    // next lookup.
    std::ofstream(share / "Zerant.html") << "installed";
    EXPECT_EQ(locator.FindPage(helpPath), page(bin / ".." / "share" / "zerant" / "Zerant.html"));
    EXPECT_EQ(locator.FindPage((bin / "Tool.HLP").string()),
              page(bin / ".." / "share" / "zerant" / "Zerant.html"))
        << "another title falls back to the installed page";
    // Both pages exist from here on, and the one beside the executable must win.
    std::ofstream(bin / "Zerant.html") << "built";
    EXPECT_EQ(locator.FindPage(helpPath), page(bin / "Zerant.html"));
    EXPECT_EQ(locator.FindPage("Zerant.HLP"), page(bin / "Zerant.html"))
        << "a bare name is looked for in the executable's directory";

    struct Case {
        unsigned command, data;
        const char* fragment;  // nullptr: nothing opens
    };
    // An unknown dialog, such as base plus 999, still opens the page but without a fragment,
    // whereas HELP_QUIT and the unknown command 99 give an empty URL.
    for (const Case& c : {Case{HELP_FINDER, 0, ""},
                          Case{HELP_CONTEXT, kHelpDialogBase + IDD_ZERANT_DIALOG, "main-window"},
                          Case{HELP_CONTEXT, kHelpDialogBase + IDD_ABOUTBOX, "about-box"},
                          Case{HELP_CONTEXT, kHelpDialogBase + 999, ""},
                          Case{HELP_QUIT, 0, nullptr}, Case{99, 0, nullptr}}) {
        const QUrl url = locator.UrlFor(helpPath, c.command, c.data);
        EXPECT_EQ(url.isEmpty(), c.fragment == nullptr) << c.command << " " << c.data;
        if (c.fragment) {
            EXPECT_EQ(url.fragment(), c.fragment) << c.data;
            EXPECT_EQ(url.toLocalFile(), page(bin / "Zerant.html"));
        }
    }
}

TEST(HelpLocatorTest, HostReleasesHelpWithoutOpeningAnythingAndReportsFailures) {
    QtHost host;
    int opens = 0;
    // Counts the attempts and plays a browser that fails to start.
    host.openUrl = [&](const QUrl&) {
        ++opens;
        return false;
    };
    EXPECT_TRUE(host.Help(kNoWindow, "/nowhere/Zerant.HLP", HELP_QUIT, 0));
    EXPECT_FALSE(host.Help(kNoWindow, "/nowhere/Zerant.HLP", HELP_FINDER, 0)) << "no page";
    TempDir dir;
    std::ofstream(dir.Path() / "Zerant.html") << "page";
    EXPECT_FALSE(host.Help(kNoWindow, (dir.Path() / "Zerant.HLP").string(), HELP_FINDER, 0))
        << "the browser did not start";
    // Only the last call got as far as opening a URL: HELP_QUIT succeeds without one, and the
    // missing page fails before it.
    EXPECT_EQ(opens, 1);
}

}  // namespace
