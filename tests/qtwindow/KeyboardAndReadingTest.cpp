// The window as a person at a keyboard or a screen reader meets it, on a real
// display with a window manager (Xvfb and openbox): the Tab cycle around
// mouse clicks, the boxes' width against their captions, the focus mark, the
// copied address, the contrast of an entry that takes no typing, the
// accessibility events, and no D-Bus daemon left behind. Pictures of the
// window and of every box go to artifacts/.

#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <QWindow>
#include <cmath>
#include <memory>

#include "QtTestSupport.h"
#include "RealDesktop.h"
#include "app/StartupSettings.h"
#include "framework/Application.h"
#include "qt/QtDialogWindow.h"
#include "qt/QtHost.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace {

using RealDesktop::Click;
using RealDesktop::Key;

double Luminance(QColor c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPoint Centre(const QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

class RealMainWindow : public ::testing::Test {
protected:
    RealMainWindow()
        : store((dir.Path() / "config").string()),
          app(host, store, (dir.Path() / "Zerant").string()) {
        ReadStartupPort(store, app.Title());
        host.openUrl = [](const QUrl&) { return true; };
        dlg = std::make_unique<CZerantDlg>(app, 2887);
    }
    void SetUp() override {
        ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "needs a display (xvfb-run)";
        ASSERT_TRUE(RealDesktop::StartWindowManager()) << "openbox did not frame a window";
    }
    QtDialogWindow* Main() const { return host.Window(dlg->Handle()); }
    QWidget* Control(int id) const { return Main()->Control(id); }
    // Runs the window; drive runs once it is shown, framed and active.
    void Run(std::function<void(QWidget*)> drive) {
        WhenModalOpens(nullptr, [drive](QWidget* window) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return window->windowHandle()->frameMargins().top() > 0; }, 5000));
            drive(window);
            PressKey(window, Qt::Key_Escape);
        });
        dlg->DoModal();
    }
    // The widgets that have the focus after each of n presses of Tab.
    std::vector<QWidget*> TabCycle(int n) {
        std::vector<QWidget*> seen;
        for (int i = 0; i < n; ++i) {
            Key("Tab");
            seen.push_back(QApplication::focusWidget());
        }
        return seen;
    }

    TempDir dir;
    QtHost host;
    FileSettingsStore store;
    Application app;
    std::unique_ptr<CZerantDlg> dlg;
};

TEST_F(RealMainWindow, TabCycleStaysTheSameAfterAClickOnEachFunctionButton) {
    Run([&](QWidget* window) {
        QWidget* mac = Control(IDC_MAC_ID);
        QWidget* ip = Control(IDC_IP_ADDRESS);
        QWidget* ssid = Control(IDC_SSID);
        QWidget* action = Control(IDC_ACTION);
        QWidget* exit = Control(IDC_EXIT);
        EXPECT_EQ(TabCycle(3), (std::vector<QWidget*>{action, exit, mac})) << "at first";

        Click(Centre(Control(IDC_SET_PARAMS_MODE)));
        EXPECT_TRUE(host.IsChecked(dlg->Handle(), IDC_SET_PARAMS_MODE));
        RealDesktop::Keep(RealDesktop::Shot(window), "main-window-set-parameters.png");
        Click(Centre(mac));
        EXPECT_EQ(TabCycle(5), (std::vector<QWidget*>{ip, ssid, action, exit, mac}))
            << "after a click on Set Parameters";
        Key("Up");
        Key("Down");
        EXPECT_TRUE(host.IsChecked(dlg->Handle(), IDC_SET_PARAMS_MODE)) << "arrows change nothing";

        Click(Centre(Control(IDC_GET_IP_MODE)));
        EXPECT_TRUE(host.IsChecked(dlg->Handle(), IDC_GET_IP_MODE));
        Click(Centre(mac));
        EXPECT_EQ(TabCycle(3), (std::vector<QWidget*>{action, exit, mac}))
            << "after a click on Get IP addr";

        // Ctrl+2 and Ctrl+1 choose the functions and leave the focus in place.
        Key("ctrl+2");
        QTest::qWait(200);
        EXPECT_TRUE(host.IsChecked(dlg->Handle(), IDC_SET_PARAMS_MODE));
        EXPECT_EQ(QApplication::focusWidget(), mac);
        Key("ctrl+1");
        QTest::qWait(200);
        EXPECT_TRUE(host.IsChecked(dlg->Handle(), IDC_GET_IP_MODE));
        RealDesktop::Keep(RealDesktop::Shot(window), "main-window.png");
    });
}

TEST_F(RealMainWindow, FocusedPushButtonShowsAFocusMark) {
    Run([&](QWidget*) {
        for (int id : {IDC_ACTION, IDC_EXIT}) {
            SCOPED_TRACE(id);
            QWidget* button = Control(id);
            Click(Centre(Control(IDC_MAC_ID)));
            const QImage plain = RealDesktop::Shot(button);
            while (QApplication::focusWidget() != button)
                Key("Tab");
            QTest::qWait(100);
            const QImage focused = RealDesktop::Shot(button);
            ASSERT_EQ(plain.size(), focused.size());
            int differing = 0;
            for (int y = 0; y < plain.height(); ++y) {
                for (int x = 0; x < plain.width(); ++x)
                    differing += plain.pixel(x, y) != focused.pixel(x, y);
            }
            // A dotted frame around the label: a good part of its perimeter.
            EXPECT_GE(differing, (plain.width() + plain.height()) / 2);
            RealDesktop::Keep(focused, QStringLiteral("focused-button-%1.png").arg(id));
        }
    });
}

// Every box the window can show, each as wide as its caption with the title
// bar's buttons.
TEST_F(RealMainWindow, EveryBoxIsWideEnoughForItsCaption) {
    struct Box {
        const char* file;
        const char* caption;
        const char* text;
        BoxButtons buttons;
    };
    const Box boxes[] = {
        {"box-invalid-mac.png", "Input Error", "Invalid MAC ID", BoxButtons::Ok},
        {"box-invalid-ip.png", "Input Error", "Invalid IP Address", BoxButtons::Ok},
        {"box-ssid-too-long.png", "Input Error", "SSID too long", BoxButtons::Ok},
        {"box-different-ip.png", "Configuration Error",
         "Device has a different IP assigned: 127.0.0.9 \nDo you wish to continue?",
         BoxButtons::YesNo},
        {"box-no-answer.png", "Zerant", "Device does not answer", BoxButtons::Ok},
        {"box-ssid-set.png", "Zerant", "SSID was successfully set", BoxButtons::Ok},
        {"box-length.png", "Zerant", "Please enter no more than 17 characters.", BoxButtons::Ok},
        {"box-help.png", "Zerant", "Failed to launch help.", BoxButtons::Ok},
    };
    Run([&](QWidget* window) {
        for (const Box& b : boxes) {
            SCOPED_TRACE(b.file);
            WhenModalOpens(window, [&](QWidget* modal) {
                QFont title = QApplication::font();
                title.setBold(true);
                const int caption = QFontMetrics(title).horizontalAdvance(b.caption);
                // Measured once the manager has framed and placed the box.
                const auto titleBar = [&] { return modal->windowHandle()->frameMargins().top(); };
                const auto framedWidth = [&] {
                    return titleBar() > 0 ? modal->windowHandle()->frameGeometry().width() : 0;
                };
                (void)QTest::qWaitFor(
                    [&] { return framedWidth() >= caption * 5 / 4 + 5 * titleBar(); }, 3000);
                EXPECT_GT(titleBar(), 0);
                EXPECT_GE(framedWidth(), caption * 5 / 4 + 5 * titleBar())
                    << "caption " << caption << " title bar " << titleBar();
                QTest::qWait(200);
                RealDesktop::Keep(RealDesktop::FramedShot(modal), b.file);
                Key("Escape");
            });
            BoxRequest request;
            request.owner = dlg->Handle();
            request.caption = b.caption;
            request.text = b.text;
            request.buttons = b.buttons;
            host.ShowBox(request);
        }
        // And the About box.
        WhenModalOpens(window, [&](QWidget* about) {
            QTest::qWait(300);
            RealDesktop::Keep(RealDesktop::FramedShot(about), "about-box.png");
            Key("Escape");
        });
        Main()->MenuBar()->actions().at(0)->menu()->actions().at(2)->trigger();
    });
}

// The lookup's address in the entry that takes no typing: read at 4.5:1 or
// better on the screen, selected with the mouse and copied with Ctrl+C.
TEST(RealWindowReading, FoundAddressReadsWellAndCopiesToTheClipboard) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    ASSERT_TRUE(RealDesktop::StartWindowManager());
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    TempDir dir;
    QtHost host;
    host.openUrl = [](const QUrl&) { return true; };
    FileSettingsStore store((dir.Path() / "config").string());
    Application app(host, store, (dir.Path() / "Zerant").string());
    ReadStartupPort(store, app.Title());
    CZerantDlg dlg(app, 2887);
    WhenModalOpens(nullptr, [&](QWidget* window) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QtDialogWindow* main = host.Window(dlg.Handle());
        auto* ip = qobject_cast<QLineEdit*>(main->Control(IDC_IP_ADDRESS));
        RealDesktop::Run("xdotool", {"type", "00-40-96-0a-0b-0c"});
        Key("Return");
        ASSERT_TRUE(QTest::qWaitFor([&] { return ip->text() == "127.0.0.7"; }, 5000));
        EXPECT_FALSE(host.IsEnabled(dlg.Handle(), IDC_IP_ADDRESS));
        QTest::qWait(200);

        // The contrast of the text against the entry's background, from the
        // screen's pixels: the commonest colour inside is the background, the
        // pixel that differs most from it the text's colour.
        const QImage shot = RealDesktop::Shot(ip);
        RealDesktop::Keep(RealDesktop::Shot(window), "main-window-lookup.png");
        std::map<QRgb, int> counts;
        const QRect inside = shot.rect().adjusted(3, 3, -3, -3);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x)
                ++counts[shot.pixel(x, y)];
        }
        const QColor background(
            std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                return a.second < b.second;
            })->first);
        double best = 1.0;
        for (const auto& [rgb, n] : counts)
            best = std::max(best, Contrast(QColor(rgb), background));
        EXPECT_GE(best, 4.5) << "background " << background.name().toStdString();

        // Selected by dragging the mouse over it, copied with Ctrl+C.
        const QPoint left = ip->mapToGlobal(QPoint(2, ip->height() / 2));
        const QPoint right = ip->mapToGlobal(QPoint(ip->width() - 3, ip->height() / 2));
        RealDesktop::Run("xdotool", {"mousemove", "--sync", QString::number(left.x()),
                                     QString::number(left.y()), "mousedown", "1"});
        RealDesktop::Run("xdotool", {"mousemove", "--sync", QString::number(right.x()),
                                     QString::number(right.y()), "mouseup", "1"});
        QTest::qWait(100);
        EXPECT_EQ(ip->selectedText(), "127.0.0.7");
        Key("ctrl+c");
        Key("9");
        EXPECT_EQ(ip->text(), "127.0.0.7") << "takes no typing";
        bool ok = false;
        const QString copied = RealDesktop::Run("xclip", {"-o", "-selection", "clipboard"}, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(copied, "127.0.0.7");
        // Tab leaves it out.
        Key("Tab");
        EXPECT_NE(QApplication::focusWidget(), ip);
        PressKey(window, Qt::Key_Escape);
    });
    dlg.DoModal();
}

// A screen reader over at-spi, on a session bus of its own.
TEST(RealWindowProcesses, ScreenReaderReadsTheTreeAndHearsTheAddressArrive) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    ASSERT_TRUE(RealDesktop::StartWindowManager());
    DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();
    TempDir dir;
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.Path().string()));
    probe.setProcessEnvironment(env);
    probe.start("dbus-run-session", {"--", "/usr/bin/python3", ZERANT_ATSPI_PROBE, ZERANT_APP_PATH,
                                     "00-40-96-0a-0b-0c"});
    ASSERT_TRUE(probe.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.state() == QProcess::NotRunning; }, 60000));
    const QByteArray out = probe.readAllStandardOutput();
    const QJsonObject result = QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
    ASSERT_FALSE(result.isEmpty())
        << out.toStdString() << probe.readAllStandardError().toStdString();
    EXPECT_TRUE(result["errors"].toArray().isEmpty())
        << QJsonDocument(result["errors"].toArray()).toJson().toStdString();

    // The tree: the entries named by their labels, the function buttons in
    // their group.
    QStringList entries, inFunction;
    std::function<void(const QJsonObject&, bool)> walk = [&](const QJsonObject& node, bool group) {
        const QString role = node["role"].toString(), name = node["name"].toString();
        if (role == "text")
            entries << name;
        if (group && role == "radio button")
            inFunction << name;
        for (const QJsonValue& child : node["children"].toArray())
            walk(child.toObject(), group || name == "Function");
    };
    walk(result["tree"].toObject(), false);
    EXPECT_EQ(entries, (QStringList{"Device MAC ID:", "IP Address:", "SSID:"}));
    EXPECT_EQ(inFunction, (QStringList{"Get IP addr", "Set Parameters"}));

    // The address announced on the IP entry, which takes no typing then.
    // Qt's at-spi bridge passes a value change on only for objects with a
    // numeric value; for an entry it sends the new text as inserted text.
    bool valueChange = false;
    QStringList seen;
    for (const QJsonValue& v : result["events"].toArray()) {
        const QJsonObject e = v.toObject();
        seen << e["type"].toString() + " " + e["name"].toString() + " " + e["text"].toString();
        const QString type = e["type"].toString();
        if (e["name"].toString() == "IP Address:" && e["text"].toString() == "127.0.0.7" &&
            (type.startsWith("object:text-changed:insert") || type.contains("value")))
            valueChange = true;
    }
    EXPECT_TRUE(valueChange) << seen.join("\n").toStdString();
}

// The window started as a user starts it, by the executable, with the
// environment of a plain X login: no session bus anywhere.
TEST(RealWindowProcesses, NoDBusDaemonOutlivesTheWindowWithoutASessionBus) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    ASSERT_TRUE(RealDesktop::StartWindowManager());
    TempDir dir;
    const QString mark = QUuid::createUuid().toString(QUuid::Id128);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.Path().string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.Path().string()));
    env.insert("ZERANT_TEST_MARK", mark);
    QProcess zerant;
    zerant.setProcessEnvironment(env);
    zerant.start(ZERANT_APP_PATH, {});
    ASSERT_TRUE(zerant.waitForStarted());
    bool shown = false;
    RealDesktop::Run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Zerant$"}, &shown,
                     15000);
    EXPECT_TRUE(shown);
    QTest::qWait(1000);
    RealDesktop::Run("xdotool", {"search", "--onlyvisible", "--name", "^Zerant$", "windowactivate",
                                 "--sync", "key", "Escape"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return zerant.state() == QProcess::NotRunning; }, 10000));
    QTest::qWait(500);
    // Every process started on the window's behalf carries its environment.
    QStringList left;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        QFile environ("/proc/" + pid + "/environ");
        if (pid.toInt() > 0 && environ.open(QIODevice::ReadOnly) &&
            environ.readAll().contains(mark.toUtf8())) {
            QFile comm("/proc/" + pid + "/comm");
            comm.open(QIODevice::ReadOnly);
            left << pid + " " + QString::fromUtf8(comm.readAll()).trimmed();
        }
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

}  // namespace
