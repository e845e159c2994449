#include "system/UserCatalogue.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <string>

#ifndef ZERANT_LOCALEDIR
#define ZERANT_LOCALEDIR "/usr/share/locale"
#endif

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether the locale asks for texts in another language than the program's
// own. The C (or POSIX) locale never does; C.UTF-8 does only through
// LANGUAGE, as gettext itself decides.
bool LocaleAsksForTranslation() {
    std::string locale = Variable("LC_ALL");
    if (locale.empty())
        locale = Variable("LC_MESSAGES");
    if (locale.empty())
        locale = Variable("LANG");
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return false;
    if (locale.rfind("C.", 0) == 0 || locale.rfind("POSIX.", 0) == 0)
        return !Variable("LANGUAGE").empty();
    return true;
}

// TEXTDOMAINDIR, as for gettext's shell scripts, names another tree of
// catalogues (the build tree's, in the tests); else the one installed with
// the program.
std::string LocaleDirectory() {
    const std::string dir = Variable("TEXTDOMAINDIR");
    return dir.empty() ? ZERANT_LOCALEDIR : dir;
}

class GettextCatalogue final : public Catalogue {
public:
    explicit GettextCatalogue(std::string domain) : m_domain(std::move(domain)) {}

    std::optional<std::string> Find(std::string_view english) const override {
        const std::string key(english);
        const char* text = dgettext(m_domain.c_str(), key.c_str());
        // gettext gives its argument back when it has no translation.
        if (text == nullptr || text == key.c_str() || key == text)
            return std::nullopt;
        return std::string(text);
    }

private:
    std::string m_domain;
};

}  // namespace

std::unique_ptr<Catalogue> OpenUserCatalogue(const char* domain) {
    if (!LocaleAsksForTranslation())
        return nullptr;
    // Only the messages category: numbers, sorting and character classes
    // keep the C locale's rules, which the program's parsing relies on.
    if (std::setlocale(LC_MESSAGES, "") == nullptr)
        return nullptr;
    bindtextdomain(domain, LocaleDirectory().c_str());
    // The texts are shown as UTF-8, whatever the character type locale.
    bind_textdomain_codeset(domain, "UTF-8");
    return std::make_unique<GettextCatalogue>(domain);
}
