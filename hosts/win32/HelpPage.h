#pragma once

#include <cstdint>
#include <string>

// Help on Windows, where Windows Help no longer ships: the help path names
// the executable with ".HLP"; the page is the HTML file of the same title
// next to it (Zerant.html), opened in the user's browser.
//
// Without an anchor (the contents) the shell opens the file itself. The
// shell opens a file by its path and drops the fragment of a file address,
// so a topic goes to the program that opens ".html" files, on its own
// command line, as a file URL with the anchor as its fragment. Where that
// program is missing, cannot be started or is Wine's browser launcher (which
// reads the fragment as part of the file's name and gives the browser an
// address it cannot open), the page opens at its top instead.
// False when the page is missing or nothing can open it.
bool OpenHelpPage(std::uintptr_t ownerWindow, const std::string& helpPath,
                  const std::string& anchor);

// The address of a page at an anchor: a file URL with the path in UTF-8,
// percent-encoded, and the anchor, encoded the same way, as its fragment.
std::string HelpPageUrl(const std::string& pagePath, const std::string& anchor);
// The page for a help path: its extension replaced by ".html".
std::string HelpPagePath(const std::string& helpPath);
// The command line that opens an address with a program registered for a
// file type, from its registered command: %1 and %L become the address, %*
// nothing, %% a percent sign, any other placeholder nothing; a command
// without %1 or %L gets the address appended, as the shell does. The
// address is percent-encoded, so it needs no quoting of its own.
std::wstring BrowserCommandLine(const std::wstring& command, const std::wstring& url);
// Whether a registered command starts Wine's browser launcher.
bool StartsWineBrowser(const std::wstring& command);
