/*
 * Starts child processes with posix_spawnp and collects their output and exit codes. RunChild
 * gives the child one pipe for standard output and one for standard error, reads both until end of
 * file or the deadline, then lets ReapChild fetch the exit code. SpawnChild and ReapChild also
 * serve callers that keep a child running between the two calls. Deadlines are points on the
 * steady clock, so setting the system time does not move them.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A child killed by SIGKILL (9) gives 137, as a shell would report it.
int ExitCodeOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Pointers into texts, ended by a null pointer, as exec wants them.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The inherited environment with the entries of replacements put over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& replacements) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const bool replaced =
            std::any_of(replacements.begin(), replacements.end(), [&](const std::string& r) {
                // The name keeps its '=', so that "PATH=/bin" replaces "PATH=..." but leaves
                // "PATHEXT=..." alone. Each replacement therefore needs an '='.
                const std::string_view name = std::string_view(r).substr(0, r.find('=') + 1);
                return entry.starts_with(name);
            });
        if (!replaced)
            entries.emplace_back(entry);
    }
    entries.insert(entries.end(), replacements.begin(), replacements.end());
    return entries;
}

// Both ends are close-on-exec, so a child keeps only the copies that dup2 makes for it. A write
// end leaking into another child would delay end of file for the reader.
struct Pipe {
    int read = -1;
    int write = -1;
    bool Open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void Close() {
        for (int* fd : {&read, &write}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
    }
};

}  // namespace

int MillisecondsUntil(Clock::time_point deadline) {
    // Rounded up: with 0.3 ms left poll gets 1, where rounding down would give 0 and make the
    // caller spin until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

pid_t SpawnChild(const ChildSpec& spec, int out, int err, std::string& failure) {
    // The spawn call wants writable strings, and argv and envp point into these copies, so both
    // must stay unchanged until it has returned.
    std::vector<std::string> args(spec.argv);
    std::vector<std::string> env = EnvironmentWith(spec.environment);
    std::vector<char*> argv = PointersTo(args);
    std::vector<char*> envp = PointersTo(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (spec.newSession)
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    if (!spec.input.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, spec.input.c_str(), O_RDWR, 0);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        failure = "cannot start " + spec.argv[0] + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

int ReapChild(pid_t pid, Clock::time_point deadline) {
    // The child's pidfd turns readable when it ends, so that the wait adds no
    // polling delay to a measured run; without one, look every 5 ms.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    int code = -1;
    for (;;) {
        // Asked before the deadline is looked at, so a child that has already ended gives its real
        // exit code even when the deadline has passed.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            code = ExitCodeOf(status);
            break;
        }
        if (done < 0 && errno != EINTR)
            break;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            code = ExitCodeOf(status);
            break;
        }
        if (ended >= 0) {
            pollfd watched{ended, POLLIN, 0};
            poll(&watched, 1, MillisecondsUntil(deadline));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (ended >= 0)
        close(ended);
    return code;
}

ChildRun RunChild(const ChildSpec& spec, std::chrono::milliseconds timeout,
                  const std::function<void(pid_t)>& started) {
    ChildRun run;
    Pipe out, err;
    if (!out.Open() || !err.Open()) {
        run.err = std::string("pipe: ") + std::strerror(errno);
        out.Close();
        err.Close();
        return run;
    }
    const auto start = Clock::now();
    const auto deadline = start + timeout;
    const pid_t pid = SpawnChild(spec, out.write, err.write, run.err);
    // The parent must give up its write ends, or the reads below would never see end of file.
    close(out.write);
    close(err.write);
    if (pid > 0 && started)
        started(pid);
    // Both pipes are watched together, since a child blocked on one full pipe might never close
    // the other.
    pollfd watched[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = pid > 0 ? 2 : 0;
    while (open > 0) {
        const int ready = poll(watched, 2, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            run.timedOut = true;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(watched[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // poll skips negative descriptors, so a closed stream drops out while the other is
                // still read.
                watched[i].fd = -1;
                --open;
            }
        }
    }
    close(out.read);
    close(err.read);
    if (pid > 0) {
        // After a time-out the deadline is now, so ReapChild kills a child that is still running
        // at once. Otherwise both streams have closed and the child gets the rest of its time to
        // exit.
        run.exitCode = ReapChild(pid, run.timedOut ? Clock::now() : deadline);
        run.wall = Clock::now() - start;
    }
    return run;
}
