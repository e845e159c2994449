/*
 * Opens an address through an xdg-open child process, or through QDesktopServices when xdg-open is
 * not found. Open returns once the child has started; the finished handler later takes it out of
 * m_running and reports a failed exit through onFailure. The destructor detaches the children
 * still listed there.
 */
#include "qt/HelpOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

HelpOpener::~HelpOpener() {
    // The finished handler captures this, so it must be disconnected before this object is gone.
    for (QProcess* process : m_running) {
        // Deleting a QProcess ends its process; this one is let go of
        // instead, and the system reaps it once the program has ended.
        process->disconnect();
        process->setParent(nullptr);
    }
}

bool HelpOpener::Open(const QUrl& url, std::function<void()> onFailure) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);

    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    // A failed start is told by the return value alone; onFailure is not called for it.
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    m_running.push_back(process);
    QObject::connect(process, &QProcess::finished, process,
                     [this, process, onFailure = std::move(onFailure)](
                         int exitCode, QProcess::ExitStatus status) {
                         m_running.erase(std::remove(m_running.begin(), m_running.end(), process),
                                         m_running.end());
                         // The process is still emitting finished here, so it cannot be deleted
                         // directly.
                         process->deleteLater();
                         if (status != QProcess::NormalExit || exitCode != 0)
                             onFailure();
                     });
    return true;
}
