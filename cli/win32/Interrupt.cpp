#include "Interrupt.h"

#include <atomic>
#include <csignal>

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

// The Windows twin of ../posix/Interrupt.cpp. Windows has no SIGINT to catch from
// a console and no SIGPIPE at all (a write to a closed pipe simply fails):
// Ctrl+C and Ctrl+Break reach a console handler, which runs on a thread of
// its own, and are noted as SIGINT, so that the run reports them as on
// POSIX and exits with 130.

namespace {

std::atomic<int> g_signal{0};

BOOL WINAPI NoteControlEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;  // closing the console or logging off: the default
    int none = 0;
    g_signal.compare_exchange_strong(none, SIGINT);
    return TRUE;
}

}  // namespace

void InstallInterruptHandlers() {
    SetConsoleCtrlHandler(NoteControlEvent, TRUE);
}

int InterruptSignal() {
    return g_signal.load();
}

const char* InterruptSignalName(int signal) {
    return signal == SIGINT ? "SIGINT" : "a signal";
}
