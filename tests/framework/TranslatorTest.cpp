/*
 * Tests how Translator turns English texts into those of a catalogue, including texts that already
 * have values filled in. Match takes such a text apart along its format and yields the values; the
 * call operator uses whole texts or known formats, and Format fills values into a format it is
 * given. A small map stands in for a real catalogue, so the tests need no file.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Translator.h"

namespace {

// Finds exact keys and answers nullopt for others, which the translator must take as "keep the
// English text".
class MapCatalogue final : public Catalogue {
public:
    explicit MapCatalogue(std::map<std::string, std::string> texts) : m_texts(std::move(texts)) {}
    std::optional<std::string> Find(std::string_view english) const override {
        // The map's default comparison has no lookup by string_view, hence the copy.
        const auto it = m_texts.find(std::string(english));
        if (it == m_texts.end())
            return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::string> m_texts;
};

const char* const kQuestion = "Device has a different IP assigned: %s \nDo you wish to continue?";
const char* const kLimit = "Please enter no more than %1 characters.";
const char* const kUnknown = "Unknown error %d";

// The second argument lists the formats that composed texts are matched against. "Shortcut: %s" is
// among them but has no translation, which tests the fall-back to English.
Translator German() {
    return Translator(std::make_unique<MapCatalogue>(std::map<std::string, std::string>{
                          {"Error", "Fehler"},
                          {kQuestion, "Dem Gerät ist eine andere IP zugewiesen: %s \nFortfahren?"},
                          {kLimit, "Bitte höchstens %1 Zeichen."},
                          {kUnknown, "Unbekannter Fehler %d"},
                      }),
                      {kQuestion, kLimit, kUnknown, "Shortcut: %s"});
}

}  // namespace

TEST(TranslatorTest, MatchesComposedTextsAgainstTheirFormats) {
    struct Case {
        const char* format;
        const char* text;
        bool matches;
        std::vector<std::string> values;
    };
    // The format must cover the text to its end, so in the second case the first " \nDo you wish
    // to continue?" belongs to the value and the last one is the tail. %d takes digits with an
    // optional minus and at least one digit; %% stands for one percent sign.
    const Case cases[] = {
        {kQuestion,
         "Device has a different IP assigned: 10.0.0.7 \nDo you wish to continue?",
         true,
         {"10.0.0.7"}},
        // An address that itself reads like the format's tail still splits once.
        {kQuestion,
         "Device has a different IP assigned:  \nDo you wish to continue? \nDo you wish to "
         "continue?",
         true,
         {" \nDo you wish to continue?"}},
        {kQuestion, "Device has a different IP assigned: 10.0.0.7", false, {}},
        {kLimit, "Please enter no more than 32 characters.", true, {"32"}},
        {kUnknown, "Unknown error 5", true, {"5"}},
        {kUnknown, "Unknown error -13", true, {"-13"}},
        {kUnknown, "Unknown error ", false, {}},
        {kUnknown, "Unknown error x5", false, {}},
        {kUnknown, "Unknown error 5 more", false, {}},
        {"100%% of %s", "100% of all", true, {"all"}},
        {"a %s and %d", "a b and 7", true, {"b", "7"}},
    };
    for (const Case& c : cases) {
        // Starts with a stale value to show that Match replaces the contents, and leaves the
        // vector empty when the text does not fit.
        std::vector<std::string> values{"left over"};
        EXPECT_EQ(Translator::Match(c.format, c.text, values), c.matches) << c.text;
        EXPECT_EQ(values, c.values) << c.text;
    }
}

TEST(TranslatorTest, TranslatesWholeAndComposedTexts) {
    const Translator german = German();
    EXPECT_EQ(german("Error"), "Fehler");
    EXPECT_EQ(german("Device has a different IP assigned: 10.0.0.9 \nDo you wish to continue?"),
              "Dem Gerät ist eine andere IP zugewiesen: 10.0.0.9 \nFortfahren?");
    EXPECT_EQ(german("Please enter no more than 15 characters."), "Bitte höchstens 15 Zeichen.");
    EXPECT_EQ(german("Unknown error 2"), "Unbekannter Fehler 2");
    // Format is given the format itself, so the value goes into the English text when there is no
    // translation.
    EXPECT_EQ(german.Format("Shortcut: %s", {"Ctrl+1"}), "Shortcut: Ctrl+1");
    // Anything else, a device's or the user's text among them, stays as it is.
    for (const char* text : {"Zerant", "", "%s", "Error ", "Unknown error 2x", "Shortcut: Ctrl+1"})
        EXPECT_EQ(german(text), text);
}

TEST(TranslatorTest, WithoutACatalogueEveryTextIsTheEnglishOne) {
    const Translator none;
    EXPECT_FALSE(none.HasCatalogue());
    // The last text keeps both percent signs: the call operator returns it unchanged and does not
    // expand it as a format.
    for (const char* text : {"Error", "Please enter no more than 15 characters.", "100%% %s"})
        EXPECT_EQ(none(text), text);
    EXPECT_EQ(none.Format(kUnknown, {"7"}), "Unknown error 7");
}
