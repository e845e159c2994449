#include <unistd.h>

#include <string>
#include <vector>

#include "CliRunner.h"
#include "Interrupt.h"
#include "OutputChannel.h"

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
    // Results leave in as few writes as they allow; every line of boxes,
    // notes and errors as soon as it ends.
    OutputChannel out(STDOUT_FILENO, OutputChannel::Flush::Explicit);
    OutputChannel err(STDERR_FILENO, OutputChannel::Flush::Lines);
    err.Tie(&out);
    return RunCli(args, out, err);
}
#endif
