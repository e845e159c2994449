#pragma once

#include <QUrl>
#include <functional>
#include <vector>

class QProcess;

// Opens a page in the user's web browser through the desktop's opener
// (xdg-open), and tells when the opener reports that it failed: it exits
// with a failure once it has found that no browser can show the page. What
// happens after the opener has handed the page on (to a browser that is
// already running, or one that starts and then cannot show the page) it does
// not report, so neither can this.
class HelpOpener {
public:
    HelpOpener() = default;
    // Openers still running go on by themselves (one may wait for the browser
    // it started): they are neither stopped nor waited for.
    ~HelpOpener();
    HelpOpener(const HelpOpener&) = delete;
    HelpOpener& operator=(const HelpOpener&) = delete;

    // False when no opener can be started; onFailure runs later when the
    // opener ends with a failure.
    bool Open(const QUrl& url, std::function<void()> onFailure);

private:
    std::vector<QProcess*> m_running;
};
