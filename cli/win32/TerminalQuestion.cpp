#include "TerminalQuestion.h"

#include <cstdio>

#include "TerminalText.h"

// Last, after every header of ours (see the header).
#include "platform/win32/WinApi.h"

// The Windows twin of ../TerminalQuestion.cpp: the question goes to the
// console itself (CONOUT$) and the answer comes from it (CONIN$), whatever
// standard input and output are.

namespace {

constexpr int kMaxAttempts = 5;
constexpr std::size_t kMaxAnswer = 64;

std::string Normalised(const std::string& answer) {
    std::string out;
    for (char c : answer) {
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

void WriteAll(HANDLE out, const std::string& text) {
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool ReadLine(HANDLE in, std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        DWORD got = 0;
        if (!ReadFile(in, &c, 1, &got, nullptr) || got == 0)
            return false;
        if (c == '\n')
            return true;
        if (line.size() < kMaxAnswer)
            line += c;
    }
}

}  // namespace

bool AskOnTerminal(const std::string& question) {
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    bool yes = false;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE) {
        WriteAll(out, TerminalText(question) + "\n");
        std::string line;
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            WriteAll(out, "Continue? [y/n] ");
            if (!ReadLine(in, line)) {
                WriteAll(out, "\n");
                break;
            }
            const std::string answer = Normalised(line);
            if (answer == "y" || answer == "yes") {
                yes = true;
                break;
            }
            if (answer == "n" || answer == "no")
                break;
        }
    }
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    return yes;
}
