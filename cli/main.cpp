#include <unistd.h>

#include <memory>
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
    // As below; a console is written through its Unicode output, a file or
    // a pipe gets the UTF-8 bytes.
    const std::unique_ptr<ConsoleSink> outConsole =
        ConsoleSink::ForStandard(StandardStream::Output);
    const std::unique_ptr<ConsoleSink> errConsole = ConsoleSink::ForStandard(StandardStream::Error);
    OutputChannel out = outConsole ? OutputChannel(ConsoleSink::Write, outConsole.get(),
                                                   OutputChannel::Flush::Explicit)
                                   : OutputChannel(STDOUT_FILENO, OutputChannel::Flush::Explicit);
    OutputChannel err = errConsole ? OutputChannel(ConsoleSink::Write, errConsole.get(),
                                                   OutputChannel::Flush::Lines)
                                   : OutputChannel(STDERR_FILENO, OutputChannel::Flush::Lines);
    err.Tie(&out);
    return RunCli(Utf8Arguments(argc, argv), out, err);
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
