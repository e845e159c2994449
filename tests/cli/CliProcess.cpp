#include "CliProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Reads both pipes until both are closed or the deadline passes.
bool Collect(int outFd, int errFd, std::string& out, std::string& err, Clock::time_point deadline,
             bool closeOutAfterFirstLine) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
                if (i == 0 && closeOutAfterFirstLine && out.find('\n') != std::string::npos) {
                    out.resize(out.find('\n') + 1);
                    close(fds[0].fd);
                    fds[0].fd = -1;
                    --open;
                }
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

// A pseudo-terminal that becomes the child's controlling terminal.
struct Terminal {
    int master = -1;
    int slave = -1;
    std::string slavePath;
    bool Open() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        slavePath = ptsname(master);
        // Held open here too, so that what the child wrote stays readable
        // after it has gone.
        slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return slave >= 0;
    }
    // Everything the child wrote to the terminal (and the echo of the input).
    std::string Drain() const {
        std::string shown;
        fcntl(master, F_SETFL, O_NONBLOCK);
        char buf[4096];
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
            shown.append(buf, static_cast<std::size_t>(n));
        return shown;
    }
    ~Terminal() {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }
};

// Runs zerant-cli; with a terminal, its standard input is that terminal, in
// a session of its own, and typed is what the user types there.
CliRun Run(const std::vector<std::string>& args, const std::filesystem::path& configHome,
           const CliRunOptions& options, const Terminal* terminal, const std::string& typed) {
    const std::chrono::seconds timeout = options.timeout;
    CliRun run;
    std::vector<std::string> argvText{ZERANT_CLI_PATH};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        if (!std::string_view(*e).starts_with("XDG_CONFIG_HOME="))
            envText.emplace_back(*e);
    }
    envText.push_back("XDG_CONFIG_HOME=" + configHome.string());
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return run;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (terminal) {
        // Opened by the leader of a new session, the terminal becomes its own.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal->slavePath.c_str(),
                                         O_RDWR, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, options.stdinPath.c_str(),
                                         O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    const auto start = Clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc == 0) {
        if (terminal && !typed.empty() &&
            write(terminal->master, typed.data(), typed.size()) !=
                static_cast<ssize_t>(typed.size()))
            kill(pid, SIGKILL);
        std::thread meanwhile;
        if (options.meanwhile)
            meanwhile = std::thread(options.meanwhile, pid);
        run.timedOut = !Collect(outPipe[0], errPipe[0], run.out, run.err, start + timeout,
                                options.closeOutAfterFirstLine);
        if (run.timedOut)
            kill(pid, SIGKILL);
        if (meanwhile.joinable())
            meanwhile.join();
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.wall = Clock::now() - start;
        run.exitCode = WIFEXITED(status)     ? WEXITSTATUS(status)
                       : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                             : -1;
    }
    if (!options.closeOutAfterFirstLine || run.out.find('\n') == std::string::npos)
        close(outPipe[0]);
    close(errPipe[0]);
    return run;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& configHome,
              std::chrono::seconds timeout) {
    CliRunOptions options;
    options.timeout = timeout;
    return Run(args, configHome, options, nullptr, {});
}

CliRun RunCliWith(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                  const CliRunOptions& options) {
    return Run(args, configHome, options, nullptr, {});
}

CliRun RunCliOnTerminal(const std::vector<std::string>& args,
                        const std::filesystem::path& configHome, const std::string& typed,
                        std::string& shown) {
    Terminal terminal;
    if (!terminal.Open())
        return {};
    CliRun run = Run(args, configHome, CliRunOptions{}, &terminal, typed);
    shown = terminal.Drain();
    return run;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
