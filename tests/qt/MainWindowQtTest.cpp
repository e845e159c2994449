// The main window and the About box over the Qt host, as a user meets them:
// the state after opening, the function buttons, the ways the run ends, the
// Help menu and F1. The action button is never pressed here (no traffic).

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "QtTestSupport.h"
#include "app/StartupSettings.h"
#include "framework/Application.h"
#include "qt/QtDialogWindow.h"
#include "qt/QtHost.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace {

// Runs the real dialog over the real Qt host, with settings and help page in a temporary
// directory. The members are built in declaration order: dir comes first because the store and the
// program path are derived from it, and dlg is created last, in the constructor body.
class QtMainWindow : public ::testing::Test {
protected:
    QtMainWindow()
        : store((dir.Path() / "config").string()),
          app(host, store, (dir.Path() / "Zerant").string()) {
        // The start-up creates the settings path that the endpoint opens.
        ReadStartupPort(store, app.Title());
        // Records the address instead of starting a browser. Returning true tells the host that
        // the page was opened, so no failure box follows.
        host.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        // Created after ReadStartupPort, because the settings path must exist by the time the
        // dialog's endpoint opens it.
        dlg = std::make_unique<CZerantDlg>(app, 2887);
    }

    // The host looks for the page beside the program path given to app. A test that leaves this
    // call out gets the failure box instead.
    void WriteHelpPage() { std::ofstream(dir.Path() / "Zerant.html") << "<html></html>\n"; }
    // The lookup result is used unchecked by the helpers below, and the host returns null for a
    // handle it does not know. Call them while the window exists, that is, inside the function
    // given to Run.
    QtDialogWindow* Main() const { return host.Window(dlg->Handle()); }
    QWidget* Control(int id) const { return Main()->Control(id); }
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(Control(id)); }
    // Positions in the Help menu count the separator: 0 is Contents and 2 is About.
    QAction* HelpItem(int index) const {
        return Main()->MenuBar()->actions().at(0)->menu()->actions().at(index);
    }
    // Runs the window; drive(mainWindow) runs once it shows.
    int Run(std::function<void(QWidget*)> drive) {
        // Must be set up before DoModal, which does not return until the window closes. For the
        // same reason drive has to end the dialog itself, by Esc, the close box or Exit.
        WhenModalOpens(nullptr, std::move(drive));
        return dlg->DoModal();
    }

    TempDir dir;
    QtHost host;
    FileSettingsStore store;
    Application app;
    std::unique_ptr<CZerantDlg> dlg;
    std::vector<QUrl> opened;
};

TEST_F(QtMainWindow, OpensInGetModeWithTheFocusInTheMacEntry) {
    Run([&](QWidget* window) {
        EXPECT_EQ(window, Main());
        EXPECT_FALSE(window->windowIcon().isNull());
        for (int id : {IDC_MAC_ID, IDC_ACTION, IDC_EXIT, IDC_GET_IP_MODE, IDC_SET_PARAMS_MODE})
            EXPECT_TRUE(host.IsEnabled(dlg->Handle(), id)) << id;
        // An entry that the host reports as disabled is shown as read-only and taken out of the
        // tab order, so its text can still be read.
        for (int id : {IDC_IP_ADDRESS, IDC_SSID}) {
            EXPECT_FALSE(host.IsEnabled(dlg->Handle(), id)) << id;
            EXPECT_TRUE(Edit(id)->isReadOnly()) << "readable, takes no typing";
            EXPECT_FALSE(Edit(id)->focusPolicy() & Qt::TabFocus) << "no tab stop";
        }
        EXPECT_TRUE(host.IsChecked(dlg->Handle(), IDC_GET_IP_MODE));
        EXPECT_FALSE(host.IsChecked(dlg->Handle(), IDC_SET_PARAMS_MODE));
        EXPECT_EQ(qobject_cast<QPushButton*>(Control(IDC_ACTION))->text(), "Get IP Address");
        EXPECT_EQ(window->focusWidget(), Control(IDC_MAC_ID));
        // Six pairs and five dashes make 17 characters, so the X is the eighteenth and is dropped.
        QTest::keyClicks(Edit(IDC_MAC_ID), "00-40-96-0a-0b-0cX");
        EXPECT_EQ(Edit(IDC_MAC_ID)->text(), "00-40-96-0a-0b-0c") << "the limit of 17 is set";
        PressKey(window, Qt::Key_Escape);
    });
}

TEST_F(QtMainWindow, FunctionButtonsSwitchModesByMouse) {
    Run([&](QWidget* window) {
        QTest::keyClicks(Edit(IDC_MAC_ID), "00-40-96-0a-0b-0c");
        // Clicks near the top left corner, because a radio button reacts on its mark and text, and
        // the middle of a wide control can lie outside both.
        QTest::mouseClick(Control(IDC_SET_PARAMS_MODE), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(dlg->m_bGetMode, 0);
        EXPECT_TRUE(host.IsEnabled(dlg->Handle(), IDC_IP_ADDRESS));
        EXPECT_TRUE(host.IsEnabled(dlg->Handle(), IDC_SSID));
        EXPECT_FALSE(Edit(IDC_IP_ADDRESS)->isReadOnly());
        EXPECT_TRUE(Edit(IDC_IP_ADDRESS)->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(qobject_cast<QPushButton*>(Control(IDC_ACTION))->text(), "Set Parameters");
        // Filled in so that the way back to get mode has something to clear.
        QTest::keyClicks(Edit(IDC_IP_ADDRESS), "127.0.0.9");
        QTest::keyClicks(Edit(IDC_SSID), "home");

        QTest::mouseClick(Control(IDC_GET_IP_MODE), Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(dlg->m_bGetMode, 1);
        EXPECT_EQ(Edit(IDC_IP_ADDRESS)->text(), "");
        EXPECT_EQ(Edit(IDC_SSID)->text(), "");
        EXPECT_EQ(Edit(IDC_MAC_ID)->text(), "") << "unsaved typing replaced by the member";
        EXPECT_FALSE(host.IsEnabled(dlg->Handle(), IDC_IP_ADDRESS));
        // The click has to leave exactly one of the two function buttons checked, so both are
        // looked at.
        EXPECT_TRUE(host.IsChecked(dlg->Handle(), IDC_GET_IP_MODE));
        EXPECT_FALSE(host.IsChecked(dlg->Handle(), IDC_SET_PARAMS_MODE));
        EXPECT_EQ(qobject_cast<QPushButton*>(Control(IDC_ACTION))->text(), "Get IP Address");
        PressKey(window, Qt::Key_Escape);
    });
}

TEST_F(QtMainWindow, EscClosesWithoutCopyingTheEntries) {
    const int code = Run([&](QWidget* window) {
        QTest::keyClicks(Edit(IDC_MAC_ID), "00-40-96-0a-0b-0c");
        PressKey(window, Qt::Key_Escape);
    });
    EXPECT_EQ(code, IDCANCEL);
    // The window has closed by now, so the member shows whether the typed text was taken over. Esc
    // must leave it at its initial empty value.
    EXPECT_EQ(dlg->m_strMacId, "");
}

TEST_F(QtMainWindow, CloseBoxClosesWithoutCopyingTheEntries) {
    const int code = Run([&](QWidget* window) {
        QTest::keyClicks(Edit(IDC_MAC_ID), "00-40-96-0a-0b-0c");
        // Goes through the window's close event instead of a key, and must end with the same code
        // as Esc.
        window->close();
    });
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(dlg->m_strMacId, "");
}

TEST_F(QtMainWindow, ExitCopiesTheEntriesFirst) {
    const int code = Run([&](QWidget*) {
        QTest::keyClicks(Edit(IDC_MAC_ID), "00-40-96-0a-0b-0c");
        // Exit is the one ending here that returns IDOK, and it moves the typed address into the
        // member before the window goes.
        QTest::mouseClick(Control(IDC_EXIT), Qt::LeftButton);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(dlg->m_strMacId, "00-40-96-0a-0b-0c");
}

TEST_F(QtMainWindow, HelpAboutOpensTheAboutBoxCentredOverTheMainWindowWithF1Help) {
    WriteHelpPage();
    bool aboutSeen = false;
    Run([&](QWidget* window) {
        // Set up before the menu item is triggered, because trigger() does not return while the
        // About box is open.
        WhenModalOpens(window, [&](QWidget* about) {
            aboutSeen = true;
            EXPECT_EQ(about->windowTitle(), "About Zerant");
            EXPECT_EQ(about->parentWidget(), window);
            const QRect main = window->frameGeometry();
            const QRect box = about->frameGeometry();
            // The offset is measured between the two outer frames, so it holds wherever the main
            // window stands. With a main frame 500 wide and a box 300 wide, the box starts 100 to
            // the right.
            EXPECT_EQ(box.topLeft() - main.topLeft(),
                      QPoint((main.width() - box.width()) / 2, (main.height() - box.height()) / 2));
            EXPECT_EQ(host.ActiveWindow(), host.HandleOf(about));
            // F1 is pressed in the box, not in the main window, and the anchor checked at the end
            // shows that the help topic follows the window that got the key.
            PressKey(about, Qt::Key_F1);
            PressKey(about, Qt::Key_Escape);
        });
        HelpItem(2)->trigger();
        // Without this flag the test would pass even if the box never opened and the checks inside
        // the callback never ran.
        EXPECT_TRUE(aboutSeen);
        // The Esc that closed the About box must not have closed the main window behind it.
        EXPECT_TRUE(window->isVisible());
        PressKey(window, Qt::Key_Escape);
    });
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].fragment(), "about-box");
}

TEST_F(QtMainWindow, HelpOpensThePageAtTheWindowsAnchor) {
    WriteHelpPage();
    Run([&](QWidget* window) {
        // F1 asks for the topic of the window, while the Contents item asks for the page without
        // an anchor. The order of these two calls is the order of the entries in opened.
        PressKey(window, Qt::Key_F1);
        HelpItem(0)->trigger();
        PressKey(window, Qt::Key_Escape);
    });
    ASSERT_EQ(opened.size(), 2u);
    const QUrl page =
        QUrl::fromLocalFile(QString::fromStdString((dir.Path() / "Zerant.html").string()));
    // The fragment is removed first, so this compares the file and the next check compares the
    // anchor.
    EXPECT_EQ(opened[0].adjusted(QUrl::RemoveFragment), page);
    EXPECT_EQ(opened[0].fragment(), "main-window");
    EXPECT_EQ(opened[1], page) << "contents: the page itself";
}

// No help page is written here, so the host finds no file and shows the box without calling
// openUrl.
TEST_F(QtMainWindow, MissingHelpPageShowsTheFailureBox) {
    std::string text;
    Run([&](QWidget* window) {
        // The box is modal too, so the function that dismisses it must be waiting before F1 is
        // pressed.
        WhenModalOpens(window, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text().toStdString();
            EXPECT_EQ(box->windowTitle(), "Zerant");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            box->button(QMessageBox::Ok)->click();
        });
        PressKey(window, Qt::Key_F1);
        PressKey(window, Qt::Key_Escape);
    });
    EXPECT_EQ(text, "Failed to launch help.");
    EXPECT_TRUE(opened.empty());
}

}  // namespace

namespace {

// The desktop's opener starts but ends with a failure (no browser can show
// the page): the failure box comes once it has ended.
TEST(QtHelpOpener, OpenerThatEndsWithAFailureShowsTheFailureBox) {
    // Built by hand instead of with the fixture, because openUrl has to keep its default so that
    // the host really starts the desktop's opener.
    TempDir dir;
    std::ofstream(dir.Path() / "Zerant.html") << "<html></html>\n";
    const auto bin = dir.Path() / "bin";
    std::filesystem::create_directories(bin);
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before anything runs it.
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 4\n";
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    // The directory goes in front so that this xdg-open is found before an installed one. The old
    // path stays behind it for other programs.
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);

    QtHost host;
    FileSettingsStore store((dir.Path() / "config").string());
    Application app(host, store, (dir.Path() / "Zerant").string());
    ReadStartupPort(store, app.Title());
    CZerantDlg dlg(app, 2887);
    std::string text, caption;
    WhenModalOpens(nullptr, [&](QWidget* window) {
        WhenModalOpens(window, [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            text = box->text().toStdString();
            caption = box->windowTitle().toStdString();
            box->button(QMessageBox::Ok)->click();
        });
        PressKey(window, Qt::Key_F1);
        // The failure is known only when the script has ended, after F1 has returned. Waiting
        // keeps the main window open and lets events run, up to five seconds, until the box has
        // been seen and dismissed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !text.empty(); }, 5000));
        PressKey(window, Qt::Key_Escape);
    });
    dlg.DoModal();
    // The environment belongs to the whole process, so the old path is put back for the tests that
    // follow.
    qputenv("PATH", path);
    EXPECT_EQ(text, "Failed to launch help.");
    EXPECT_EQ(caption, "Zerant");
}

}  // namespace
