#include "CliText.h"

#include <mutex>

#include "framework/Translator.h"
#include "system/UserCatalogue.h"
#include "ui/Resources.h"

namespace {

// The formats composed so far; batch lanes compose on threads of their own.
std::mutex g_formatsLock;
std::vector<std::string>& Formats() {
    static std::vector<std::string> formats = ComposedTextFormats();
    return formats;
}

const Translator& Texts() {
    static const Translator texts(OpenUserCatalogue("zerant-cli"), {});
    return texts;
}

}  // namespace

std::string CliText::Compose(const char* format, const std::vector<std::string>& values) {
    {
        const std::lock_guard<std::mutex> lock(g_formatsLock);
        std::vector<std::string>& formats = Formats();
        bool known = false;
        for (const std::string& f : formats)
            known = known || f == format;
        if (!known)
            formats.emplace_back(format);
    }
    return Translator::Fill(format, values);
}

std::string CliText::Shown(std::string_view english) {
    const Translator& texts = Texts();
    if (!texts.HasCatalogue())
        return std::string(english);
    std::string shown = texts(english);
    if (shown != english)
        return shown;
    std::vector<std::string> formats;
    {
        const std::lock_guard<std::mutex> lock(g_formatsLock);
        formats = Formats();
    }
    // Of the formats that match, the one with the most text of its own: a
    // general one ("%s: %s") is the last resort.
    const std::string* best = nullptr;
    std::vector<std::string> values;
    std::vector<std::string> bestValues;
    for (const std::string& format : formats) {
        if ((!best || format.size() > best->size()) && Translator::Match(format, english, values)) {
            best = &format;
            bestValues = values;
        }
    }
    if (!best)
        return shown;
    // A value may be a whole text of its own (a system's reason).
    for (std::string& value : bestValues)
        value = Shown(value);
    return texts.Format(*best, bestValues);
}
