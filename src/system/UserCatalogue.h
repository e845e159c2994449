#pragma once

#include <memory>

#include "framework/Catalogue.h"

// The catalogue of the user's language for one program's texts (its text
// domain: "zerant" for the window, "zerant-cli" for the command line), or
// nothing when the user's language is English, the C locale, or one that
// has no catalogue.
//
// On Linux the language comes from the locale (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) and the catalogues installed under share/locale; on
// Windows from the user's interface language and the catalogues that the
// executable carries as resources.
std::unique_ptr<Catalogue> OpenUserCatalogue(const char* domain);
