#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// How a test starts a child process.
struct ChildSpec {
    // argv[0] is a path, or a name looked up in PATH.
    std::vector<std::string> argv{};
    // "NAME=value" entries that replace NAME in the inherited environment.
    std::vector<std::string> environment{};
    // Opened (read and write) as standard input; empty: inherited.
    std::string input{};
    // The child leads a session of its own, so that a terminal it opens as
    // its standard input becomes its controlling terminal.
    bool newSession = false;
};

// Starts the child with its standard output and error on the given
// descriptors (-1: inherited). Gives its pid, or -1 with failure set.
pid_t SpawnChild(const ChildSpec& spec, int out, int err, std::string& failure);

// Waits for the child until deadline, then kills it (SIGKILL). Gives its exit
// code, 128 + the signal number after a signal, -1 when it cannot be waited for.
int ReapChild(pid_t pid, std::chrono::steady_clock::time_point deadline);

// Milliseconds left until deadline, at least 0, for poll().
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

// A child process run to its end.
struct ChildRun {
    int exitCode = -1;  // as ReapChild gives it; -1 when it did not run
    std::string out;
    std::string err;  // and why it did not start
    std::chrono::steady_clock::duration wall{};
    bool timedOut = false;
};

// Runs the child, collecting its standard output and error until both close;
// kills it at the time-out. started runs once the child is there (to type on
// its terminal, say).
ChildRun RunChild(const ChildSpec& spec, std::chrono::milliseconds timeout,
                  const std::function<void(pid_t)>& started = {});
