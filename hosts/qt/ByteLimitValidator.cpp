#include "qt/ByteLimitValidator.h"

#include <algorithm>

void ByteLimitValidator::SetLimit(int maxBytes) {
    m_limit = maxBytes;
    m_ceiling = std::max(m_limit, Utf8Size(m_last));
}

void ByteLimitValidator::BeginProgramText(const QString& text) {
    m_last = text;
    m_ceiling = std::max(m_limit, Utf8Size(text));
    m_programText = true;
}

QValidator::State ByteLimitValidator::validate(QString& input, int& pos) const {
    if (m_programText && input == m_last)
        return Acceptable;
    if (Utf8Size(input) > m_ceiling) {
        // The inserted text lies between the part that the old and the new
        // text share at the front and the part they share at the back.
        int front = 0;
        const int shortest = static_cast<int>(std::min(input.size(), m_last.size()));
        while (front < shortest && input[front] == m_last[front])
            ++front;
        int back = 0;
        while (back < shortest - front &&
               input[input.size() - 1 - back] == m_last[m_last.size() - 1 - back])
            ++back;
        int end = static_cast<int>(input.size()) - back;
        // Drop inserted characters from the end of the insertion, whole
        // characters only (a surrogate pair goes as one).
        while (end > front && Utf8Size(input) > m_ceiling) {
            int start = end - 1;
            if (start > front && input[start].isLowSurrogate() &&
                input[start - 1].isHighSurrogate())
                --start;
            input.remove(start, end - start);
            if (pos > start)
                pos = std::max(start, pos - (end - start));
            end = start;
        }
        if (Utf8Size(input) > m_ceiling)
            return Invalid;
    }
    m_last = input;
    if (Utf8Size(input) <= m_limit)
        m_ceiling = m_limit;
    return Acceptable;
}
