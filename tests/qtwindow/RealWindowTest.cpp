// The real window, end to end: the start-up over the Qt host on a real
// display (Xvfb), inside a private network namespace, against the device
// emulator. A lookup fills the IP entry; a set exchange with an SSID ends in
// the device's verdict. The window after the lookup is kept as a screenshot.

#include <stdlib.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "QtTestSupport.h"
#include "app/CZerantApp.h"
#include "qt/QtDialogWindow.h"
#include "qt/QtHost.h"
#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"
#include "ui/CZerantDlg.h"
#include "ui/Resources.h"

namespace {

constexpr const char* kMac = "00-40-96-0a-0b-0c";

// The whole user session is set up beforehand as nested callbacks, because InitInstance returns
// only once the main window has closed. The callbacks run inside its modal loop, and the results
// are checked after it.
TEST(RealWindow, LooksUpTheAddressThenSetsAddressAndSsid) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "needs a display (xvfb-run)";

    DeviceSim sim({"--device", std::string(kMac) + "=127.0.0.7"});
    ASSERT_TRUE(sim.Started()) << sim.Failure();

    // No settings of the user are read or created.
    TempDir config;
    // This has to be set before ForCurrentUser makes the store below.
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    QtHost host;
    host.openUrl = [](const QUrl&) { return false; };
    FileSettingsStore store = FileSettingsStore::ForCurrentUser();
    CZerantApp app(host, store, (config.Path() / "Zerant").string());

    // The callbacks fill these by reference, so they are declared outside them and outlive the
    // window.
    std::string lookupIp;
    std::string verdict;
    bool shot = false;
    app.onMainWindow = [&](CZerantDlg& dlg) {
        WhenModalOpens(nullptr, [&](QWidget* window) {
            QtDialogWindow* main = host.Window(dlg.Handle());
            ASSERT_EQ(window, main);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            auto* mac = qobject_cast<QLineEdit*>(main->Control(IDC_MAC_ID));
            auto* ip = qobject_cast<QLineEdit*>(main->Control(IDC_IP_ADDRESS));
            auto* ssid = qobject_cast<QLineEdit*>(main->Control(IDC_SSID));

            QTest::keyClicks(mac, kMac);
            QTest::keyClick(mac, Qt::Key_Return);
            EXPECT_TRUE(QTest::qWaitFor([&] { return ip->text() == "127.0.0.7"; }, 5000));
            // Copied now, because the entry is cleared for the set exchange below.
            lookupIp = ip->text().toStdString();
            // The address may appear before the button is usable again, and a click on a disabled
            // button would do nothing.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return main->Control(IDC_ACTION)->isEnabled(); }, 2000));

            const auto artifacts = std::filesystem::path(ZERANT_BINARY_DIR) / "artifacts";
            std::filesystem::create_directories(artifacts);
            shot = window->grab().save(
                QString::fromStdString((artifacts / "zerant-lookup.png").string()));

            // A radio button reacts only over its indicator and text. A click in the middle, the
            // default, could miss a short text in a wide control, so this one lands near the left
            // edge.
            QTest::mouseClick(main->Control(IDC_SET_PARAMS_MODE), Qt::LeftButton, {}, QPoint(5, 5));
            ip->clear();
            QTest::keyClicks(ip, "127.0.0.8");
            QTest::keyClicks(ssid, "home");
            // Registered before the click that leads to the box, since the box's own modal loop
            // holds up the code that opened it.
            WhenModalOpens(window, [&](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    verdict = box->text().toStdString();
                    // button() gives null for a button the box lacks, and the list never contains
                    // null. A box with only Yes and No therefore gets No, and one with OK gets OK.
                    box->button(box->buttons().contains(box->button(QMessageBox::Ok))
                                    ? QMessageBox::Ok
                                    : QMessageBox::No)
                        ->click();
                }
            });
            QTest::mouseClick(main->Control(IDC_ACTION), Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !verdict.empty(); }, 10000));
            // Escape closes the main window, which lets InitInstance return.
            QTest::keyClick(mac, Qt::Key_Escape);
        });
    };
    EXPECT_FALSE(app.InitInstance());

    EXPECT_EQ(lookupIp, "127.0.0.7");
    EXPECT_TRUE(shot);
    EXPECT_EQ(verdict, "SSID was successfully set");
}

}  // namespace
