#include "framework/Translator.h"

// Apart from the rest of the translator: only the command lines format
// texts themselves, and a program that never does (Zerant.exe, held to
// 400 KB) then links none of it.
std::string Translator::Format(std::string_view englishFormat,
                               const std::vector<std::string>& values) const {
    if (m_catalogue) {
        if (std::optional<std::string> translated = m_catalogue->Find(englishFormat))
            return Fill(*translated, values);
    }
    return Fill(englishFormat, values);
}
