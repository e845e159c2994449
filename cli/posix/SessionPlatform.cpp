#include "SessionPlatform.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "Interrupt.h"
#include "net/EndpointSettings.h"
#include "system/posix/FileSettingsStore.h"

namespace {

// Blocks SIGINT and SIGTERM in the calling thread; old receives the mask before.
void BlockStopSignals(sigset_t& old) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, &old);
}

}  // namespace

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

bool StderrIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

bool StderrTakesEscapes() {
    const char* term = std::getenv("TERM");
    return term && *term && std::string_view(term) != "dumb";
}

bool WaitForInput(int fd) {
    // The stop signals are blocked from the look at the noted signal until
    // ppoll waits, which lets them in again: one that comes in between is
    // not missed, it ends the wait at once.
    sigset_t old;
    BlockStopSignals(old);
    bool ready = false;
    for (;;) {
        if (InterruptSignal() != 0)
            break;
        pollfd watch{fd, POLLIN, 0};
        const int n = ppoll(&watch, 1, nullptr, &old);
        if (n > 0 || (n < 0 && errno != EINTR)) {
            // Readable, at its end, or an error the read will report.
            ready = true;
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ready;
}

long ReadInput(int fd, char* buf, std::size_t size) {
    return static_cast<long>(read(fd, buf, size));
}

void StartThreadsWithoutStopSignals(const std::function<void()>& start) {
    sigset_t old;
    BlockStopSignals(old);
    start();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

int OpenToRead(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

void ReadStdinAsBytes() {}

std::string SocketErrorText(int error) {
    return std::generic_category().message(error);
}

std::unique_ptr<SettingsStore> UserSettingsStore() {
    return std::make_unique<FileSettingsStore>(FileSettingsStore::ForCurrentUser());
}

std::string UserSettingsLocation() {
    const std::string root = FileSettingsStore::ForCurrentUser().Root();
    if (root.empty())
        return "no configuration directory (neither XDG_CONFIG_HOME nor HOME is an absolute path)";
    return root + "/" + kSettingsCompany + "/Zerant.conf";
}
