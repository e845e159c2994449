#pragma once

#include <cstddef>
#include <string>

// The SSID of set --ssid-file: read from a file or standard input, so that it
// never stands on a command line that every user of the machine can list.

// The most an SSID file may hold; an SSID is far shorter.
constexpr std::size_t kMaxSsidFileBytes = 4096;

// Reads path ("-": standard input) into ssid, without the one line end (LF or
// CR LF) that ends the file, if any. Returns why it could not, else empty; a
// line break left inside is refused later, as for --ssid.
std::string ReadSsidFile(const std::string& path, std::string& ssid);
