#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How zerant-cli.exe speaks Unicode: its texts are UTF-8 inside, as on every
// other system; the command line comes in as UTF-16 and the console is
// written in UTF-16, so that no letter depends on the console's code page.

// The arguments that wmain received, each as UTF-8 (argv[0] left out).
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);

// Writes UTF-8 text to a console handle through its Unicode output; false
// when the console does not take it.
bool WriteConsoleUtf8(void* console, std::string_view text);

// Standard output or standard error when it is a console, written through
// the console's Unicode output by an OutputChannel (Write is its writer).
// A file, a pipe or nothing has none: it gets the UTF-8 bytes as they are.
enum class StandardStream { Output, Error };
class ConsoleSink {
public:
    // Null when that stream is no console.
    static std::unique_ptr<ConsoleSink> ForStandard(StandardStream which);

    // Takes every byte; a UTF-8 sequence cut at the end waits for its rest,
    // so that the console is handed whole characters.
    static long Write(void* sink, const char* data, std::size_t size);

    explicit ConsoleSink(void* console) : m_console(console) {}

private:
    void* m_console;
    std::string m_partial;
};
