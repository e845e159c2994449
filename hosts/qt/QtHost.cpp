#include "qt/QtHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

#include "qt/AppIcon.h"
#include "qt/FocusMarkStyle.h"
#include "qt/HelpLocator.h"
#include "qt/HelpOpener.h"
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

// The height of the window manager's title bar: the top of a framed
// window's frame, or the style's guess before any window is framed.
int TitleBarHeight() {
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->frameMargins().top() > 0)
            return window->frameMargins().top();
    }
    return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

// A box is at least as wide as its caption in the title bar (whose font is
// taken as the bold application font, with room to grow) with room for the
// title bar's icon and three buttons, as the platform's own boxes are; the
// message box by itself measures only its text.
void KeepCaptionWhole(QMessageBox& box) {
    QFont title = QApplication::font();
    title.setBold(true);
    const int titleHeight = TitleBarHeight();
    // The manager's title font may be larger than the application's: half as
    // much again; the icon, three buttons and the label's padding: six
    // title-bar heights.
    const int width =
        QFontMetrics(title).horizontalAdvance(box.windowTitle()) * 3 / 2 + 6 * titleHeight;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(width - margins.left() - margins.right(), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// Without a session bus, the D-Bus library would start one of its own
// (dbus-launch and a dbus-daemon) when Qt looks for the accessibility bus or
// a global menu, and that daemon would outlive the program. Where no bus can
// be found, the session bus address is set to one that refuses at once, so
// nothing is started; with a bus, accessibility works as usual.
void NeverStartASessionBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QDir(runtime).filePath(QStringLiteral("bus"))).exists())
        return;  // the user's bus, found there by the D-Bus library itself
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// Deletes a realised window that still exists, without letting it report.
void Release(QtDialogWindow* window) {
    if (window) {
        window->Detach();
        delete window;
    }
}

}  // namespace

QtHost::QtHost(Translator texts)
    : m_texts(std::move(texts)), m_helpOpener(std::make_unique<HelpOpener>()) {
    NeverStartASessionBus();
    openUrl = [this](const QUrl& url) {
        return m_helpOpener->Open(url, [this] { OnHelpFailed(); });
    };
}

void QtHost::OnHelpFailed() {
    // The opener started but then reported that it could not show the page:
    // the application box that a refused request gets, shown now.
    BoxRequest box;
    box.owner = ActiveWindow();
    box.caption = m_helpCaption;
    box.text = kFailedToLaunchHelpText;
    box.icon = BoxIcon::Warning;
    ShowBox(box);
}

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
    m_windows[h] = new QtDialogWindow(tpl, Window(owner), events, m_texts);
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
    if (QtDialogWindow* window = Window(w))
        window->Enable(id, enable);
}

bool QtHost::IsEnabled(WindowHandle w, int id) const {
    const QtDialogWindow* window = Window(w);
    return window && window->IsEnabled(id);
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

int QtHost::FocusedControl(WindowHandle w) const {
    const QtDialogWindow* window = Window(w);
    return window ? window->FocusedControl() : kNoControl;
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
    const IconTemplate* tpl = window ? window->Template().FindIcon(iconId) : nullptr;
    const QIcon icon = AppIcon::Load(tpl);
    // The sizes the title bar takes on this screen at once, all of them
    // (up to 256 px, for task switchers and high-density screens) later.
    if (window && !icon.isNull())
        window->SetWindowIcon(AppIcon::LoadUpTo(tpl, window->devicePixelRatioF()), icon);
}

int QtHost::ShowBox(const BoxRequest& box) {
    const bool yesNo = box.buttons == BoxButtons::YesNo;
    QMessageBox dialog(IconFor(box.icon), QString::fromStdString(m_texts(box.caption)),
                       QString::fromStdString(m_texts(box.text)),
                       yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                       Window(box.owner));
    // The buttons in the language of the window; Qt's own words otherwise.
    if (m_texts.HasCatalogue()) {
        for (const auto& [button, word] :
             {std::pair{QMessageBox::Yes, N_("&Yes")}, std::pair{QMessageBox::No, N_("&No")},
              std::pair{QMessageBox::Ok, N_("OK")}}) {
            if (QAbstractButton* shown = dialog.button(button))
                shown->setText(QString::fromStdString(m_texts(word)));
        }
    }
    // Texts may come from a device or the user: never read them as markup.
    dialog.setTextFormat(Qt::PlainText);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Buttons are words only, like the window's own, whatever the theme,
    // with the same focus mark.
    for (QAbstractButton* button : dialog.buttons()) {
        button->setIcon(QIcon());
        button->setStyle(FocusMarkStyle::Instance());
    }
    KeepCaptionWhole(dialog);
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
    // The help path is the executable's with another extension, so its name
    // is the application title, the caption of a later failure box.
    m_helpCaption = QFileInfo(QString::fromStdString(helpPath)).completeBaseName().toStdString();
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
