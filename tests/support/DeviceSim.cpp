#include "support/DeviceSim.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int ExitCodeOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Milliseconds left until deadline, at least 0, for poll().
int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Waits for the child until deadline, then kills it. Gives its exit code.
int Reap(pid_t pid, Clock::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return ExitCodeOf(status);
        if (done < 0 && errno != EINTR)
            return -1;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return ExitCodeOf(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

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
};

// Starts argv with the given pipes as its stdout and stderr (-1: inherited).
pid_t Spawn(const std::vector<std::string>& args, int out, int err, std::string& failure) {
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    if (err >= 0)
        posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        failure = "cannot start " + args[0] + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

}  // namespace

DeviceSim::DeviceSim(std::vector<std::string> args, std::chrono::milliseconds readyTimeout)
    : m_dir(std::make_unique<TempDir>()) {
    const auto log = std::find(args.begin(), args.end(), "--log");
    if (log != args.end() && log + 1 != args.end()) {
        m_logPath = *(log + 1);
    } else {
        m_logPath = m_dir->Path() / "devicesim.log";
        // In front, so that a "--" among the arguments cannot turn it into operands.
        args.insert(args.begin(), {"--log", m_logPath.string()});
    }
    args.insert(args.begin(), ZERANT_DEVICESIM_PATH);

    Pipe out;
    if (!out.Open()) {
        m_failure = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    m_pid = Spawn(args, out.write, -1, m_failure);
    close(out.write);
    m_stdout = out.read;
    if (m_pid > 0)
        WaitForReady(readyTimeout);
}

DeviceSim::~DeviceSim() {
    Stop();
    if (m_stdout >= 0)
        close(m_stdout);
}

void DeviceSim::WaitForReady(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string received;
    while (received.find('\n') == std::string::npos) {
        pollfd watched{m_stdout, POLLIN, 0};
        const int ready = poll(&watched, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            m_failure = "no ready line from the emulator within the time-out";
            return;
        }
        char chunk[256];
        const ssize_t n = read(m_stdout, chunk, sizeof chunk);
        if (n <= 0) {
            m_failure =
                "the emulator ended before it was ready, exit code " + std::to_string(Stop());
            return;
        }
        received.append(chunk, static_cast<std::size_t>(n));
    }
    m_readyLine = received.substr(0, received.find('\n'));
    m_started = m_readyLine.starts_with("ready");
    if (!m_started)
        m_failure = "unexpected first line from the emulator: " + m_readyLine;
}

std::vector<std::string> DeviceSim::LogLines() const {
    std::ifstream in(m_logPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

std::vector<std::string> DeviceSim::WaitForLogLines(std::size_t count,
                                                    std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    std::vector<std::string> lines = LogLines();
    while (lines.size() < count && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lines = LogLines();
    }
    return lines;
}

int DeviceSim::Stop(std::chrono::milliseconds timeout) {
    if (m_pid <= 0 || m_reaped)
        return m_exitCode;
    kill(m_pid, SIGTERM);
    m_exitCode = Reap(m_pid, Clock::now() + timeout);
    m_reaped = true;
    m_started = false;
    return m_exitCode;
}

DeviceSim::Result DeviceSim::Run(const std::vector<std::string>& args,
                                 std::chrono::milliseconds timeout) {
    std::vector<std::string> argv{ZERANT_DEVICESIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, timeout);
}

DeviceSim::Result DeviceSim::RunCommand(const std::vector<std::string>& argv,
                                        std::chrono::milliseconds timeout) {
    Result result;
    Pipe out, err;
    if (!out.Open() || !err.Open()) {
        result.err = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    const pid_t pid = Spawn(argv, out.write, err.write, result.err);
    close(out.write);
    close(err.write);
    const auto deadline = Clock::now() + timeout;
    pollfd watched[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = pid > 0 ? 2 : 0;
    while (open > 0) {
        const int ready = poll(watched, 2, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            result.timedOut = true;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(watched[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
            } else {
                watched[i].fd = -1;
                --open;
            }
        }
    }
    close(out.read);
    close(err.read);
    if (pid > 0)
        result.exitCode = Reap(pid, result.timedOut ? Clock::now() : deadline);
    return result;
}
