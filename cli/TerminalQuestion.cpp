/*
 * Opens the controlling terminal, asks there, and loops over prompt, read and comparison until an
 * answer is recognised, the input stops or five attempts are used. AskOnTerminal owns the
 * descriptor and, once it is open, leaves the loop by break so that the close at the end always
 * runs. Interrupted reads and writes are resumed, but a read gives up once a stop signal is
 * recorded.
 */
#include "TerminalQuestion.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Interrupt.h"
#include "TerminalText.h"

namespace {

constexpr int kMaxAttempts = 5;
constexpr std::size_t kMaxAnswer = 64;

// Carries on after a short write from the first byte not taken; on an error the rest of the text
// is left out and the caller is not told.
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
// when a signal asks the run to end. Characters beyond kMaxAnswer are read
// and dropped.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR && InterruptSignal() == 0)
            continue;
        // The end of input lands here too, so a last line without its LF is discarded, not taken
        // as an answer.
        if (n <= 0)
            return false;
        if (c == '\n')
            return true;
        // Past the limit the loop still reads up to the LF, so the excess is not taken for the
        // next answer.
        if (line.size() < kMaxAnswer)
            line += c;
    }
}

std::string Normalised(const std::string& answer) {
    std::string out;
    for (char c : answer) {
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

}  // namespace

TerminalAnswer AskOnTerminal(const std::string& question, std::string& why) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why =
            std::string("there is no terminal to ask on (/dev/tty: ") + std::strerror(errno) + ")";
        return TerminalAnswer::NotAsked;
    }
    TerminalAnswer result = TerminalAnswer::NotAsked;
    // The reason that stands when the attempts run out; it means something only with NotAsked.
    why = "no answer on the terminal was yes or no";
    WriteAll(fd, TerminalText(question) + "\n");
    std::string line;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        WriteAll(fd, "Continue? [y/n] ");
        if (!ReadLine(fd, line)) {
            WriteAll(fd, "\n");
            if (InterruptSignal() != 0) {
                result = TerminalAnswer::Interrupted;
            } else {
                why = "the terminal's input ended";
            }
            break;
        }
        const std::string answer = Normalised(line);
        if (answer == "y" || answer == "yes") {
            result = TerminalAnswer::Yes;
            break;
        }
        if (answer == "n" || answer == "no") {
            result = TerminalAnswer::No;
            break;
        }
    }
    close(fd);
    return result;
}
