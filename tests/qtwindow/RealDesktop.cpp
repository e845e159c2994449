/*
 * Lets tests act on a live X desktop: it runs external programs and reads pixels off the screen.
 * Click and Key both go through Run and then wait 100 ms, so that the input reaches the window
 * before the test goes on. FramedShot shows a title bar only if StartWindowManager has succeeded
 * first, while Shot works from the widget's own area.
 */
#include "RealDesktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace RealDesktop {

bool StartWindowManager() {
    static QProcess* manager = nullptr;
    // A later call starts no second manager and shows no probe; it only tells whether the first
    // process still runs.
    if (manager)
        return manager->state() == QProcess::Running;
    manager = new QProcess;
    manager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!manager->waitForStarted())
        return false;
    // Framed once the manager runs: a probe window gets a title bar.
    QWidget probe;
    probe.resize(100, 50);
    probe.show();
    // A started process may not manage windows yet. The top margin stays 0 until a manager frames
    // the probe, so a value above 0 shows it is at work.
    const bool framed = QTest::qWaitFor(
        [&] { return probe.windowHandle() && probe.windowHandle()->frameMargins().top() > 0; },
        10000);
    probe.hide();
    // The manager ends with the display when the test program ends.
    return framed;
}

QString Run(const QString& program, const QStringList& args, bool* ok, int timeoutMs) {
    QProcess process;
    process.start(program, args);
    // A program that cannot start fails here without using up timeoutMs, which counts only from a
    // successful start.
    const bool ended =
        process.waitForStarted() &&
        QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    // The exit code means something only after a normal exit, so a crash or a kill has to be ruled
    // out first.
    if (ok)
        *ok = ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

void Click(QPoint global) {
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
         QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(100);
}

void Key(const QString& keys) {
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    QTest::qWait(100);
}

QImage Shot(const QWidget* widget) {
    QScreen* screen = widget->screen();
    // The origin maps to the client area's corner, which leaves the frame out.
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return screen->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

QImage FramedShot(const QWidget* window) {
    // The native window must exist already, as windowHandle() is null before that.
    const QRect frame = window->windowHandle()->frameGeometry();
    return window->screen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
}

bool Keep(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(ZERANT_BINARY_DIR "/artifacts");
    QDir().mkpath(dir);
    return image.save(dir + QLatin1Char('/') + name);
}

}  // namespace RealDesktop
