#include <iostream>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "Interrupt.h"

int main(int argc, char** argv) {
    InstallInterruptHandlers();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunCli(args, std::cout, std::cerr);
}
