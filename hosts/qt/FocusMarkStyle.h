#pragma once

#include <QProxyStyle>

// The application's style, with a focus mark on a focused push button: a
// dotted rectangle inside its border, as the platform's own dialogs draw it.
// Some styles draw a focused button exactly like a default one, so without
// the mark the focus cannot be seen on the default button.
class FocusMarkStyle : public QProxyStyle {
public:
    // The one instance, shared by every push button of the program's windows
    // and boxes; it follows the application's style.
    static FocusMarkStyle* Instance();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
