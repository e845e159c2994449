/*
 * Keeps one QApplication alive around all the tests and lets a test act on windows while a modal
 * call blocks it. A polling timer, run by the modal window's own event loop, finds the window and
 * hands it to the test's action.
 */
#include "QtTestSupport.h"

#include <QTest>
#include <QWidget>
#include <memory>

namespace {

// One application for the whole test program, on the offscreen platform
// unless the environment chose another.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Must come before the application is constructed, since Qt picks its platform then.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "zerant_qt_tests";
    // QApplication keeps referring to argc and argv, so they are members declared before m_app and
    // outlive it.
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void WhenModalOpens(QWidget* outer, std::function<void(QWidget*)> action) {
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, outer, action, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != outer && modal->isVisible()) {
            // Stopped before the action, which may run an event loop itself and would otherwise be
            // entered again.
            poll->stop();
            poll->deleteLater();
            action(modal);
        } else if (++*tries > 500) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no modal window opened";
        }
    });
    poll->start(10);
}

void PressKey(QWidget* window, int key, Qt::KeyboardModifiers mods) {
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
}

bool ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
