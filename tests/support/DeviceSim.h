#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

class TempDir;

// The device emulator (zerant-devicesim) as a child process that lives as long
// as the object. Construction starts it and waits for its ready line; the
// destructor sends SIGTERM and reaps it. Its stderr goes to the test's stderr.
//
//   DeviceSim sim({"--device", "00-40-96-0a-0b-0c=127.0.0.7"});
//   ASSERT_TRUE(sim.Started()) << sim.Failure();
class DeviceSim {
public:
    // Unless args hold a --log, a log file in a fresh temporary directory is
    // added. A launcher runs the emulator (say, in another namespace:
    // DeviceLink::Enter()); it must exec it, so that Pid() is the emulator's.
    explicit DeviceSim(std::vector<std::string> args,
                       std::chrono::milliseconds readyTimeout = std::chrono::seconds(5),
                       const std::vector<std::string>& launcher = {});
    ~DeviceSim();
    DeviceSim(const DeviceSim&) = delete;
    DeviceSim& operator=(const DeviceSim&) = delete;

    // True once the ready line has come; Failure() says why not.
    bool Started() const { return m_started; }
    const std::string& Failure() const { return m_failure; }
    const std::string& ReadyLine() const { return m_readyLine; }
    pid_t Pid() const { return m_pid; }

    // The complete lines written so far to the emulator's log, one per
    // datagram it received:
    //   from=ADDR:PORT to=ADDR:PORT ttl=N len=N data=HH HH ...
    std::vector<std::string> LogLines() const;
    // Waits until at least count lines are there (or the time-out) and gives all lines.
    std::vector<std::string> WaitForLogLines(
        std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(3)) const;

    // SIGTERM, then waits for the exit (SIGKILL after the time-out). Gives the
    // exit code, 128 + the signal number after a signal, -1 when nothing ran.
    // Later calls give the same value.
    int Stop(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    using Result = ChildRun;
    // Runs the emulator with args to its end and collects stdout and stderr.
    static Result Run(const std::vector<std::string>& args,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The same for any program (argv[0] is looked up in PATH).
    static Result RunCommand(const std::vector<std::string>& argv,
                             std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    void WaitForReady(std::chrono::milliseconds timeout);

    std::unique_ptr<TempDir> m_dir;
    std::filesystem::path m_logPath;
    pid_t m_pid = -1;
    int m_stdout = -1;
    bool m_started = false;
    bool m_reaped = false;
    int m_exitCode = -1;
    std::string m_failure;
    std::string m_readyLine;
};
