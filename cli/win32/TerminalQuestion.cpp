#include "TerminalQuestion.h"

#include <cstdio>

#include "CliText.h"
#include "Interrupt.h"
#include "TerminalConversation.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

// The Windows twin of ../posix/TerminalQuestion.cpp: the question goes to the
// console itself (CONOUT$) and the answer comes from it (CONIN$), whatever
// standard input and output are.

namespace {

void WriteAll(HANDLE out, const std::string& text) {
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// One line from the console, without its end; false at the end of input or
// when Ctrl+C or Ctrl+Break asks the run to end.
bool ReadLine(HANDLE in, std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(in, &c, 1, &got, nullptr) || got == 0) {
            // Ctrl+C ends the read before its handler, on another thread,
            // has noted it: give that thread a moment.
            for (int wait = 0; wait < 10 && InterruptSignal() == 0; ++wait)
                Sleep(10);
            return false;
        }
        if (InterruptSignal() != 0)
            return false;
        if (c == '\n')
            return true;
        if (line.size() < kMaxTerminalAnswer)
            line += c;
    }
}

std::string LastErrorText() {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, GetLastError(), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text ? std::string(text, length) : std::string();
    if (text)
        LocalFree(text);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

}  // namespace

TerminalAnswer AskOnTerminal(const std::string& question, std::string& why) {
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        why = CliText::Compose(N_("there is no console to ask on (CONIN$: %s)"), {LastErrorText()});
        return TerminalAnswer::NotAsked;
    }
    HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        why =
            CliText::Compose(N_("there is no console to ask on (CONOUT$: %s)"), {LastErrorText()});
        CloseHandle(in);
        return TerminalAnswer::NotAsked;
    }
    const TerminalAnswer result = ConverseOnTerminal(
        question, [out](const std::string& text) { WriteAll(out, text); },
        [in](std::string& line) { return ReadLine(in, line); }, why);
    CloseHandle(in);
    CloseHandle(out);
    return result;
}
