/*
 * Turns a help request into the address of a local page. UrlFor filters the command, takes the
 * first readable candidate from FindPage and, for a context request, adds the anchor from
 * AnchorFor. A missing page makes the address empty.
 */
#include "qt/HelpLocator.h"

#include <QDir>
#include <QFileInfo>

#include "framework/DialogTemplate.h"
#include "framework/Host.h"

QString HelpLocator::FindPage(const std::string& helpPath) const {
    const QFileInfo help(QString::fromStdString(helpPath));
    // A path without a directory names a file next to the executable.
    const QString dir =
        helpPath.find_first_of("/\\") == std::string::npos ? m_fallbackDir : help.absolutePath();
    // In order of preference: /opt/bin/a.b.hlp gives /opt/bin/a.b.html, since only the last suffix
    // is dropped, then /opt/bin/../share/zerant/Zerant.html.
    const QString candidates[] = {
        QDir(dir).filePath(help.completeBaseName() + QStringLiteral(".html")),
        QDir(dir).filePath(QStringLiteral("../share/zerant/Zerant.html")),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo page(candidate);
        if (page.isFile() && page.isReadable())
            return page.absoluteFilePath();
    }
    return QString();
}

QString HelpLocator::AnchorFor(unsigned context) const {
    for (const DialogTemplate* dialog : m_dialogs) {
        if (dialog->HelpContext() == context)
            return QString::fromStdString(dialog->helpAnchor);
    }
    return QString();
}

QUrl HelpLocator::UrlFor(const std::string& helpPath, unsigned command, unsigned data) const {
    if (command != HELP_FINDER && command != HELP_CONTEXT)
        return QUrl();
    const QString page = FindPage(helpPath);
    if (page.isEmpty())
        return QUrl();
    QUrl url = QUrl::fromLocalFile(page);
    // A context that no dialog has gives an empty anchor, and the page still opens, without a
    // fragment.
    if (command == HELP_CONTEXT)
        url.setFragment(AnchorFor(data), QUrl::DecodedMode);
    return url;
}
