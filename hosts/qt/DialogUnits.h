#pragma once

#include <QFont>
#include <QRect>

#include "framework/DialogTemplate.h"

// Converts dialog units of a template's font into pixels: a horizontal unit
// is a quarter of the font's average character width (over the Latin
// letters), a vertical unit an eighth of its character height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    // The font that stands in for a template's font on this system: a sans
    // font of the template's point size.
    static QFont FontFor(const DialogTemplate& tpl);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int cx, int cy) const;
    QRect Rect(const ControlTemplate& c) const { return Rect(c.x, c.y, c.cx, c.cy); }

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};
