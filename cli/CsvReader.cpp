/*
 * Splits the text in one forward pass over a view, so the caller's text must outlive the reader.
 * Next calls ReadRecord until a record is not blank; ReadRecord takes one record together with its
 * line end. Position and line number move in step, since another reader can be started from that
 * pair.
 */
#include "CsvReader.h"

#include "framework/Translatable.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

CsvReader::CsvReader(std::string_view text) : m_text(text) {
    // Offsets still count the mark: after it, the first record's offset is 3.
    if (m_text.starts_with(kByteOrderMark))
        m_pos = kByteOrderMark.size();
}

bool CsvReader::Next(CsvRecord& record) {
    while (m_pos < m_text.size()) {
        // A fresh record, so that nothing of a skipped blank line or an earlier call stays in it.
        record = CsvRecord{};
        if (ReadRecord(record))
            return true;
    }
    return false;
}

bool CsvReader::AtLineEnd() const {
    return m_pos >= m_text.size() || m_text[m_pos] == '\n' || m_text[m_pos] == '\r';
}

void CsvReader::SkipLineEnd() {
    if (m_pos >= m_text.size())
        return;
    // For CRLF the CR is stepped over here and the LF below, so the pair counts as one line.
    if (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')
        ++m_pos;
    ++m_pos;
    ++m_line;
}

void CsvReader::SkipRestOfLine() {
    while (!AtLineEnd())
        ++m_pos;
    SkipLineEnd();
}

bool CsvReader::ReadRecord(CsvRecord& record) {
    const std::size_t startPos = m_pos;
    const std::size_t startLine = m_line;
    record.line = startLine;
    record.offset = startPos;
    bool anyQuoted = false;
    for (;;) {
        std::string field;
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            anyQuoted = true;
            ++m_pos;
            bool closed = false;
            while (m_pos < m_text.size()) {
                const char c = m_text[m_pos];
                if (c == '"') {
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                        field += '"';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    closed = true;
                    break;
                }
                // Inside quotes a CRLF is counted at its LF only; a lone CR counts for itself.
                if (c == '\n' ||
                    (c == '\r' && (m_pos + 1 >= m_text.size() || m_text[m_pos + 1] != '\n')))
                    ++m_line;
                field += c;
                ++m_pos;
            }
            if (!closed) {
                record.error = N_("a quoted field is not closed");
                // Start again on the line after the record's first line.
                m_pos = startPos;
                // The line goes back with the position, or the lines crossed inside the quote
                // would be counted twice.
                m_line = startLine;
                SkipRestOfLine();
                return true;
            }
            if (!AtLineEnd() && m_text[m_pos] != ',') {
                // The fields before the bad one stay in the record; the bad one is not added.
                record.error = N_("unexpected text after a closing quote");
                SkipRestOfLine();
                return true;
            }
        } else {
            while (!AtLineEnd() && m_text[m_pos] != ',')
                field += m_text[m_pos++];
        }
        record.fields.push_back(std::move(field));
        if (AtLineEnd())
            break;
        // A comma always opens another field, so "a," gives two, the second empty.
        ++m_pos;  // the comma
    }
    SkipLineEnd();
    // A line holding only "" is a record with one empty field, not a blank line.
    const bool blank = !anyQuoted && record.fields.size() == 1 &&
                       record.fields[0].find_first_not_of(" \t") == std::string::npos;
    return !blank;
}
