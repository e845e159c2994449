/*
 * Writes the question once, then prompts and reads up to five times until an answer is recognised.
 * The terminal is reached through the write and readLine callbacks, so nothing here opens or
 * closes it. A failed read ends the conversation at once, while an unknown answer uses up an
 * attempt.
 */
#include "TerminalConversation.h"

#include "CliText.h"
#include "Interrupt.h"
#include "TerminalText.h"

namespace {

constexpr int kMaxAttempts = 5;

// Blanks go wherever they stand and only A to Z are folded, so " Y es\r" becomes "yes".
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

TerminalAnswer ConverseOnTerminal(const std::string& question,
                                  const std::function<void(const std::string&)>& write,
                                  const std::function<bool(std::string&)>& readLine,
                                  std::string& why) {
    // Set beforehand as the reason for running out of attempts; it means something only with
    // NotAsked.
    why = N_("no answer on the terminal was yes or no");
    write(TerminalText(CliText::Shown(question)) + "\n");
    std::string line;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // The answers stay y and n (or yes and no) in every language.
        write(CliText::Shown(N_("Continue? [y/n] ")));
        if (!readLine(line)) {
            write("\n");
            // readLine gives false both for a stop signal and for the end of input; the recorded
            // signal tells them apart.
            if (InterruptSignal() != 0)
                return TerminalAnswer::Interrupted;
            why = N_("the terminal's input ended");
            return TerminalAnswer::NotAsked;
        }
        const std::string answer = Normalised(line);
        if (answer == "y" || answer == "yes")
            return TerminalAnswer::Yes;
        if (answer == "n" || answer == "no")
            return TerminalAnswer::No;
    }
    return TerminalAnswer::NotAsked;
}
