#pragma once

#include <QDialog>
#include <QIcon>
#include <QMargins>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "framework/DialogTemplate.h"
#include "framework/Host.h"
#include "framework/Translator.h"

class ByteLimitValidator;
class QButtonGroup;
class QEventLoop;
class QLineEdit;
class QMenuBar;
class QTimer;

// A dialog template realised as a Qt dialog. Controls sit on a content widget
// of the template's size, placed in dialog units of the dialog's font; the
// menu bar, when the template has one, lies above it. The window reports
// clicks, menu commands, keys, the close box and timer ticks to its
// WindowEvents and never ends its modal run by itself: only EndModal does.
// Every text it shows (caption, menus, labels, buttons) goes through texts;
// an entry's text is the user's and is shown as it is.
class QtDialogWindow : public QDialog {
public:
    QtDialogWindow(const DialogTemplate& tpl, QWidget* owner, WindowEvents& events,
                   Translator texts = Translator());
    ~QtDialogWindow() override;

    const DialogTemplate& Template() const { return m_tpl; }
    // The first control with that id, or null.
    QWidget* Control(int id) const;
    // The control realised from the template's control at index, or null.
    QWidget* ControlAt(std::size_t index) const;
    // The widget the controls are placed on (the template's client area).
    QWidget* Content() const { return m_content; }
    QMenuBar* MenuBar() const { return m_menuBar; }

    // From now on nothing is reported (the dialog that owns the window goes).
    void Detach() { m_events = nullptr; }

    void SetText(int id, const std::string& text);
    // An entry that is not enabled stays readable: its text can be selected
    // and copied, but takes no typing and no tab stop. Other controls are
    // disabled as usual.
    void Enable(int id, bool enable);
    bool IsEnabled(int id) const;
    std::string GetText(int id) const;
    void SetCheck(int id, bool checked);
    bool IsChecked(int id) const;
    // The entry takes at most maxBytes bytes of UTF-8, typed or pasted.
    void SetLimit(int id, int maxBytes);
    void FocusAndSelectAll(int id);
    // Host::FocusedControl.
    int FocusedControl() const;
    void StartTimer(unsigned id, unsigned periodMs);
    // The window icon: first at once, full (its larger sizes too) once the
    // window has been painted, so that drawing and sending the large
    // pictures never delays the window's appearance.
    void SetWindowIcon(const QIcon& first, const QIcon& full);

    // Shows the window centred and runs a nested loop until EndModal.
    int RunModal();
    void EndModal(int code);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Item {
        ControlTemplate tpl;
        QWidget* widget = nullptr;
        ByteLimitValidator* limit = nullptr;  // entries only; null: none
        bool enabled = true;
    };

    QString Shown(const std::string& text) const;
    void BuildMenu(const MenuTemplate& menu);
    void BuildControls();
    Item* Find(int id);
    const Item* Find(int id) const;
    QLineEdit* Edit(int id) const;
    void Report(int id);
    void PressEnter();
    void Centre();
    QMargins FrameMargins() const;
    void FocusFirstTabStop();
    // Static icons take the picture that fits the screen's pixel ratio.
    void RefreshIcons();

    DialogTemplate m_tpl;
    Translator m_texts;
    WindowEvents* m_events;
    QWidget* m_content = nullptr;
    QMenuBar* m_menuBar = nullptr;
    std::vector<Item> m_items;  // template order
    std::map<unsigned, QTimer*> m_timers;
    QEventLoop* m_loop = nullptr;
    bool m_ended = false;
    int m_endCode = -1;
    bool m_focusGiven = false;
    // Set while the window is shown centred on a frame of an assumed size;
    // cleared once the window manager has told the real one.
    bool m_frameAssumed = false;
    QMargins m_assumedFrame;
    // The full window icon, while it waits for the first paint.
    QIcon m_laterIcon;
};
