/*
 * Builds a veth link between the test's network namespace and a nested one that a sleeping child
 * process holds open. The constructor checks the number and the surroundings, starts the holder,
 * waits until it is in its own namespace and only then lets SetUpLink run the ip commands. A step
 * that fails leaves its reason in m_failure, which is what Ok() looks at. The far end is reached
 * by putting Enter() in front of a command.
 */
#include "support/DeviceLink.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/ChildProcess.h"
#include "support/PrivateNetwork.h"

namespace {

using Clock = std::chrono::steady_clock;

// Only lo and links made by this class: the test's own private namespace.
bool OnlyLoopbackAndTestLinks() {
    const std::vector<std::string> names = NetworkInterfaceNames();
    bool sawLoopback = false;
    for (const std::string& name : names) {
        if (name == "lo") {
            sawLoopback = true;
        } else if (!(name.size() == 3 && name.starts_with("zl") && name[2] >= '1' &&
                     name[2] <= '9')) {
            return false;
        }
    }
    // An empty list of names gives false too, as lo has not been seen.
    return sawLoopback;
}

// The link text identifies the namespace, so two processes share one when their texts are equal.
// Empty when the link cannot be read, as after the process has ended.
std::string NetNamespaceOf(const std::string& pid) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + pid + "/ns/net", error).string();
}

}  // namespace

DeviceLink::DeviceLink(int number) {
    const std::string n = std::to_string(number);
    m_name = "zl" + n;
    m_farName = "zd" + n;
    m_address = "10.77." + n + ".1";
    m_farAddress = "10.77." + n + ".2";
    if (number < 1 || number > 9) {
        m_failure = "a link number from 1 to 9";
        return;
    }
    if (!OnlyLoopbackAndTestLinks() || !getenv("ZERANT_PRIVATE_NETNS")) {
        m_failure =
            "refusing to make links outside a private network namespace; run through "
            "scripts/netns-run";
        return;
    }
    // unshare replaces itself with sleep, so m_holder is the pid to kill later. The sleep ends
    // after 600 seconds even if the destructor never runs.
    m_holder = SpawnChild({.argv = {"unshare", "--net", "sleep", "600"}}, -1, -1, m_failure);
    if (m_holder <= 0)
        return;
    // The holder is in its namespace once unshare has made it and run sleep.
    const std::string self = NetNamespaceOf("self");
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (NetNamespaceOf(std::to_string(m_holder)) == self ||
           NetNamespaceOf(std::to_string(m_holder)).empty()) {
        if (Clock::now() > deadline) {
            m_failure = "the nested namespace did not come up";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    SetUpLink();
}

DeviceLink::~DeviceLink() {
    // Deleting one end of a veth pair removes the other with it.
    if (m_holder > 0) {
        Run({"ip", "link", "del", m_name});
        kill(m_holder, SIGKILL);
        ReapChild(m_holder, Clock::now() + std::chrono::seconds(5));
    }
}

void DeviceLink::SetUpLink() {
    const std::string holder = std::to_string(m_holder);
    // The far end is created straight in the holder's namespace, so its own commands go through
    // RunThere. The chain stops at the first failure, which Run has recorded.
    if (!Run({"ip", "link", "add", m_name, "type", "veth", "peer", "name", m_farName, "netns",
              holder}) ||
        !Run({"ip", "addr", "add", m_address + "/24", "dev", m_name}) ||
        !Run({"ip", "link", "set", m_name, "up"}) || !RunThere({"ip", "link", "set", "lo", "up"}) ||
        !RunThere({"ip", "addr", "add", m_farAddress + "/24", "dev", m_farName}) ||
        !RunThere({"ip", "link", "set", m_farName, "up"}))
        return;
    // Both ends up: this side reports its carrier.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        const ChildRun state =
            RunChild({.argv = {"ip", "-br", "link", "show", m_name}}, std::chrono::seconds(5));
        // The spaces pick out the state column: in flags such as "<UP,LOWER_UP>" UP has none
        // around it.
        if (state.exitCode == 0 && state.out.find(" UP ") != std::string::npos)
            return;
        if (Clock::now() > deadline) {
            m_failure = m_name + " did not come up: " + state.out;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> DeviceLink::Enter() const {
    return {"nsenter", "--net=/proc/" + std::to_string(m_holder) + "/ns/net"};
}

bool DeviceLink::RunThere(const std::vector<std::string>& argv) {
    std::vector<std::string> full = Enter();
    full.insert(full.end(), argv.begin(), argv.end());
    return Run(full);
}

bool DeviceLink::Run(const std::vector<std::string>& argv) {
    const ChildRun run = RunChild({.argv = argv}, std::chrono::seconds(10));
    if (run.exitCode == 0)
        return true;
    std::string line;
    for (const std::string& arg : argv)
        line += (line.empty() ? "" : " ") + arg;
    // Only the first failure is kept, and a later success does not clear it, so Ok() stays false.
    if (m_failure.empty())
        m_failure = line + ": exit " + std::to_string(run.exitCode) + ": " + run.err;
    return false;
}
