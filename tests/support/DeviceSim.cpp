/*
 * Runs the device emulator as a child process and follows it through its standard output and its
 * log file. The constructor puts the command line together, starts the program and waits for a
 * first line beginning with "ready"; a failure on the way ends up in m_failure. Stop ends the
 * process and keeps its exit code, and the destructor calls it before closing the pipe. Run and
 * RunCommand start separate processes and leave that state alone.
 */
#include "support/DeviceSim.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

DeviceSim::DeviceSim(std::vector<std::string> args, std::chrono::milliseconds readyTimeout,
                     const std::vector<std::string>& launcher)
    : m_dir(std::make_unique<TempDir>()) {
    const auto log = std::find(args.begin(), args.end(), "--log");
    if (log != args.end() && log + 1 != args.end()) {
        m_logPath = *(log + 1);
    } else {
        m_logPath = m_dir->Path() / "devicesim.log";
        // In front, so that a "--" among the arguments cannot turn it into operands.
        args.insert(args.begin(), {"--log", m_logPath.string()});
    }
    // Put in from back to front: the launcher {"nsenter", "--net=..."} gives nsenter, --net=...,
    // the emulator's path, then its arguments.
    args.insert(args.begin(), ZERANT_DEVICESIM_PATH);
    args.insert(args.begin(), launcher.begin(), launcher.end());

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        m_failure = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    m_pid = SpawnChild({.argv = args}, out[1], -1, m_failure);
    // With the parent's copy closed, an emulator that dies early shows up as end of file at once,
    // instead of using up the whole time-out.
    close(out[1]);
    m_stdout = out[0];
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
    // The line may arrive in pieces, and more may follow it in the same read: "ready 1\nx" gives
    // "ready 1".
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
    // Only lines with their newline count: "a\nb" gives just "a", as b may still be half written.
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
    // May hold fewer than count lines after a time-out, or more if several came at once.
    return lines;
}

int DeviceSim::Stop(std::chrono::milliseconds timeout) {
    // A reaped pid may already belong to another process, so it must not be signalled again.
    if (m_pid <= 0 || m_reaped)
        return m_exitCode;
    kill(m_pid, SIGTERM);
    // An emulator that ignores SIGTERM is killed at the time-out, and the code is then 137.
    m_exitCode = ReapChild(m_pid, Clock::now() + timeout);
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
    return RunChild({.argv = argv}, timeout);
}
