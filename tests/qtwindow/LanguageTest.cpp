// The window in German and French, on the real display with its real fonts:
// the catalogues chosen by LANGUAGE as a user's locale chooses them, every
// label, radio and push button text inside its control's width, the labels
// shown and a time-out box in the language (kept as pictures in
// artifacts/), and English exactly as before without a catalogue.

#include <stdlib.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <map>

#include "QtTestSupport.h"
#include "RealDesktop.h"
#include "app/CZerantApp.h"
#include "qt/QtDialogWindow.h"
#include "qt/QtHost.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"
#include "system/UserCatalogue.h"
#include "system/posix/FileSettingsStore.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace {

struct Language {
    const char* code;
    std::map<int, QString> texts;  // control id: text shown
    QString noAnswer;
    QString ok;
};

const Language kLanguages[] = {
    {"de",
     {{IDC_MAC_LABEL, "Geräte-MAC:"},
      {IDC_IP_LABEL, "IP-Adresse:"},
      {IDC_GET_IP_MODE, "IP abfragen"},
      {IDC_SET_PARAMS_MODE, "Einstellen"},
      {IDC_EXIT, "&Beenden"}},
     "Gerät antwortet nicht",
     "OK"},
    {"fr",
     {{IDC_MAC_LABEL, "Adresse MAC:"},
      {IDC_IP_LABEL, "Adresse IP:"},
      {IDC_GET_IP_MODE, "Lire l'IP"},
      {IDC_SET_PARAMS_MODE, "Configurer"},
      {IDC_EXIT, "&Quitter"}},
     "L'appareil ne répond pas",
     "OK"},
};

// The locale of a user who reads that language (C.UTF-8 is the one locale
// every system has; LANGUAGE picks the catalogue), and the build's
// catalogues; gettext reads the variables at each lookup, so they stay
// while the language's windows live.
class UsersLanguage {
public:
    explicit UsersLanguage(const char* language) {
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("LANGUAGE", language, 1);
        setenv("TEXTDOMAINDIR", ZERANT_LOCALE_TREE, 1);
    }
    ~UsersLanguage() {
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
    }
    Translator Texts() const {
        return Translator(OpenUserCatalogue("zerant"), ComposedTextFormats());
    }
};

QString Plain(QString text) {
    return text.remove('&');
}

// The room a control's text needs, in pixels of the window's font: a label
// its text, a radio button its indicator and spacing before the text, a push
// button its text between the frame's margins, a group box its title past
// the frame's corner.
int Needed(const QWidget* widget) {
    const QFontMetrics metrics(widget->font());
    const QStyle* style = widget->style();
    if (auto* radio = qobject_cast<const QRadioButton*>(widget)) {
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio) +
               metrics.horizontalAdvance(Plain(radio->text()));
    }
    if (auto* button = qobject_cast<const QPushButton*>(widget)) {
        return metrics.horizontalAdvance(Plain(button->text())) +
               2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    }
    if (auto* group = qobject_cast<const QGroupBox*>(widget))
        return metrics.horizontalAdvance(Plain(group->title())) + 2 * metrics.averageCharWidth();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return metrics.horizontalAdvance(label->text());
    return 0;
}

class NoEvents : public WindowEvents {
    void OnHostCommand(int) override {}
    void OnHostSysCommand(unsigned) override {}
    void OnHostTimer(unsigned) override {}
    void OnHostHelp() override {}
};

}  // namespace

TEST(WindowLanguage, EveryTextFitsItsControlInEveryLanguage) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "needs a display (xvfb-run)";
    for (const char* language : {"en", "de", "fr"}) {
        const UsersLanguage locale(language);
        QtHost host(locale.Texts());
        NoEvents events;
        for (const DialogTemplate* tpl : {&MainDialogTemplate(), &AboutDialogTemplate()}) {
            const WindowHandle w = host.CreateDialogWindow(*tpl, kNoWindow, events);
            QtDialogWindow* window = host.Window(w);
            ASSERT_NE(window, nullptr);
            for (std::size_t i = 0; i < tpl->controls.size(); ++i) {
                const QWidget* control = window->ControlAt(i);
                ASSERT_NE(control, nullptr);
                EXPECT_LE(Needed(control), control->width())
                    << language << ": \"" << tpl->controls[i].text << "\" in control "
                    << tpl->controls[i].id << " of dialog " << tpl->id;
            }
            // The two texts of the action button fit as well as the first.
            if (tpl == &MainDialogTemplate()) {
                for (const char* action : {"Get IP Address", "Set Parameters"}) {
                    host.SetText(w, IDC_ACTION, action);
                    const QWidget* button = window->Control(IDC_ACTION);
                    EXPECT_LE(Needed(button), button->width()) << language << ": " << action;
                }
            }
            host.DestroyWindow(w);
        }
    }
}

TEST(WindowLanguage, LabelsAndTheTimeOutBoxSpeakTheUsersLanguage) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "needs a display (xvfb-run)";
    ASSERT_TRUE(RealDesktop::StartWindowManager());
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.code);
        TempDir config;
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
        const UsersLanguage locale(language.code);
        QtHost host(locale.Texts());
        host.openUrl = [](const QUrl&) { return false; };
        FileSettingsStore store = FileSettingsStore::ForCurrentUser();
        CZerantApp app(host, store, (config.Path() / "Zerant").string());
        QString boxText, boxButton;
        std::map<int, QString> shown;
        app.onMainWindow = [&](CZerantDlg& dlg) {
            WhenModalOpens(nullptr, [&](QWidget* window) {
                QtDialogWindow* main = host.Window(dlg.Handle());
                ASSERT_EQ(window, main);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
                for (const auto& [id, text] : language.texts) {
                    const QWidget* control = main->Control(id);
                    if (auto* label = qobject_cast<const QLabel*>(control))
                        shown[id] = label->text();
                    else if (auto* button = qobject_cast<const QAbstractButton*>(control))
                        shown[id] = button->text();
                }
                QTest::qWait(200);
                RealDesktop::Keep(RealDesktop::FramedShot(window),
                                  QStringLiteral("window-%1.png").arg(language.code));
                // No device has this address: the lookup times out.
                WhenModalOpens(window, [&](QWidget* modal) {
                    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                        boxText = box->text();
                        boxButton = box->buttons().value(0)->text();
                        QTest::qWait(200);
                        RealDesktop::Keep(
                            RealDesktop::FramedShot(box),
                            QStringLiteral("box-no-answer-%1.png").arg(language.code));
                        box->buttons().value(0)->click();
                    }
                });
                auto* mac = main->Control(IDC_MAC_ID);
                QTest::keyClicks(mac, "00-40-96-0e-0e-0e");
                QTest::keyClick(mac, Qt::Key_Return);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !boxText.isEmpty(); }, 20000));
                QTest::keyClick(mac, Qt::Key_Escape);
            });
        };
        EXPECT_FALSE(app.InitInstance());
        for (const auto& [id, text] : language.texts)
            EXPECT_EQ(shown[id].toStdString(), text.toStdString()) << id;
        EXPECT_EQ(boxText.toStdString(), language.noAnswer.toStdString());
        EXPECT_EQ(boxButton.toStdString(), language.ok.toStdString());
        // The next language's window must not meet this one's on its way out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(QTest::qWaitFor(
            [] {
                for (const QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->isVisible())
                        return false;
                }
                return true;
            },
            5000));
    }
}
