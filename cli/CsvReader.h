#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One record of a CSV text.
struct CsvRecord {
    std::size_t line = 0;    // where the record starts, counted from 1
    std::size_t offset = 0;  // the byte where it starts
    std::vector<std::string> fields;
    std::string error;  // empty for a well-formed record
};

// Reads CSV records from a text held in memory:
// - records end at CRLF, LF or a lone CR; the last one may lack an end;
// - a leading UTF-8 byte order mark is skipped;
// - a field in double quotes may hold commas, line breaks and quotes written
//   as ""; a quote inside an unquoted field is kept as it is;
// - blank lines (nothing but spaces and tabs) are skipped.
// A malformed record (text after a closing quote, a quote never closed) is
// given with its error and the reader goes on: after an unclosed quote it
// starts again at the line that follows the record's first line, so that
// one stray quote costs one record, not the rest of the file.
class CsvReader {
public:
    explicit CsvReader(std::string_view text);
    // Goes on from an earlier reader's position and line.
    CsvReader(std::string_view text, std::size_t position, std::size_t line)
        : m_text(text), m_pos(position), m_line(line) {}
    // The next record; false at the end of the text.
    bool Next(CsvRecord& record);
    // Where the next record starts: a byte offset and a line number.
    std::size_t Position() const { return m_pos; }
    std::size_t Line() const { return m_line; }

private:
    // Reads one record from m_pos; false when it is a blank line.
    bool ReadRecord(CsvRecord& record);
    bool AtLineEnd() const;
    void SkipLineEnd();
    void SkipRestOfLine();

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
};
