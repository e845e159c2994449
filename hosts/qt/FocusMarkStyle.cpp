#include "qt/FocusMarkStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QStyleOptionButton>

FocusMarkStyle* FocusMarkStyle::Instance() {
    // Owned by the application, so that it goes before the application's style.
    static QPointer<FocusMarkStyle> instance;
    if (!instance) {
        instance = new FocusMarkStyle;
        instance->setParent(qApp);
    }
    return instance;
}

void FocusMarkStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus))
        return;
    // Four pixels in from each side, clear of the border and the default
    // button's outline.
    const QRect mark = option->rect.adjusted(4, 4, -5, -5);
    if (mark.width() < 4 || mark.height() < 4)
        return;
    painter->save();
    QPen pen(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawRect(mark);
    painter->restore();
}
