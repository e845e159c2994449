#include "qt/QtHost.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QSocketNotifier>
#include <algorithm>

#include "qt/AppIcon.h"
#include "qt/HelpLocator.h"
#include "qt/QtDialogWindow.h"

namespace {

QMessageBox::Icon IconFor(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Information:
            return QMessageBox::Information;
        case BoxIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// Deletes a realised window that still exists, without letting it report.
void Release(QtDialogWindow* window) {
    if (window) {
        window->Detach();
        delete window;
    }
}

}  // namespace

QtHost::QtHost() : openUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

QtHost::~QtHost() {
    m_watches.clear();
    // Notifiers let go of while their signal ran are still waiting for deletion.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deleting an owner deletes the windows it owns; the guard sees that.
    for (auto& [handle, window] : m_windows)
        Release(window.data());
}

WindowHandle QtHost::CreateDialogWindow(const DialogTemplate& tpl, WindowHandle owner,
                                        WindowEvents& events) {
    const WindowHandle h = m_next++;
    m_windows[h] = new QtDialogWindow(tpl, Window(owner), events);
    m_lastCreated = h;
    return h;
}

void QtHost::DestroyWindow(WindowHandle w) {
    auto it = m_windows.find(w);
    if (it == m_windows.end())
        return;
    const QPointer<QtDialogWindow> window = it->second;
    m_windows.erase(it);
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), w),
                       m_modalStack.end());
    Release(window.data());
}

WindowHandle QtHost::ActiveWindow() const {
    // The innermost modal run that is showing has the input.
    for (auto it = m_modalStack.rbegin(); it != m_modalStack.rend(); ++it) {
        const QtDialogWindow* window = Window(*it);
        if (window && window->isVisible())
            return *it;
    }
    return kNoWindow;
}

int QtHost::RunModal(WindowHandle w) {
    QtDialogWindow* window = Window(w);
    if (!window)
        return -1;
    m_modalStack.push_back(w);
    const int code = window->RunModal();
    m_modalStack.erase(std::remove(m_modalStack.begin(), m_modalStack.end(), w),
                       m_modalStack.end());
    return code;
}

void QtHost::EndModal(WindowHandle w, int code) {
    if (QtDialogWindow* window = Window(w))
        window->EndModal(code);
}

void QtHost::SetText(WindowHandle w, int id, const std::string& text) {
    if (QtDialogWindow* window = Window(w))
        window->SetText(id, text);
}

std::string QtHost::GetText(WindowHandle w, int id) const {
    const QtDialogWindow* window = Window(w);
    return window ? window->GetText(id) : std::string();
}

void QtHost::Enable(WindowHandle w, int id, bool enable) {
    if (QtDialogWindow* window = Window(w)) {
        if (QWidget* control = window->Control(id))
            control->setEnabled(enable);
    }
}

bool QtHost::IsEnabled(WindowHandle w, int id) const {
    const QtDialogWindow* window = Window(w);
    const QWidget* control = window ? window->Control(id) : nullptr;
    return control && control->isEnabled();
}

void QtHost::SetCheck(WindowHandle w, int id, bool checked) {
    if (QtDialogWindow* window = Window(w))
        window->SetCheck(id, checked);
}

bool QtHost::IsChecked(WindowHandle w, int id) const {
    const QtDialogWindow* window = Window(w);
    return window && window->IsChecked(id);
}

void QtHost::SetLimit(WindowHandle w, int id, int maxChars) {
    if (QtDialogWindow* window = Window(w))
        window->SetLimit(id, maxChars);
}

void QtHost::FocusAndSelectAll(WindowHandle w, int id) {
    if (QtDialogWindow* window = Window(w))
        window->FocusAndSelectAll(id);
}

bool QtHost::HasSystemMenu(WindowHandle) const {
    // The window manager owns the window menu here; nothing can be added.
    return false;
}

void QtHost::AppendSystemMenu(WindowHandle, unsigned, const std::string&) {}

void QtHost::SetIcon(WindowHandle w, int iconId, bool big) {
    // One window icon holds both images; the window manager picks the size.
    (void)big;
    QtDialogWindow* window = Window(w);
    const QIcon icon = AppIcon::Load(window ? window->Template().FindIcon(iconId) : nullptr);
    if (window && !icon.isNull())
        window->setWindowIcon(icon);
}

int QtHost::ShowBox(const BoxRequest& box) {
    const bool yesNo = box.buttons == BoxButtons::YesNo;
    QMessageBox dialog(
        IconFor(box.icon), QString::fromStdString(box.caption), QString::fromStdString(box.text),
        yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, Window(box.owner));
    // Texts may come from a device or the user: never read them as markup.
    dialog.setTextFormat(Qt::PlainText);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Buttons are words only, like the window's own, whatever the theme.
    for (QAbstractButton* button : dialog.buttons())
        button->setIcon(QIcon());
    if (yesNo)
        dialog.setDefaultButton(box.defaultButton == IDNO ? QMessageBox::No : QMessageBox::Yes);
    else
        dialog.setDefaultButton(QMessageBox::Ok);
    dialog.exec();
    // Esc and the close box answer No to a question and OK otherwise.
    switch (dialog.standardButton(dialog.clickedButton())) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return yesNo ? IDNO : IDOK;
    }
}

void QtHost::StartTimer(WindowHandle w, unsigned id, unsigned periodMs) {
    if (QtDialogWindow* window = Window(w))
        window->StartTimer(id, periodMs);
}

void QtHost::WatchReadable(SocketHandle fd, std::function<void()> onReadable) {
    Unwatch(fd);
    Watch& watch = m_watches[fd];
    watch.onReadable = std::move(onReadable);
    watch.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(watch.notifier.get(), &QSocketNotifier::activated, watch.notifier.get(),
                     [this, fd] {
                         auto it = m_watches.find(fd);
                         if (it == m_watches.end() || !it->second.notifier->isEnabled())
                             return;
                         // Copied: the handler may end or replace its own watch.
                         const std::function<void()> handler = it->second.onReadable;
                         handler();
                     });
}

void QtHost::EnableWatch(SocketHandle fd, bool enable) {
    auto it = m_watches.find(fd);
    if (it != m_watches.end())
        it->second.notifier->setEnabled(enable);
}

void QtHost::Unwatch(SocketHandle fd) {
    auto it = m_watches.find(fd);
    if (it == m_watches.end())
        return;
    // The notifier may be the one whose signal is running: let the event
    // loop delete it once that is over.
    QSocketNotifier* notifier = it->second.notifier.release();
    notifier->setEnabled(false);
    notifier->disconnect();
    notifier->deleteLater();
    m_watches.erase(it);
}

bool QtHost::Help(WindowHandle w, const std::string& helpPath, unsigned command, unsigned data) {
    (void)w;
    // Nothing stays open on behalf of the window, so there is nothing to release.
    if (command == HELP_QUIT)
        return true;
    // A context names a dialog; its window is open, since the request comes from it.
    std::vector<const DialogTemplate*> dialogs;
    for (const auto& [handle, window] : m_windows) {
        if (window)
            dialogs.push_back(&window->Template());
    }
    const QUrl url = HelpLocator(QCoreApplication::applicationDirPath(), std::move(dialogs))
                         .UrlFor(helpPath, command, data);
    return !url.isEmpty() && openUrl && openUrl(url);
}

QtDialogWindow* QtHost::Window(WindowHandle w) const {
    auto it = m_windows.find(w);
    return it == m_windows.end() ? nullptr : it->second.data();
}

WindowHandle QtHost::HandleOf(const QWidget* widget) const {
    for (const auto& [handle, window] : m_windows) {
        if (window && window.data() == widget)
            return handle;
    }
    return kNoWindow;
}
