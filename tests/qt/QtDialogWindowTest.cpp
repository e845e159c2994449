// Dialog templates realised by the Qt host: every control against its
// template, the window's frame, tab order, entry limits and the keys.

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <fstream>
#include <memory>

#include "QtTestSupport.h"
#include "qt/DialogUnits.h"
#include "qt/QtDialogWindow.h"
#include "qt/QtHost.h"
#include "support/TempDir.h"
#include "ui/Resources.h"

namespace {

// Holds one host, a recorder for the commands and help requests it reports, and the handle of the
// window opened last.
class QtWindowTest : public ::testing::Test {
protected:
    // Overwrites w. After a second call the helpers and checks that use w refer to the newer
    // window, though the earlier one has not been destroyed.
    QtDialogWindow* Open(const DialogTemplate& tpl) {
        w = host.CreateDialogWindow(tpl, kNoWindow, events);
        return host.Window(w);
    }
    // Null when the control is not a line edit, so a wrong id shows up at the first use of the
    // result.
    QLineEdit* Edit(int id) const { return qobject_cast<QLineEdit*>(host.Window(w)->Control(id)); }

    QtHost host;
    RecordingEvents events;
    WindowHandle w = kNoWindow;
};

// The switch has no default branch, so a compiler can warn when a new control kind is not handled
// here.
const char* ClassFor(ControlKind kind) {
    switch (kind) {
        case ControlKind::StaticText:
        case ControlKind::StaticIcon:
            return "QLabel";
        case ControlKind::Edit:
            return "QLineEdit";
        case ControlKind::GroupBox:
            return "QGroupBox";
        case ControlKind::RadioButton:
            return "QRadioButton";
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            return "QPushButton";
    }
    // Reached for a value outside the enumerators. The empty name equals no widget class, so the
    // comparison fails.
    return "";
}

std::string ShownText(const QWidget* widget) {
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text().toStdString();
    // QAbstractButton covers push buttons and radio buttons alike. The text is returned as stored,
    // with its ampersand, and so can be compared with the template directly.
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title().toStdString();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text().toStdString();
    return {};
}

// Recomputes the scale from the font, so the test holds with whatever font the machine provides.
TEST(DialogUnitsTest, ScalesByAQuarterCharacterAcrossAndAnEighthDownRounded) {
    QFont font = DialogUnits::FontFor(MainDialogTemplate());
    const DialogUnits units(font);
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of 52 letters, rounded in whole numbers: a total of 390 gives 390 / 26 =
    // 15, then (15 + 1) / 2 = 8. An ASSERT, because the values below build on it.
    ASSERT_EQ(units.BaseX(), (letters / 26 + 1) / 2);
    // Every label of the main window fits its control in this font.
    const DialogTemplate& tpl = MainDialogTemplate();
    for (const ControlTemplate& c : tpl.controls) {
        if (c.kind == ControlKind::StaticText) {
            EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(c.text)), units.X(c.cx))
                << c.text;
        }
    }
    ASSERT_EQ(units.BaseY(), metrics.height());
    struct Case {
        int units, expectX, expectY;
    };
    // Adding half the divisor rounds to the nearest pixel. With a base width of 7, one unit across
    // is (7 + 2) / 4 = 2 pixels. With a base height of 15, four units down are (60 + 4) / 8 = 8,
    // the same as 15 / 2 plus 1 for the odd height.
    const int bx = units.BaseX(), by = units.BaseY();
    for (const Case& c :
         {Case{0, 0, 0}, Case{4, bx, by / 2 + (by % 2 ? 1 : 0)}, Case{8, 2 * bx, by},
          Case{316, (316 * bx + 2) / 4, (316 * by + 4) / 8}, Case{1, (bx + 2) / 4, (by + 4) / 8}}) {
        EXPECT_EQ(units.X(c.units), c.expectX) << c.units;
        EXPECT_EQ(units.Y(c.units), c.expectY) << c.units;
    }
}

// The parameter is a pointer that is kept until the tests run, so the template it points to has to
// outlive the registration.
class TemplateRealisation : public QtWindowTest,
                            public ::testing::WithParamInterface<const DialogTemplate*> {};

TEST_P(TemplateRealisation, EveryControlHasItsKindTextAndGeometry) {
    const DialogTemplate& tpl = *GetParam();
    QtDialogWindow* window = Open(tpl);
    ASSERT_NE(window, nullptr);
    // Taken from the window's own font, so the geometry is measured against what the window really
    // uses.
    const DialogUnits units(window->font());
    // The content area is compared, not the window, because a menu bar adds height outside the
    // template's size.
    EXPECT_EQ(window->Content()->size(), QSize(units.X(tpl.cx), units.Y(tpl.cy)));
    EXPECT_EQ(window->windowTitle().toStdString(), tpl.caption);

    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        const ControlTemplate& c = tpl.controls[i];
        SCOPED_TRACE(testing::Message() << tpl.id << " control " << i << " id " << c.id);
        // Found by its position in the template, so a control can be checked whatever its id is.
        const QWidget* widget = window->ControlAt(i);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(window->Content()->isAncestorOf(widget));
        // An exact name: a subclass that declares Q_OBJECT would report its own name and fail
        // here.
        EXPECT_STREQ(widget->metaObject()->className(), ClassFor(c.kind));
        // Position and size are each scaled and rounded on their own. The placed rectangle below
        // is mapped to the content area, because the position of a control inside a group box is
        // relative to that box.
        const QRect expected(units.X(c.x), units.Y(c.y), units.X(c.cx), units.Y(c.cy));
        // Placed as the template says, also inside a group box.
        const QRect placed(widget->mapTo(window->Content(), QPoint(0, 0)), widget->size());
        if (c.kind == ControlKind::StaticIcon) {
            // An icon control takes its icon's size at the template's place.
            EXPECT_EQ(placed, QRect(expected.topLeft(), QSize(32, 32)));
            const QLabel* label = qobject_cast<const QLabel*>(widget);
            EXPECT_FALSE(label->pixmap().isNull());
        } else {
            EXPECT_EQ(placed, expected);
            EXPECT_EQ(ShownText(widget), c.text);
        }
        EXPECT_TRUE(widget->isEnabled());
        const bool tabs = widget->focusPolicy() & Qt::TabFocus;
        // Checked in both directions: a control without a tab stop in its template must not accept
        // Tab either.
        EXPECT_EQ(tabs, c.tabStop);
        if (c.kind == ControlKind::RadioButton) {
            // Never takes the focus, so a click cannot make it a tab stop.
            EXPECT_EQ(widget->focusPolicy(), Qt::NoFocus);
        }
        if (c.kind == ControlKind::DefPushButton || c.kind == ControlKind::PushButton) {
            const auto* button = qobject_cast<const QPushButton*>(widget);
            EXPECT_EQ(button->isDefault(), c.kind == ControlKind::DefPushButton);
            // In a dialog, Qt hands the default role to an autoDefault button that takes the
            // focus, which would move it away from the button the template names.
            EXPECT_FALSE(button->autoDefault());
        }
    }
}

TEST_P(TemplateRealisation, FrameIsFixedWithoutMaximiseAndMinimiseAsTemplated) {
    const DialogTemplate& tpl = *GetParam();
    QtDialogWindow* window = Open(tpl);
    window->show();
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint), tpl.minimizeBox);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    // A template without a menu has no menu bar, so nothing is added to the height.
    const int menuHeight = window->MenuBar() ? window->MenuBar()->sizeHint().height() : 0;
    EXPECT_EQ(window->size(), window->Content()->size() + QSize(0, menuHeight));
    EXPECT_EQ(window->MenuBar() != nullptr, tpl.menu != nullptr);
    window->hide();
}

// Starts at the first tab stop and presses Tab once for each stop. With stops A, B and C the
// visited list is A, B, C, A, so the wrap at the end is covered as well.
TEST_P(TemplateRealisation, TabVisitsTheTabStopsInTemplateOrder) {
    const DialogTemplate& tpl = *GetParam();
    QtDialogWindow* window = Open(tpl);
    std::vector<QWidget*> expected;
    for (std::size_t i = 0; i < tpl.controls.size(); ++i) {
        if (tpl.controls[i].tabStop)
            expected.push_back(window->ControlAt(i));
    }
    ASSERT_FALSE(expected.empty());
    // The application has a focus widget only while one of its windows is active, so the window
    // must be active before the focus is set or read.
    ASSERT_TRUE(ShowActive(window));
    expected.front()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The key goes to whichever widget has the focus at that moment, so each step continues
        // from where the last one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    expected.push_back(expected.front());  // round again
    EXPECT_EQ(visited, expected);
    window->hide();
}

// The name function knows two templates and calls anything but the main dialog "About". A third
// template needs a name of its own, because test names must be unique.
INSTANTIATE_TEST_SUITE_P(Dialogs, TemplateRealisation,
                         ::testing::Values(&MainDialogTemplate(), &AboutDialogTemplate()),
                         [](const ::testing::TestParamInfo<const DialogTemplate*>& p) {
                             return p.param->id == IDD_ZERANT_DIALOG ? std::string("Main")
                                                                     : std::string("About");
                         });

TEST_F(QtWindowTest, MenuBarCarriesTheHelpMenuAndReportsItsCommands) {
    QtDialogWindow* window = Open(MainDialogTemplate());
    ASSERT_NE(window->MenuBar(), nullptr);
    // The bar has to live inside the window, since the window's height is computed with it.
    EXPECT_FALSE(window->MenuBar()->isNativeMenuBar());
    const QList<QAction*> top = window->MenuBar()->actions();
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0]->text(), "&Help");
    const QList<QAction*> items = top[0]->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "&Contents");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::Key_F1)) << "shown beside Contents";
    // With this context the action answers the key only when the widget it belongs to has the
    // focus. The menu can thus show F1 while the key itself reaches the window as a help request.
    EXPECT_EQ(items[0]->shortcutContext(), Qt::WidgetShortcut) << "F1 stays the window's";
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "&About");
    items[0]->trigger();
    items[2]->trigger();
    EXPECT_EQ(events.commands, (std::vector<int>{ID_HELP_CONTENTS, ID_HELP_ABOUT}));
}

// The host knows no dialog of its own: another template gets the menu bar,
// the icon and the help topic that it carries, and none of the main window's.
TEST_F(QtWindowTest, AnotherTemplateGetsItsOwnMenuIconAndHelpTopic) {
    // The template refers to the menu and the icon by pointer, so both are locals that last to the
    // end of the test.
    const MenuTemplate menu{7, {{"&File", 0, {{"&Quit", 40001, {}, ""}}, ""}}};
    const IconTemplate icon{9, {{32, "zerant-32.png"}}};
    // A changed copy, so the shared main template stays as it is for the other tests.
    DialogTemplate tpl = MainDialogTemplate();
    tpl.id = 300;
    tpl.menu = &menu;
    tpl.icon = &icon;
    tpl.helpAnchor = "other";
    QtDialogWindow* window = Open(tpl);

    ASSERT_NE(window->MenuBar(), nullptr);
    const QList<QAction*> top = window->MenuBar()->actions();
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0]->text(), "&File");
    top[0]->menu()->actions().at(0)->trigger();
    EXPECT_EQ(events.commands, (std::vector<int>{40001}));

    // SetIcon accepts just the id that the window's own template carries. A different id leaves
    // the window without an icon instead of borrowing one.
    host.SetIcon(w, IDR_MAINFRAME, true);
    EXPECT_TRUE(window->windowIcon().isNull()) << "icon 128 is not this window's";
    host.SetIcon(w, 9, true);
    // At first the sizes up to its one picture's; once the window has been
    // painted, the larger ones too, each its own picture, not one scaled.
    const QList<QSize> first = window->windowIcon().availableSizes();
    EXPECT_EQ(first.size(), 2);
    EXPECT_TRUE(first.contains(QSize(16, 16)) && first.contains(QSize(32, 32)));
    window->show();
    // The larger pictures arrive after painting, which needs the event loop, so the test waits for
    // all six sizes instead of checking right after show().
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window->windowIcon().availableSizes().size() == 6; }, 5000));
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QImage shown = window->windowIcon().pixmap(size).toImage();
        const QImage picture(QStringLiteral(":/icons/zerant-%1.png").arg(size));
        // Both images are brought to one pixel format first, because images in different formats
        // do not compare as equal even when they look the same.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  picture.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << size;
    }
    window->hide();

    TempDir dir;
    std::ofstream(dir.Path() / "Zerant.html") << "page";
    std::vector<QUrl> opened;
    host.openUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    // The path names a .HLP file, and the host opens the .html page of the same name beside it.
    const std::string helpPath = (dir.Path() / "Zerant.HLP").string();
    EXPECT_TRUE(host.Help(w, helpPath, HELP_CONTEXT, tpl.HelpContext()));
    // The context number is matched against windows that are open. The main window's number finds
    // none here, so the page still opens but without an anchor.
    EXPECT_TRUE(host.Help(w, helpPath, HELP_CONTEXT, MainDialogTemplate().HelpContext()));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].fragment(), "other");
    EXPECT_EQ(opened[1].fragment(), "") << "the main window is not open";
}

TEST_F(QtWindowTest, LabelsShowAmpersandsOnlyWhereTheTemplateSaysSo) {
    QtDialogWindow* window = Open(AboutDialogTemplate());
    auto* version = qobject_cast<QLabel*>(window->ControlAt(1));
    ASSERT_TRUE(AboutDialogTemplate().controls[1].noPrefix);
    // A label with a buddy treats an ampersand as the mark of a shortcut letter. Without one the
    // text is shown as it stands, which the "R&D" check relies on.
    EXPECT_EQ(version->buddy(), nullptr);
    version->setText("R&D");
    EXPECT_EQ(version->text(), "R&D");
    EXPECT_EQ(version->textFormat(), Qt::PlainText);

    // From here on w is the main window, whose label has to pass its shortcut on to the MAC entry.
    Open(MainDialogTemplate());
    const auto* macLabel = qobject_cast<QLabel*>(host.Window(w)->Control(IDC_MAC_LABEL));
    EXPECT_EQ(macLabel->buddy(), host.Window(w)->Control(IDC_MAC_ID));
}

// Entries accept at most their limit, typed or pasted; text the program sets
// is kept whole.
TEST_F(QtWindowTest, EntriesRefuseCharactersBeyondTheirLimitTypedOrPasted) {
    Open(MainDialogTemplate());
    // The limits are the longest full texts: six pairs with five dashes make 17, and four groups
    // of three digits with three dots make 15.
    host.SetLimit(w, IDC_MAC_ID, 17);
    host.SetLimit(w, IDC_IP_ADDRESS, 15);
    struct Case {
        int id;
        std::string full;
    };
    for (const Case& c :
         {Case{IDC_MAC_ID, "00-40-96-0a-0b-0c"}, Case{IDC_IP_ADDRESS, "192.168.100.200"}}) {
        SCOPED_TRACE(c.id);
        QLineEdit* edit = Edit(c.id);
        QTest::keyClicks(edit, QString::fromStdString(c.full + "9"));
        EXPECT_EQ(host.GetText(w, c.id), c.full) << "typed";

        edit->clear();
        // Two characters too many on the clipboard. The paste has to be cut to the limit, not
        // refused as a whole.
        QApplication::clipboard()->setText(QString::fromStdString(c.full + "99"));
        edit->paste();
        EXPECT_EQ(host.GetText(w, c.id), c.full) << "pasted";

        // Two characters over the limit. Text set by the program is not cut, but typing cannot
        // make it longer.
        host.SetText(w, c.id, c.full + "XY");
        EXPECT_EQ(host.GetText(w, c.id), c.full + "XY") << "set by the program";
        QTest::keyClick(edit, Qt::Key_Z);
        EXPECT_EQ(host.GetText(w, c.id), c.full + "XY") << "no growth past the limit";
        // Two deletions from the end bring the text back to exactly its limit, so the following Z
        // must be refused: 19 - 2 = 17 for the MAC entry.
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Z);
        EXPECT_EQ(host.GetText(w, c.id), c.full) << "the limit holds again";
    }
    // The limits count bytes of UTF-8: a two-byte letter takes two places.
    struct ByteCase {
        const char* name;
        QString typed, pasted, kept;
    };
    const QString e = QString::fromUtf8("\xc3\xa9");             // é, two bytes
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");  // four bytes, two UTF-16 units
    // The first 15 bytes plus the two of é make 17, so the c is refused. Pasting 16 bytes plus é
    // would make 18, so é is left out whole. In the last case 14 + 4 is 18, so the four-byte
    // character goes, and the 0 after it goes too, because a paste is cut at the first character
    // that does not fit.
    for (const ByteCase& c : {
             ByteCase{"typed to the limit", "00-40-96-0a-0b-" + e + "c", "", "00-40-96-0a-0b-" + e},
             ByteCase{"pasted past it", "", "00-40-96-0a-0b-0" + e, "00-40-96-0a-0b-0"},
             ByteCase{"no half character", "", "00-40-96-0a-0b" + clef + "0", "00-40-96-0a-0b"},
         }) {
        SCOPED_TRACE(c.name);
        QLineEdit* edit = Edit(IDC_MAC_ID);
        edit->clear();
        for (QChar ch : c.typed) {
            // As a keyboard sends a letter: a key event with its text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
        if (!c.pasted.isEmpty()) {
            QApplication::clipboard()->setText(c.pasted);
            edit->paste();
        }
        EXPECT_EQ(edit->text(), c.kept);
        EXPECT_LE(edit->text().toUtf8().size(), 17);
    }
    // No limit was set for this entry in the test, so 300 characters must arrive complete.
    const std::string longSsid(300, 's');
    QTest::keyClicks(Edit(IDC_SSID), QString::fromStdString(longSsid));
    EXPECT_EQ(host.GetText(w, IDC_SSID), longSsid);
}

// Both buttons can be checked at once, or neither, when the program sets them. Code that calls
// SetCheck must therefore clear the other button itself.
TEST_F(QtWindowTest, SettingChecksNeverTouchesTheOtherRadioButton) {
    Open(MainDialogTemplate());
    host.SetCheck(w, IDC_GET_IP_MODE, true);
    host.SetCheck(w, IDC_SET_PARAMS_MODE, true);
    EXPECT_TRUE(host.IsChecked(w, IDC_GET_IP_MODE));
    EXPECT_TRUE(host.IsChecked(w, IDC_SET_PARAMS_MODE));
    host.SetCheck(w, IDC_GET_IP_MODE, false);
    host.SetCheck(w, IDC_SET_PARAMS_MODE, false);
    EXPECT_FALSE(host.IsChecked(w, IDC_GET_IP_MODE));
    EXPECT_FALSE(host.IsChecked(w, IDC_SET_PARAMS_MODE));
    EXPECT_TRUE(events.commands.empty()) << "setting a check is not a click";
}

TEST_F(QtWindowTest, ClickingARadioButtonChecksItClearsItsGroupAndReports) {
    QtDialogWindow* window = Open(MainDialogTemplate());
    host.SetCheck(w, IDC_GET_IP_MODE, true);
    std::vector<std::pair<bool, bool>> seen;
    // Reads both checks at the moment the command is reported, which a look after the click could
    // not show.
    events.onCommand = [&](int) {
        seen.emplace_back(host.IsChecked(w, IDC_GET_IP_MODE),
                          host.IsChecked(w, IDC_SET_PARAMS_MODE));
    };
    window->show();
    // The second click hits a button that is already chosen. It must report again, so the list
    // holds three commands and not two.
    for (int id : {IDC_SET_PARAMS_MODE, IDC_SET_PARAMS_MODE, IDC_GET_IP_MODE})
        QTest::mouseClick(window->Control(id), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(events.commands,
              (std::vector<int>{IDC_SET_PARAMS_MODE, IDC_SET_PARAMS_MODE, IDC_GET_IP_MODE}));
    EXPECT_EQ(seen,
              (std::vector<std::pair<bool, bool>>{{false, true}, {false, true}, {true, false}}))
        << "checked before the click is reported, also when already chosen";
    window->hide();
}

struct KeyCase {
    const char* name;
    int focusId;  // 0: the window
    int key;
    Qt::KeyboardModifiers mods;
    std::vector<int> commands;
    // The number of help requests expected. They are counted apart from the commands, so F1
    // expects an empty command list and a 1 here.
    int help;
};

class Keys : public QtWindowTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, RouteToTheirCommands) {
    const KeyCase& k = GetParam();
    QtDialogWindow* window = Open(MainDialogTemplate());
    // The window must be active, or setting the focus would not take effect for the key that
    // follows.
    ASSERT_TRUE(ShowActive(window));
    QWidget* focus = k.focusId ? window->Control(k.focusId) : window;
    focus->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(focus, static_cast<Qt::Key>(k.key), k.mods);
    // A mnemonic presses its button after a short animation: wait for the
    // commands it gives, or a while for a key that must give none.
    if (!k.commands.empty()) {
        (void)QTest::qWaitFor([&] { return events.commands.size() >= k.commands.size(); }, 2000);
    } else if (k.mods & (Qt::AltModifier | Qt::ControlModifier)) {
        // Proving that nothing happens takes a fixed wait: a late command from a shortcut would
        // otherwise arrive after the checks.
        QTest::qWait(300);
    }
    EXPECT_EQ(events.commands, k.commands);
    EXPECT_EQ(events.helpRequests, k.help);
    EXPECT_TRUE(window->isVisible()) << "only EndModal ends a run";
    window->hide();
}

// Enter in an entry presses the default button, but on Exit it presses Exit. The keypad key has
// its own code and is tested separately. Esc reports IDCANCEL though no control is clicked, and F1
// with Ctrl held asks for no help.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, Keys,
    ::testing::Values(
        KeyCase{"EnterInMacEntry", IDC_MAC_ID, Qt::Key_Return, {}, {IDC_ACTION}, 0},
        KeyCase{
            "KeypadEnterInSsidEntry", IDC_SSID, Qt::Key_Enter, Qt::KeypadModifier, {IDC_ACTION}, 0},
        KeyCase{"EnterOnExit", IDC_EXIT, Qt::Key_Return, {}, {IDC_EXIT}, 0},
        KeyCase{"EnterOnAction", IDC_ACTION, Qt::Key_Return, {}, {IDC_ACTION}, 0},
        KeyCase{"EscInEntry", IDC_MAC_ID, Qt::Key_Escape, {}, {IDCANCEL}, 0},
        KeyCase{"AltX", IDC_MAC_ID, Qt::Key_X, Qt::AltModifier, {IDC_EXIT}, 0},
        KeyCase{"F1", IDC_MAC_ID, Qt::Key_F1, {}, {}, 1},
        KeyCase{"Ctrl1ChoosesGetIpAddr",
                IDC_MAC_ID,
                Qt::Key_1,
                Qt::ControlModifier,
                {IDC_GET_IP_MODE},
                0},
        KeyCase{"Ctrl2ChoosesSetParameters",
                IDC_SSID,
                Qt::Key_2,
                Qt::ControlModifier,
                {IDC_SET_PARAMS_MODE},
                0},
        KeyCase{"CtrlF1", IDC_MAC_ID, Qt::Key_F1, Qt::ControlModifier, {}, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

// The function buttons keep their texts, places and missing tab stops; they
// sit in their group and each names the shortcut that chooses it, which
// leaves the focus where it was.
TEST_F(QtWindowTest, FunctionButtonsSitInTheirGroupAndNameTheirShortcuts) {
    QtDialogWindow* window = Open(MainDialogTemplate());
    ASSERT_TRUE(ShowActive(window));
    // The group box is fetched by its place in the template, so reordering the controls changes
    // this index. The class check below catches that before the parents are compared.
    const QWidget* group = window->ControlAt(6);
    ASSERT_STREQ(group->metaObject()->className(), "QGroupBox");
    struct Case {
        int id;
        const char* hint;
    };
    for (const Case& c : {Case{IDC_GET_IP_MODE, "Shortcut: Ctrl+1"},
                          Case{IDC_SET_PARAMS_MODE, "Shortcut: Ctrl+2"}}) {
        auto* radio = qobject_cast<QRadioButton*>(window->Control(c.id));
        // Both buttons must have the group box as their parent widget, not merely lie on top of
        // it.
        EXPECT_EQ(radio->parentWidget(), group);
        EXPECT_EQ(radio->toolTip(), c.hint);
        EXPECT_EQ(radio->accessibleDescription(), c.hint);
    }
    window->Control(IDC_MAC_ID)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window->Control(IDC_MAC_ID), Qt::Key_2, Qt::ControlModifier);
    (void)QTest::qWaitFor([&] { return host.IsChecked(w, IDC_SET_PARAMS_MODE); }, 2000);
    // The shortcut chooses the button while the user goes on typing in the same entry.
    EXPECT_EQ(QApplication::focusWidget(), window->Control(IDC_MAC_ID));
    EXPECT_TRUE(host.IsChecked(w, IDC_SET_PARAMS_MODE));
    window->hide();
}

TEST_F(QtWindowTest, EnterDoesNothingWhileTheDefaultButtonIsDisabled) {
    QtDialogWindow* window = Open(MainDialogTemplate());
    // Enter must not fall through to another button when the default one cannot be pressed.
    host.Enable(w, IDC_ACTION, false);
    EXPECT_FALSE(host.IsEnabled(w, IDC_ACTION));
    QTest::keyClick(window->Control(IDC_MAC_ID), Qt::Key_Return);
    EXPECT_TRUE(events.commands.empty());
}

TEST_F(QtWindowTest, CloseBoxTakesTheCancelPathAndLeavesTheWindowOpen) {
    QtDialogWindow* window = Open(MainDialogTemplate());
    window->show();
    // close() returns false because the window refuses the close event and reports IDCANCEL
    // instead. Whoever handles that command decides whether the window goes.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(events.commands, (std::vector<int>{IDCANCEL}));
    window->hide();
}

TEST_F(QtWindowTest, ModalRunShowsCentredOnTheScreenAndEndsOnlyWithEndModal) {
    QtDialogWindow* window = Open(MainDialogTemplate());
    host.SetIcon(w, IDR_MAINFRAME, true);
    EXPECT_FALSE(window->windowIcon().isNull());
    // The handler ends the run for Exit alone. IDCANCEL is ignored, so the run has to survive the
    // close() call below.
    events.onCommand = [&](int id) {
        if (id == IDC_EXIT)
            host.EndModal(w, 7);
    };
    QRect shownAt;
    QWidget* focusAtStart = nullptr;
    // RunModal blocks, so the checks are queued beforehand and run inside its event loop. The
    // frame and the focus are saved there because the window is hidden again once the run has
    // ended.
    QTimer::singleShot(50, [&] {
        shownAt = window->frameGeometry();
        focusAtStart = window->focusWidget();
        EXPECT_EQ(host.ActiveWindow(), w);
        window->close();  // the Cancel path is reported; the run goes on
        QTest::mouseClick(window->Control(IDC_EXIT), Qt::LeftButton);
    });
    // The number given to EndModal comes back unchanged as the result of the run.
    EXPECT_EQ(host.RunModal(w), 7);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(host.ActiveWindow(), kNoWindow);
    EXPECT_EQ(events.commands, (std::vector<int>{IDCANCEL, IDC_EXIT}));
    EXPECT_EQ(focusAtStart, window->Control(IDC_MAC_ID)) << "the first tab stop";
    const QRect area = window->screen()->availableGeometry();
    // Centred within the part of the screen free of panels, measured from that area's corner: in
    // an area 1280 wide, a frame of 480 starts 400 from the left.
    EXPECT_EQ(shownAt.topLeft() - area.topLeft(),
              QPoint((area.width() - shownAt.width()) / 2, (area.height() - shownAt.height()) / 2));
}

TEST_F(QtWindowTest, DestroyedWindowIsForgotten) {
    Open(MainDialogTemplate());
    // w keeps the old handle value on purpose. Calls with it must find no window and return plain
    // defaults: empty text, not enabled, and -1 from RunModal instead of a run that never ends.
    host.DestroyWindow(w);
    EXPECT_EQ(host.Window(w), nullptr);
    EXPECT_EQ(host.GetText(w, IDC_MAC_ID), "");
    EXPECT_FALSE(host.IsEnabled(w, IDC_MAC_ID));
    host.SetText(w, IDC_MAC_ID, "ignored");
    EXPECT_EQ(host.RunModal(w), -1);
}

}  // namespace
