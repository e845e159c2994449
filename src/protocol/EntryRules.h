#pragma once

#include <string>

// The rules that decide whether typed texts may be used. They work on plain
// texts; the main window applies them to its member texts.

// Accepts a MAC address typed as 6 or 12 hexadecimal digits or as six pairs
// with any separators, and rewrites it in place into six pairs joined by "-"
// (letter case kept). A refused text keeps the edits made before the failing
// test.
bool ValidateMacText(std::string& text);

// Accepts four dot-separated groups of decimal digits (runs of dots count as
// one, dots at either end make no group), each group at most 255.
bool ValidateIpText(const std::string& text);
