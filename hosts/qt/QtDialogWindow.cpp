#include "qt/QtDialogWindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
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
#include <cmath>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "qt/AppIcon.h"
#include "qt/ByteLimitValidator.h"
#include "qt/DialogUnits.h"
#include "qt/FocusMarkStyle.h"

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

// Relative luminance and contrast ratio of two colours, as the web's
// accessibility guidelines define them.
double Luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text colour of an entry that is not enabled: the style's own disabled
// text colour, darkened (or lightened on a dark background) until it reads
// at 5:1 against the background, above the 4.5:1 that small text needs.
QColor ReadableDisabledText(const QColor& background, QColor text) {
    constexpr double kContrast = 5.0;
    const QColor towards = Luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 0; step < 20 && Contrast(text, background) < kContrast; ++step) {
        text = QColor::fromRgbF(text.redF() * 0.9f + towards.redF() * 0.1f,
                                text.greenF() * 0.9f + towards.greenF() * 0.1f,
                                text.blueF() * 0.9f + towards.blueF() * 0.1f);
    }
    return text;
}

// A control lies inside a group box when its rectangle does.
bool Inside(const ControlTemplate& c, const ControlTemplate& box) {
    return c.x >= box.x && c.y >= box.y && c.x + c.cx <= box.x + box.cx &&
           c.y + c.cy <= box.y + box.cy;
}

}  // namespace

QtDialogWindow::QtDialogWindow(const DialogTemplate& tpl, QWidget* owner, WindowEvents& events,
                               Translator texts)
    : QDialog(owner, FlagsFor(tpl)), m_tpl(tpl), m_texts(std::move(texts)), m_events(&events) {
    setWindowTitle(Shown(tpl.caption));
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

QString QtDialogWindow::Shown(const std::string& text) const {
    return ToQt(m_texts(text));
}

void QtDialogWindow::BuildMenu(const MenuTemplate& menu) {
    m_menuBar = new QMenuBar(this);
    // The menu stays in the window, as the layout in dialog units expects.
    m_menuBar->setNativeMenuBar(false);
    for (const MenuItemTemplate& popup : menu.items) {
        QMenu* sub = m_menuBar->addMenu(Shown(popup.text));
        for (const MenuItemTemplate& item : popup.items) {
            if (item.text.empty()) {
                sub->addSeparator();
                continue;
            }
            QAction* action = sub->addAction(Shown(item.text));
            if (!item.keyHint.empty()) {
                // Shown beside the item; bound to the open menu alone, so the
                // window's own handling of the key stays as it is.
                action->setShortcut(QKeySequence(ToQt(item.keyHint)));
                action->setShortcutContext(Qt::WidgetShortcut);
            }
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
    const std::vector<KeyShortcut> shortcuts = m_tpl.RadioShortcuts();

    for (const ControlTemplate& c : m_tpl.controls) {
        // A group runs from a control that starts one to the next such control.
        if (c.group)
            radioGroup = nullptr;
        // A control drawn inside an earlier group box belongs to it, so that
        // the accessibility tree shows it within the group; it stays where
        // the template puts it.
        QWidget* parent = m_content;
        QRect rect = units.Rect(c);
        for (const Item& earlier : m_items) {
            if (earlier.tpl.kind == ControlKind::GroupBox && Inside(c, earlier.tpl)) {
                parent = earlier.widget;
                rect.translate(-earlier.widget->pos());
            }
        }
        QWidget* widget = nullptr;
        switch (c.kind) {
            case ControlKind::StaticText: {
                auto* label = new QLabel(Shown(c.text), parent);
                label->setTextFormat(Qt::PlainText);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                widget = label;
                break;
            }
            case ControlKind::StaticIcon: {
                auto* label = new QLabel(parent);
                rect.setSize(QSize(kIconExtent, kIconExtent));
                widget = label;
                break;
            }
            case ControlKind::Edit:
                widget = new QLineEdit(ToQt(c.text), parent);
                break;
            case ControlKind::GroupBox:
                widget = new QGroupBox(Shown(c.text), parent);
                widget->setFocusPolicy(Qt::NoFocus);
                break;
            case ControlKind::RadioButton: {
                auto* radio = new QRadioButton(Shown(c.text), parent);
                // Radio buttons of one template group exclude each other.
                if (!radioGroup) {
                    radioGroup = new QButtonGroup(m_content);
                    radioGroup->setExclusive(true);
                }
                radioGroup->addButton(radio);
                // Neither Tab nor a mnemonic reaches such a button: its
                // shortcut chooses it from the keyboard, as a click does, and
                // leaves the focus where it is.
                for (const KeyShortcut& key : shortcuts) {
                    if (key.controlId != c.id)
                        continue;
                    radio->setShortcut(QKeySequence(ToQt(key.Key())));
                    radio->setToolTip(Shown(key.Hint()));
                    radio->setAccessibleDescription(Shown(key.Hint()));
                }
                widget = radio;
                break;
            }
            case ControlKind::PushButton:
            case ControlKind::DefPushButton: {
                auto* button = new QPushButton(Shown(c.text), parent);
                button->setStyle(FocusMarkStyle::Instance());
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
        if (c.kind == ControlKind::RadioButton && !c.tabStop) {
            // Chosen by a click or its shortcut, a radio button without a tab
            // stop never takes the focus, so it never joins the Tab cycle and
            // the arrow keys never switch the function behind the user's back.
            widget->setFocusPolicy(Qt::NoFocus);
        } else if (focusable) {
            widget->setFocusPolicy(c.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            if (c.tabStop) {
                if (previousTabStop)
                    QWidget::setTabOrder(previousTabStop, widget);
                previousTabStop = widget;
            }
        }
        m_items.push_back(Item{c, widget, nullptr, true});
    }
    RefreshIcons();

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
        const bool changed = edit->text() != value;
        // The limit holds for typing and pasting; a text set by the program
        // is kept whole, as the platform's entry does.
        if (item->limit)
            item->limit->BeginProgramText(value);
        edit->setText(value);
        if (item->limit)
            item->limit->EndProgramText();
        if (changed) {
            // A screen reader hears of a text the program puts in an entry
            // (an address found), also in an entry that takes no typing.
            // Qt's at-spi bridge passes this on only for objects with a
            // numeric value; for the entry, at-spi clients hear of the new
            // text through the entry's own text-changed events.
            QAccessibleValueChangeEvent event(edit, value);
            QAccessible::updateAccessibility(&event);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(item->widget)) {
        button->setText(Shown(text));
    } else if (auto* box = qobject_cast<QGroupBox*>(item->widget)) {
        box->setTitle(Shown(text));
    } else if (auto* label = qobject_cast<QLabel*>(item->widget)) {
        label->setText(Shown(text));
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

void QtDialogWindow::SetLimit(int id, int maxBytes) {
    Item* item = Find(id);
    auto* edit = item ? qobject_cast<QLineEdit*>(item->widget) : nullptr;
    if (!edit)
        return;
    if (item->limit) {
        item->limit->SetLimit(maxBytes);
        return;
    }
    item->limit = new ByteLimitValidator(maxBytes, edit);
    item->limit->BeginProgramText(edit->text());
    item->limit->EndProgramText();
    edit->setValidator(item->limit);
}

void QtDialogWindow::Enable(int id, bool enable) {
    Item* item = Find(id);
    if (!item)
        return;
    item->enabled = enable;
    auto* edit = qobject_cast<QLineEdit*>(item->widget);
    if (!edit) {
        item->widget->setEnabled(enable);
        return;
    }
    // A disabled entry of the platform cannot be read well nor copied from:
    // here it is read-only, coloured as disabled with text that reads at
    // 5:1, selectable with the mouse and copied with Ctrl+C or its menu.
    edit->setReadOnly(!enable);
    if (enable) {
        edit->setPalette(QPalette());
        edit->setFocusPolicy(item->tpl.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        return;
    }
    QPalette look = edit->palette();
    const QColor background = look.color(QPalette::Disabled, QPalette::Base);
    const QColor text =
        ReadableDisabledText(background, look.color(QPalette::Disabled, QPalette::Text));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        look.setColor(group, QPalette::Base, background);
        look.setColor(group, QPalette::Text, text);
    }
    edit->setPalette(look);
    // No tab stop; a click still gives the focus, to select and copy.
    edit->setFocusPolicy(Qt::ClickFocus);
    // The focus leaves an entry that stops taking typing, as it leaves a
    // disabled control.
    if (edit->hasFocus())
        focusNextChild();
}

bool QtDialogWindow::IsEnabled(int id) const {
    const Item* item = Find(id);
    return item && item->enabled && item->widget->isEnabled();
}

void QtDialogWindow::SetWindowIcon(const QIcon& first, const QIcon& full) {
    setWindowIcon(first);
    m_laterIcon = full;
}

void QtDialogWindow::RefreshIcons() {
    const qreal ratio = devicePixelRatioF();
    for (const Item& item : m_items) {
        if (item.tpl.kind == ControlKind::StaticIcon) {
            static_cast<QLabel*>(item.widget)
                ->setPixmap(
                    AppIcon::Load(item.tpl.icon).pixmap(QSize(kIconExtent, kIconExtent), ratio));
        }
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

int QtDialogWindow::FocusedControl() const {
    // A box or another modal window above this one takes the input.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this)
        return Host::kInputElsewhere;
    // The window's focus child, which it keeps while it is not active.
    const QWidget* focused = focusWidget();
    for (const Item& item : m_items) {
        if (item.widget == focused && focused->isEnabled())
            return item.tpl.id;
    }
    return Host::kNoControl;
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
    if (type == QEvent::ScreenChangeInternal)
        RefreshIcons();
    if (type == QEvent::Paint && !m_laterIcon.isNull()) {
        // After this paint has reached the screen.
        QTimer::singleShot(0, this, [this] {
            if (m_laterIcon.isNull())
                return;
            setWindowIcon(std::exchange(m_laterIcon, QIcon()));
#ifdef __GLIBC__
            // Sending the large pictures needed a few copies of them; the
            // heap they took goes back to the system.
            malloc_trim(0);
#endif
        });
    }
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
        if (item.tpl.tabStop && item.enabled && item.widget->isEnabled()) {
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
