/*
 * Answers the command line's needs with plain POSIX calls, keeping no state of its own.
 */
#include "SessionPlatform.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/FileSettingsStore.h"

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

void StartThreadsWithoutStopSignals(const std::function<void()>& start) {
    sigset_t stop;
    sigset_t old;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Blocked before start() because a new thread inherits its creator's mask. A stop signal sent
    // to this thread meanwhile stays pending at least until the old mask returns.
    pthread_sigmask(SIG_BLOCK, &stop, &old);
    start();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

int OpenToRead(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

void ReadStdinAsBytes() {}

std::string SocketErrorText(int error) {
    return std::strerror(error);
}

std::unique_ptr<SettingsStore> UserSettingsStore() {
    return std::make_unique<FileSettingsStore>(FileSettingsStore::ForCurrentUser());
}
