#include <iostream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "Interrupt.h"

#ifdef _WIN32
#include "win32/ConsoleText.h"

// Windows gives the command line in UTF-16 here (linked with -municode); the
// program works in UTF-8 and writes a console in Unicode.
int wmain(int argc, wchar_t** argv) {
    InstallInterruptHandlers();
    StandardText out(StandardStream::Output);
    StandardText err(StandardStream::Error);
    return RunCli(Utf8Arguments(argc, argv), out.Stream(), err.Stream());
}
#else
int main(int argc, char** argv) {
    InstallInterruptHandlers();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCli(args, std::cout, std::cerr);
}
#endif
