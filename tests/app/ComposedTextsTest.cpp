// Every text the program composes from a value is recognised by one of the
// formats the translators see (ComposedTextFormats), with the value in its
// place: were a composition and its format to drift apart, the composed text
// would silently stay English.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/ExchangeMessages.h"
#include "framework/DialogTemplate.h"
#include "framework/FrameworkStrings.h"
#include "framework/Translator.h"
#include "net/CDeviceSocket.h"
#include "ui/Resources.h"

namespace {

std::string ReplacedOnce(std::string text, const std::string& what, const std::string& with) {
    return text.replace(text.find(what), what.size(), with);
}

}  // namespace

TEST(ComposedTexts, EachMatchesItsFormatWithTheValueInPlace) {
    struct Case {
        std::string composed;
        std::string value;
    };
    const Case cases[] = {
        {ExchangeMessages::DifferentIpQuestion("10.0.0.9"), "10.0.0.9"},
        {ReplacedOnce(kParseStringSizeText, "%1", "17"), "17"},
        {KeyShortcut{1011, 1}.Hint(), "Ctrl+1"},
        {ReplacedOnce(CDeviceSocket::kUnknownErrorFormat, "%d", "5"), "5"},
    };
    const std::vector<std::string> formats = ComposedTextFormats();
    for (const Case& c : cases) {
        int matched = 0;
        for (const std::string& format : formats) {
            std::vector<std::string> values;
            if (Translator::Match(format, c.composed, values)) {
                ++matched;
                EXPECT_EQ(values, std::vector<std::string>{c.value}) << format;
            }
        }
        EXPECT_EQ(matched, 1) << c.composed;
    }
}
