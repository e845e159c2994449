#pragma once

#include <QString>
#include <QUrl>
#include <string>

// Finds the help page for a help request. The page is HTML named after the
// help path's title: <dir>/<title>.html next to the executable, else the
// installed <dir>/../share/zerant/Zerant.html. A help context of a dialog
// becomes an anchor of the page.
class HelpLocator {
public:
    // fallbackDir stands for the executable's directory when helpPath has none.
    explicit HelpLocator(QString fallbackDir) : m_fallbackDir(std::move(fallbackDir)) {}

    // The page's file path, empty when none exists.
    QString FindPage(const std::string& helpPath) const;
    // The anchor of a help context, empty when the context has none.
    static QString AnchorFor(unsigned context);
    // The address to open for a contents (HELP_FINDER) or context request;
    // an empty address when there is no page or the command opens nothing.
    QUrl UrlFor(const std::string& helpPath, unsigned command, unsigned data) const;

private:
    QString m_fallbackDir;
};
