#include "qt/QtDialogWindow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "qt/AppIcon.h"
#include "qt/DialogUnits.h"

namespace {

// A static icon control takes the size of its icon, whatever the template says.
constexpr int kIconExtent = 32;

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

Qt::WindowFlags FlagsFor(const DialogTemplate& tpl) {
    // An application window is a normal top-level window (on the taskbar,
    // minimisable); other dialogs are dialogs. None can be maximised.
    Qt::WindowFlags flags = tpl.appWindow ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (tpl.systemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (tpl.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

bool IsPushButton(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton;
}

}  // namespace

QtDialogWindow::QtDialogWindow(const DialogTemplate& tpl, QWidget* owner, WindowEvents& events)
    : QDialog(owner, FlagsFor(tpl)), m_tpl(tpl), m_events(&events) {
    setWindowTitle(ToQt(tpl.caption));
    setFont(DialogUnits::FontFor(tpl));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the size of its client area and menu bar, and keeps it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setSizeGripEnabled(false);

    if (tpl.menu)
        BuildMenu(*tpl.menu);

    const DialogUnits units(font());
    m_content = new QWidget(this);
    m_content->setFixedSize(units.X(tpl.cx), units.Y(tpl.cy));
    layout->addWidget(m_content);
    BuildControls();
}

QtDialogWindow::~QtDialogWindow() {
    m_events = nullptr;
    if (m_loop)
        m_loop->exit(-1);
}

void QtDialogWindow::BuildMenu(const MenuTemplate& menu) {
    m_menuBar = new QMenuBar(this);
    // The menu stays in the window, as the layout in dialog units expects.
    m_menuBar->setNativeMenuBar(false);
    for (const MenuItemTemplate& popup : menu.items) {
        QMenu* sub = m_menuBar->addMenu(ToQt(popup.text));
        for (const MenuItemTemplate& item : popup.items) {
            if (item.text.empty()) {
                sub->addSeparator();
                continue;
            }
            QAction* action = sub->addAction(ToQt(item.text));
            const int command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { Report(command); });
        }
    }
    static_cast<QVBoxLayout*>(layout())->setMenuBar(m_menuBar);
}

void QtDialogWindow::BuildControls() {
    const DialogUnits units(font());
    QButtonGroup* radioGroup = nullptr;
    QWidget* previousTabStop = nullptr;

    for (const ControlTemplate& c : m_tpl.controls) {
        // A group runs from a control that starts one to the next such control.
        if (c.group)
            radioGroup = nullptr;
        QWidget* widget = nullptr;
        QRect rect = units.Rect(c);
        switch (c.kind) {
            case ControlKind::StaticText: {
                auto* label = new QLabel(ToQt(c.text), m_content);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                widget = label;
                break;
            }
            case ControlKind::StaticIcon: {
                auto* label = new QLabel(m_content);
                label->setPixmap(AppIcon::Load(c.icon).pixmap(kIconExtent, kIconExtent));
                rect.setSize(QSize(kIconExtent, kIconExtent));
                widget = label;
                break;
            }
            case ControlKind::Edit:
                widget = new QLineEdit(ToQt(c.text), m_content);
                break;
            case ControlKind::GroupBox:
                widget = new QGroupBox(ToQt(c.text), m_content);
                widget->setFocusPolicy(Qt::NoFocus);
                break;
            case ControlKind::RadioButton: {
                auto* radio = new QRadioButton(ToQt(c.text), m_content);
                // Radio buttons of one template group exclude each other.
                if (!radioGroup) {
                    radioGroup = new QButtonGroup(m_content);
                    radioGroup->setExclusive(true);
                }
                radioGroup->addButton(radio);
                widget = radio;
                break;
            }
            case ControlKind::PushButton:
            case ControlKind::DefPushButton: {
                auto* button = new QPushButton(ToQt(c.text), m_content);
                // Enter is the window's to route (see PressEnter).
                button->setAutoDefault(false);
                button->setDefault(c.kind == ControlKind::DefPushButton);
                widget = button;
                break;
            }
        }

        widget->setGeometry(rect);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const int id = c.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { Report(id); });
        }
        const bool focusable = qobject_cast<QAbstractButton*>(widget) != nullptr ||
                               qobject_cast<QLineEdit*>(widget) != nullptr;
        if (focusable) {
            widget->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            if (c.tabStop) {
                if (previousTabStop)
                    QWidget::setTabOrder(previousTabStop, widget);
                previousTabStop = widget;
            }
        }
        m_items.push_back(Item{c, widget, -1});
    }

    // A label whose "&" is a mnemonic moves the focus to the next control
    // that can take it, as the platform's static text does.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (item.tpl.kind != ControlKind::StaticText || item.tpl.noPrefix)
            continue;
        for (std::size_t j = i + 1; j < m_items.size(); ++j) {
            if (m_items[j].widget->focusPolicy() & Qt::TabFocus) {
                static_cast<QLabel*>(item.widget)->setBuddy(m_items[j].widget);
                break;
            }
        }
    }
}

QWidget* QtDialogWindow::Control(int id) const {
    const Item* item = Find(id);
    return item ? item->widget : nullptr;
}

QWidget* QtDialogWindow::ControlAt(std::size_t index) const {
    return index < m_items.size() ? m_items[index].widget : nullptr;
}

QtDialogWindow::Item* QtDialogWindow::Find(int id) {
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [id](const Item& item) { return item.tpl.id == id; });
    return it == m_items.end() ? nullptr : &*it;
}

const QtDialogWindow::Item* QtDialogWindow::Find(int id) const {
    return const_cast<QtDialogWindow*>(this)->Find(id);
}

QLineEdit* QtDialogWindow::Edit(int id) const {
    return qobject_cast<QLineEdit*>(Control(id));
}

void QtDialogWindow::SetText(int id, const std::string& text) {
    Item* item = Find(id);
    if (!item)
        return;
    const QString value = ToQt(text);
    if (auto* edit = qobject_cast<QLineEdit*>(item->widget)) {
        // The limit holds for typing and pasting; a text set by the program
        // is kept whole, as the platform's entry does.
        if (item->limit >= 0)
            edit->setMaxLength(std::max<int>(item->limit, static_cast<int>(value.size())));
        edit->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(item->widget)) {
        button->setText(value);
    } else if (auto* box = qobject_cast<QGroupBox*>(item->widget)) {
        box->setTitle(value);
    } else if (auto* label = qobject_cast<QLabel*>(item->widget)) {
        label->setText(value);
    }
}

std::string QtDialogWindow::GetText(int id) const {
    const QWidget* widget = Control(id);
    QString value;
    if (auto* edit = qobject_cast<const QLineEdit*>(widget))
        value = edit->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        value = button->text();
    else if (auto* box = qobject_cast<const QGroupBox*>(widget))
        value = box->title();
    else if (auto* label = qobject_cast<const QLabel*>(widget))
        value = label->text();
    return value.toStdString();
}

void QtDialogWindow::SetCheck(int id, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    if (!button)
        return;
    // The program sets each button's state as it says; only a click checks
    // one button of a group and clears the others.
    QButtonGroup* group = button->group();
    const bool exclusive = group && group->exclusive();
    if (group)
        group->setExclusive(false);
    if (button->isCheckable())
        button->setChecked(checked);
    if (group)
        group->setExclusive(exclusive);
}

bool QtDialogWindow::IsChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button && button->isChecked();
}

void QtDialogWindow::SetLimit(int id, int maxChars) {
    Item* item = Find(id);
    auto* edit = item ? qobject_cast<QLineEdit*>(item->widget) : nullptr;
    if (!edit)
        return;
    const bool first = item->limit < 0;
    item->limit = maxChars;
    edit->setMaxLength(std::max<int>(maxChars, static_cast<int>(edit->text().size())));
    if (first) {
        // Once the user has brought a longer text set by the program within
        // the limit, the limit holds again.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, id] {
            const Item* limited = Find(id);
            if (limited && edit->text().size() <= limited->limit)
                edit->setMaxLength(limited->limit);
        });
    }
}

void QtDialogWindow::FocusAndSelectAll(int id) {
    QWidget* widget = Control(id);
    if (!widget)
        return;
    m_focusGiven = true;
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->selectAll();
}

void QtDialogWindow::StartTimer(unsigned id, unsigned periodMs) {
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] {
            if (m_events)
                m_events->OnHostTimer(id);
        });
    }
    timer->start(static_cast<int>(periodMs));
}

void QtDialogWindow::Report(int id) {
    if (m_events)
        m_events->OnHostCommand(id);
}

void QtDialogWindow::PressEnter() {
    // With the focus on a push button Enter presses it, else the default one.
    QWidget* focused = focusWidget();
    for (const Item& item : m_items) {
        if (item.widget == focused && IsPushButton(item.tpl.kind)) {
            if (item.widget->isEnabled())
                Report(item.tpl.id);
            return;
        }
    }
    for (const Item& item : m_items) {
        if (item.tpl.kind == ControlKind::DefPushButton) {
            if (item.widget->isEnabled())
                Report(item.tpl.id);
            return;
        }
    }
}

void QtDialogWindow::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
                break;
            PressEnter();
            event->accept();
            return;
        case Qt::Key_Escape:
            if (mods != Qt::NoModifier)
                break;
            Report(IDCANCEL);
            event->accept();
            return;
        case Qt::Key_F1:
            if (mods != Qt::NoModifier)
                break;
            if (m_events)
                m_events->OnHostHelp();
            event->accept();
            return;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

void QtDialogWindow::closeEvent(QCloseEvent* event) {
    // The close box takes the Cancel path; the dialog decides whether and
    // when its run ends.
    event->ignore();
    Report(IDCANCEL);
}

QMargins QtDialogWindow::FrameMargins() const {
    const QWindow* own = windowHandle();
    if (own && !own->frameMargins().isNull())
        return own->frameMargins();
    // Until the window manager has framed this window, it is taken to get the
    // frame of the program's other windows, when one of them is framed.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (const QWindow* other : windows) {
        if (other != own && other->isVisible() && !other->frameMargins().isNull())
            return other->frameMargins();
    }
    return QMargins();
}

void QtDialogWindow::Centre() {
    layout()->activate();
    adjustSize();
    const QWidget* owner = parentWidget();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : area;
    // The whole window, frame included, is centred.
    const QMargins margins = FrameMargins();
    QRect frame(QPoint(0, 0), size().grownBy(margins));
    frame.moveTopLeft(over.topLeft() + QPoint((over.width() - frame.width()) / 2,
                                              (over.height() - frame.height()) / 2));
    // Kept inside the work area, its top-left corner first.
    if (area.isValid()) {
        frame.moveRight(std::min(frame.right(), area.right()));
        frame.moveBottom(std::min(frame.bottom(), area.bottom()));
        frame.moveLeft(std::max(frame.left(), area.left()));
        frame.moveTop(std::max(frame.top(), area.top()));
    }
    move(frame.topLeft());
    const QWindow* own = windowHandle();
    m_frameAssumed = !own || own->frameMargins().isNull();
    m_assumedFrame = margins;
}

bool QtDialogWindow::event(QEvent* event) {
    // The window manager frames a window only after it has been shown, and
    // tells the frame's size with the move that places it. Centred on a frame
    // of another size, the window is centred again, once.
    const QEvent::Type type = event->type();
    if (m_frameAssumed && isVisible() &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate)) {
        const QWindow* own = windowHandle();
        if (own && !own->frameMargins().isNull()) {
            m_frameAssumed = false;
            if (own->frameMargins() != m_assumedFrame)
                Centre();
        }
    }
    return QDialog::event(event);
}

void QtDialogWindow::FocusFirstTabStop() {
    for (const Item& item : m_items) {
        if (item.tpl.tabStop && item.widget->isEnabled()) {
            item.widget->setFocus(Qt::TabFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(item.widget))
                edit->selectAll();
            return;
        }
    }
}

int QtDialogWindow::RunModal() {
    if (m_loop)
        return -1;
    m_ended = false;
    m_endCode = -1;
    if (!m_focusGiven)
        FocusFirstTabStop();
    setWindowModality(Qt::ApplicationModal);
    Centre();
    show();
    // Again: some platforms know the frame as soon as the window is shown.
    Centre();
    activateWindow();

    const QPointer<QtDialogWindow> alive(this);
    if (!m_ended) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (!alive)
            return -1;
        m_loop = nullptr;
    }
    hide();
    return m_endCode;
}

void QtDialogWindow::EndModal(int code) {
    m_ended = true;
    m_endCode = code;
    if (m_loop)
        m_loop->exit(code);
}
