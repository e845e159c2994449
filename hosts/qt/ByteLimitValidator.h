#pragma once

#include <QString>
#include <QValidator>

// Keeps an entry's text within a number of bytes of its UTF-8 encoding, the
// way the entry's length limit counts (every length of the program's texts
// counts bytes). Typed or pasted text that would pass the limit is cut at the
// last whole character that fits, as a character-counting limit cuts a paste.
// A text the program sets itself is kept whole; while such a text is longer
// than the limit the entry takes nothing more, and once the user has brought
// it within the limit, the limit holds again.
class ByteLimitValidator : public QValidator {
public:
    ByteLimitValidator(int maxBytes, QObject* parent) : QValidator(parent), m_limit(maxBytes) {}

    void SetLimit(int maxBytes);
    // Around the program's setting of the entry's text: that text is taken
    // as it is.
    void BeginProgramText(const QString& text);
    void EndProgramText() { m_programText = false; }

    State validate(QString& input, int& pos) const override;

    static int Utf8Size(const QString& text) { return static_cast<int>(text.toUtf8().size()); }

private:
    int m_limit;
    mutable int m_ceiling = 0;  // the most bytes the text may hold now
    mutable QString m_last;     // the text as last accepted
    mutable bool m_programText = false;
};
