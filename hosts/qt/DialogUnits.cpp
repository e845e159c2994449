#include "qt/DialogUnits.h"

#include <QFontMetrics>
#include <algorithm>

namespace {

// units * base / divisor, rounded to the nearest pixel as the platform's
// MulDiv does.
int Scale(int units, int base, int divisor) {
    const long long product = static_cast<long long>(units) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 Latin letters, rounded, as dialog fonts
    // are measured on the platform the templates were drawn for. The font's
    // own average (weighted to narrow lowercase) makes labels drawn in this
    // font too long for their controls.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = std::max(1, (letters / 26 + 1) / 2);
    m_baseY = metrics.height();
}

QFont DialogUnits::FontFor(const DialogTemplate& tpl) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(tpl.pointSize > 0 ? tpl.pointSize : 8);
    return font;
}

int DialogUnits::X(int units) const {
    return Scale(units, m_baseX, 4);
}

int DialogUnits::Y(int units) const {
    return Scale(units, m_baseY, 8);
}

QRect DialogUnits::Rect(int x, int y, int cx, int cy) const {
    return QRect(X(x), Y(y), X(cx), Y(cy));
}
