#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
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

// Standard output or standard error as zerant-cli writes them: a console is
// written through its Unicode output; a file or a pipe gets the UTF-8 bytes
// as they are, through std::cout or std::cerr.
enum class StandardStream { Output, Error };
class StandardText {
public:
    explicit StandardText(StandardStream which);
    ~StandardText();
    StandardText(const StandardText&) = delete;
    StandardText& operator=(const StandardText&) = delete;

    std::ostream& Stream() { return m_console ? *m_console : m_fallback; }

private:
    class ConsoleBuffer;
    std::ostream& m_fallback;
    std::unique_ptr<ConsoleBuffer> m_buffer;
    std::unique_ptr<std::ostream> m_console;
};
