#include <unistd.h>

#include <string>
#include <vector>

#include "CliRunner.h"
#include "Interrupt.h"
#include "OutputChannel.h"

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
