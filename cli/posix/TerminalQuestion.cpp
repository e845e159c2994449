#include "TerminalQuestion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Interrupt.h"
#include "TerminalConversation.h"

namespace {

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// One line from the terminal, without its end; false at the end of input or
// when a signal asks the run to end. Characters beyond kMaxTerminalAnswer are read
// and dropped.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR && InterruptSignal() == 0)
            continue;
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        if (line.size() < kMaxTerminalAnswer)
            line += c;
    }
}

}  // namespace

TerminalAnswer AskOnTerminal(const std::string& question, std::string& why) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why =
            std::string("there is no terminal to ask on (/dev/tty: ") + std::strerror(errno) + ")";
        return TerminalAnswer::NotAsked;
    }
    const TerminalAnswer result = ConverseOnTerminal(
        question, [fd](const std::string& text) { WriteAll(fd, text); },
        [fd](std::string& line) { return ReadLine(fd, line); }, why);
    close(fd);
    return result;
}
