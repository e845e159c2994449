#pragma once

#include <cstdint>
#include <string>

// Help on Windows, where Windows Help no longer ships: the help path names
// the executable with ".HLP"; the page is the HTML file of the same title
// next to it (Zerant.html), opened through the shell in the user's browser at
// the anchor of the dialog's topic (none: the page's top, its contents).
// False when the page is missing or the shell cannot open it.
bool OpenHelpPage(std::uintptr_t ownerWindow, const std::string& helpPath,
                  const std::string& anchor);

// The address that OpenHelpPage opens for an existing page: a file URL with
// the path in UTF-8, percent-encoded, and the anchor as its fragment.
std::string HelpPageUrl(const std::string& pagePath, const std::string& anchor);
// The page for a help path: its extension replaced by ".html".
std::string HelpPagePath(const std::string& helpPath);
