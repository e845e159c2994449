#include "TerminalQuestion.h"

#include <cstdio>

#include "Interrupt.h"
#include "TerminalConversation.h"
#include "system/win32/RegistrySettingsStore.h"
#include "win32/ConsoleText.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

// The Windows twin of ../posix/TerminalQuestion.cpp: the question goes to the
// console itself (CONOUT$) and the answer comes from it (CONIN$), whatever
// standard input and output are.

namespace {

// Through the console's Unicode output, so that an SSID in the question
// shows as typed.
void WriteAll(HANDLE out, const std::string& text) {
    WriteConsoleUtf8(out, text);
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
    return RegistrySettingsStore().ErrorText(static_cast<int>(GetLastError()));
}

}  // namespace

TerminalAnswer AskOnTerminal(const std::string& question, std::string& why) {
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        why = "there is no console to ask on (CONIN$: " + LastErrorText() + ")";
        return TerminalAnswer::NotAsked;
    }
    HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        why = "there is no console to ask on (CONOUT$: " + LastErrorText() + ")";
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
