#include "system/UserCatalogue.h"

#include <string>

#include "framework/MoCatalogue.h"
#include "system/win32/WinApi.h"

// The executable carries a compiled catalogue per language as an RCDATA
// resource named MO_<language> (MO_DE, MO_FR); the user's interface language
// picks one. The domain is the executable's own: each carries only its texts.
std::unique_ptr<Catalogue> OpenUserCatalogue(const char*) {
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    char language[16] = {};
    if (GetLocaleInfoA(locale, LOCALE_SISO639LANGNAME, language, sizeof language) <= 0)
        return nullptr;
    std::string name = "MO_";
    for (const char* c = language; *c; ++c)
        name += *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
    HRSRC found = FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
    if (!found)
        return nullptr;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return nullptr;
    return MoCatalogue::Parse(
        std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found)));
}
