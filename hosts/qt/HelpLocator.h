#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <vector>

struct DialogTemplate;

// Finds the help page for a help request. The page is HTML named after the
// help path's title: <dir>/<title>.html next to the executable, else the
// installed <dir>/../share/zerant/Zerant.html. The help context of a dialog
// becomes the anchor that its template names.
class HelpLocator {
public:
    // fallbackDir stands for the executable's directory when helpPath has none;
    // dialogs are the templates whose help contexts can be asked for.
    explicit HelpLocator(QString fallbackDir, std::vector<const DialogTemplate*> dialogs = {})
        : m_fallbackDir(std::move(fallbackDir)), m_dialogs(std::move(dialogs)) {}

    // The page's file path, empty when none exists.
    QString FindPage(const std::string& helpPath) const;
    // The anchor of a help context, empty when no dialog has that context.
    QString AnchorFor(unsigned context) const;
    // The address to open for a contents (HELP_FINDER) or context request;
    // an empty address when there is no page or the command opens nothing.
    QUrl UrlFor(const std::string& helpPath, unsigned command, unsigned data) const;

private:
    QString m_fallbackDir;
    std::vector<const DialogTemplate*> m_dialogs;
};
