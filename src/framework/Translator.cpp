/*
 * Translates a shown text in two steps: the whole text is looked up first, and only when that
 * finds nothing is it matched against the known formats. A matching format yields the values at
 * its placeholders, and its translation is filled with them in order. Matching backtracks over one
 * shared vector, so a failed try takes back the value it added.
 */
#include "framework/Translator.h"

namespace {

// The length of the placeholder at text[at] ("%s", "%d", "%1"), 0 for none.
std::size_t PlaceholderAt(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size() || text[at] != '%')
        return 0;
    const char kind = text[at + 1];
    return kind == 's' || kind == 'd' || kind == '1' ? 2 : 0;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Matches format[f..] against text[t..], collecting the values; a value
// takes as few characters as lets the rest match.
bool MatchFrom(std::string_view format, std::size_t f, std::string_view text, std::size_t t,
               std::vector<std::string>& values) {
    while (f < format.size()) {
        if (PlaceholderAt(format, f) != 0) {
            const bool number = format[f + 1] == 'd';
            // Shortest value first, empty allowed for %s and %1: "%s: %s" on "a: b: c" gives "a"
            // and "b: c".
            for (std::size_t end = t; end <= text.size(); ++end) {
                const std::string_view value = text.substr(t, end - t);
                if (number) {
                    const std::size_t sign = !value.empty() && value[0] == '-' ? 1 : 0;
                    // Nothing yet, or a lone minus: a longer value may still be a number.
                    if (value.size() <= sign)
                        continue;
                    // Earlier rounds checked the characters before; every longer value would hold
                    // this one too, so the search ends.
                    if (!IsDigit(value.back()))
                        return false;
                }
                values.emplace_back(value);
                if (MatchFrom(format, f + 2, text, end, values))
                    return true;
                values.pop_back();
            }
            return false;
        }
        // "%%" stands for one percent sign.
        const std::size_t step = format.compare(f, 2, "%%") == 0 ? 2 : 1;
        // For "%%" this compares one percent sign, then steps two in the format but one in the
        // text.
        if (t >= text.size() || text[t] != format[f])
            return false;
        f += step;
        ++t;
    }
    return t == text.size();
}

}  // namespace

Translator::Translator(std::unique_ptr<const Catalogue> catalogue, std::vector<std::string> formats)
    : m_catalogue(std::move(catalogue)), m_formats(std::move(formats)) {}

bool Translator::Match(std::string_view format, std::string_view text,
                       std::vector<std::string>& values) {
    values.clear();
    if (MatchFrom(format, 0, text, 0, values))
        return true;
    values.clear();
    return false;
}

std::string Translator::Fill(std::string_view format, const std::vector<std::string>& values) {
    std::string text;
    std::size_t next = 0;
    for (std::size_t at = 0; at < format.size();) {
        if (const std::size_t length = PlaceholderAt(format, at); length != 0) {
            // Values go by position, even for %1; a placeholder beyond the last value vanishes.
            if (next < values.size())
                text += values[next++];
            at += length;
        } else if (format.compare(at, 2, "%%") == 0) {
            text += '%';
            at += 2;
        } else {
            text += format[at++];
        }
    }
    return text;
}

std::string Translator::operator()(std::string_view english) const {
    if (!m_catalogue || english.empty())
        return std::string(english);
    if (std::optional<std::string> text = m_catalogue->Find(english))
        return std::move(*text);
    std::vector<std::string> values;
    for (const std::string& format : m_formats) {
        if (Match(format, english, values)) {
            if (std::optional<std::string> translated = m_catalogue->Find(format))
                return Fill(*translated, values);
            // The first format that matches decides, translated or not, so the order of m_formats
            // matters.
            break;
        }
    }
    return std::string(english);
}
