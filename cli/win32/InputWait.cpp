#include <errno.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Interrupt.h"
#include "SessionPlatform.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

// The Windows twins of the POSIX wait and read. Windows has no wait that a
// console's Ctrl+C ends (its handler runs on a thread of its own), a read
// blocked on a pipe stays blocked, and not every system can look into a
// pipe without reading it (Wine cannot). So a read of a pipe or a console
// is made on a thread of its own, and the caller looks at the noted signal
// every few milliseconds until it is done: a signal ends the wait at once,
// and the read is left to the thread, which the end of the run takes away.

namespace {

constexpr DWORD kLookEveryMs = 5;

struct PendingRead {
    std::vector<char> bytes;
    int result = 0;
    int error = 0;
    std::atomic<bool> done{false};
};

}  // namespace

bool WaitForInput(int) {
    return InterruptSignal() == 0;
}

long ReadInput(int fd, char* buf, std::size_t size) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const DWORD type = h == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN : GetFileType(h);
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 20));
    if (type != FILE_TYPE_PIPE && type != FILE_TYPE_CHAR)
        return _read(fd, buf, count);  // a file: its read never waits
    // Shared with the thread, which may outlive this call.
    auto pending = std::make_shared<PendingRead>();
    pending->bytes.resize(count);
    try {
        std::thread([fd, pending] {
            pending->result =
                _read(fd, pending->bytes.data(), static_cast<unsigned>(pending->bytes.size()));
            pending->error = errno;
            pending->done = true;
        }).detach();
    } catch (...) {
        return _read(fd, buf, count);  // no thread: a read that waits
    }
    while (!pending->done) {
        if (InterruptSignal() != 0) {
            errno = EINTR;
            return -1;
        }
        Sleep(kLookEveryMs);
    }
    if (pending->result > 0)
        std::copy(pending->bytes.begin(), pending->bytes.begin() + pending->result, buf);
    errno = pending->error;
    return pending->result;
}
