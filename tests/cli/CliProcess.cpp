/*
 * Builds the command line, environment and standard input of a zerant-cli child and gives back its
 * exit code and output. Each runner starts from CliSpec; the two terminal runners go on through
 * TerminalSpec, which needs a Terminal already opened. RunCli, RunCliWith and RunCliOnTerminal
 * leave the whole run to RunChild, while RunCliWithStderrOnTerminal spawns and reaps the child
 * itself, because it has to read the terminal during the run.
 */
#include "CliProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

// A pseudo-terminal that becomes the child's controlling terminal.
struct Terminal {
    int master = -1;
    int slave = -1;
    std::string slavePath;
    bool Open() {
        // O_NOCTTY keeps the terminal from becoming the test process's own, and O_CLOEXEC keeps
        // this descriptor out of the child. After a failure further down, the destructor closes
        // what was opened.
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
        // With the slave still open here, a read of an emptied terminal would wait for more
        // instead of reporting an end. Non-blocking, it returns -1 and the loop stops.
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

ChildSpec CliSpec(const std::vector<std::string>& args, const std::filesystem::path& configHome) {
    ChildSpec spec;
    spec.argv = {ZERANT_CLI_PATH};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    spec.environment = {"XDG_CONFIG_HOME=" + configHome.string()};
    spec.input = "/dev/null";
    return spec;
}

// zerant-cli with standard input the terminal, opened by the leader of a
// new session, so that the terminal becomes its own.
ChildSpec TerminalSpec(const std::vector<std::string>& args,
                       const std::filesystem::path& configHome, const Terminal& terminal) {
    ChildSpec spec = CliSpec(args, configHome);
    spec.input = terminal.slavePath;
    spec.newSession = true;
    return spec;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::filesystem::path& configHome,
              std::chrono::seconds timeout) {
    return RunChild(CliSpec(args, configHome), timeout);
}

CliRun RunCliWith(const std::vector<std::string>& args, const std::filesystem::path& configHome,
                  const CliRunOptions& options) {
    ChildSpec spec = CliSpec(args, configHome);
    spec.input = options.stdinPath;
    if (!options.limits.empty()) {
        std::string script;
        for (const std::string& limit : options.limits)
            script += "ulimit " + limit + " && ";
        // bash takes the first argument after the script as $0 and the rest as "$@", so the
        // program and its arguments need no quoting. The limit "-n 16" gives: ulimit -n 16 && exec
        // "$0" "$@". A ulimit that fails keeps zerant-cli from starting, and exec keeps the
        // process id, so signals from meanwhile still reach it.
        std::vector<std::string> argv = {"bash", "-c", script + "exec \"$0\" \"$@\""};
        argv.insert(argv.end(), spec.argv.begin(), spec.argv.end());
        spec.argv = argv;
    }
    if (options.closeOutAfterFirstLine) {
        // Wraps the argv built so far, so the limits hold for zerant-cli but not for this bash or
        // head. PIPESTATUS[0] is the exit code of the pipe's first command; without it head's
        // would be returned.
        std::vector<std::string> argv = {"bash", "-c",
                                         "\"$0\" \"$@\" | head -n 1; exit ${PIPESTATUS[0]}"};
        argv.insert(argv.end(), spec.argv.begin(), spec.argv.end());
        spec.argv = argv;
    }
    std::thread meanwhile;
    CliRun run = RunChild(spec, options.timeout, [&](pid_t pid) {
        if (options.meanwhile)
            meanwhile = std::thread(options.meanwhile, pid);
    });
    // Not joinable when no meanwhile was given. A started thread must be joined, as destroying a
    // joinable std::thread ends the whole test program.
    if (meanwhile.joinable())
        meanwhile.join();
    return run;
}

CliRun RunCliOnTerminal(const std::vector<std::string>& args,
                        const std::filesystem::path& configHome, const std::string& typed,
                        std::string& shown) {
    Terminal terminal;
    if (!terminal.Open())
        return {};
    CliRun run = RunChild(
        TerminalSpec(args, configHome, terminal), std::chrono::seconds(30), [&](pid_t pid) {
            // A child whose input did not arrive whole is killed, so that it does not wait for the
            // rest until the time-out.
            if (!typed.empty() && write(terminal.master, typed.data(), typed.size()) !=
                                      static_cast<ssize_t>(typed.size()))
                kill(pid, SIGKILL);
        });
    shown = terminal.Drain();
    return run;
}

CliRun RunCliWithStderrOnTerminal(const std::vector<std::string>& args,
                                  const std::filesystem::path& configHome,
                                  const std::vector<std::string>& environment, std::string& shown) {
    Terminal terminal;
    if (!terminal.Open())
        return {};
    ChildSpec spec = TerminalSpec(args, configHome, terminal);
    spec.environment.insert(spec.environment.end(), environment.begin(), environment.end());
    std::string failure;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = SpawnChild(spec, devNull, terminal.slave, failure);
    close(devNull);
    CliRun run;
    if (pid < 0) {
        run.err = failure;
        return run;
    }
    // The terminal is read while the child runs, so that it never blocks on
    // a full terminal.
    std::string collected;
    std::thread reader([&] {
        char buf[4096];
        for (ssize_t n; (n = read(terminal.master, buf, sizeof buf)) > 0;)
            collected.append(buf, static_cast<std::size_t>(n));
    });
    run.exitCode = ReapChild(pid, deadline);
    // Closing our end of the terminal ends the reader.
    close(terminal.slave);
    terminal.slave = -1;
    // Joined only after the slave is closed, since the reader's blocking read would otherwise
    // never end. The join also makes it safe to use collected without a lock.
    reader.join();
    shown = collected;
    return run;
}

std::string CliProcessTest::WriteFile(const std::string& name, const std::string& text) {
    const std::filesystem::path path = m_dir.Path() / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines, and an empty text
// gives none.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
