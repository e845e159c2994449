#pragma once

#include <string>

// Makes the bytes of a list file UTF-8 text, as every later reading takes
// it: UTF-16 with its byte order mark (what Windows saves as "Unicode", and
// PowerShell's redirections write) is converted and loses its mark; UTF-8 is
// kept as it is, with or without its mark. Any other encoding is refused, so
// that no SSID reaches a device in bytes that typing it would not give:
// gives why, naming the file's encoding as far as its bytes tell, and leaves
// text as it was. Empty when text is usable.
std::string DecodeListText(std::string& text);
