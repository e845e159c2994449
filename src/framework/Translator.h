#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Catalogue.h"

// Puts the texts a window or the command line shows into the user's
// language. The program itself composes English texts; a shown text is
// looked up whole, or else matched against the formats of the texts that are
// composed ("Please enter no more than %1 characters.", with %s, %d or %1
// where a value goes), whose translation gets the same values in the same
// order. Without a catalogue, or for a text it lacks, the English text is
// given back unchanged.
class Translator {
public:
    Translator() = default;
    Translator(std::unique_ptr<const Catalogue> catalogue, std::vector<std::string> formats);

    std::string operator()(std::string_view english) const;
    // Translates a format and puts the values in; the English format when
    // there is no translation.
    std::string Format(std::string_view englishFormat,
                       const std::vector<std::string>& values) const;
    bool HasCatalogue() const { return m_catalogue != nullptr; }

    // The format's values in text, when it matches the format; an empty
    // vector and false otherwise.
    static bool Match(std::string_view format, std::string_view text,
                      std::vector<std::string>& values);
    // The format with each placeholder replaced by the next value.
    static std::string Fill(std::string_view format, const std::vector<std::string>& values);

private:
    std::shared_ptr<const Catalogue> m_catalogue;
    std::vector<std::string> m_formats;
};
