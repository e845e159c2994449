/*
 * Counts the holders of each device address and runs the ip command when the count leaves zero or
 * returns to it. Hold and Release share a multiset with one entry per holder, so two holders of
 * one address cause one add and, after both let go, one del. RunIp starts the child and blocks
 * until it ends.
 */
#include "AddressAssigner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace devicesim {

bool AddressAssigner::Hold(const Ipv4Address& address, std::string& error) {
    if (!m_enabled || address.IsLoopback())
        return true;
    const std::string text = address.ToString();
    if (m_held.count(text) == 0 && !RunIp("add", address, error))
        return false;
    // Recorded only after the add succeeded, so a failed Hold leaves nothing for Release to
    // delete.
    m_held.insert(text);
    return true;
}

void AddressAssigner::Release(const Ipv4Address& address) {
    const auto it = m_held.find(address.ToString());
    if (it == m_held.end())
        return;
    // Erasing by iterator drops one holder; erasing by key would drop them all.
    m_held.erase(it);
    std::string error;
    if (m_held.count(address.ToString()) == 0 && !RunIp("del", address, error)) {
        std::fprintf(stderr, "zerant-devicesim: %s\n", error.c_str());
    }
}

bool AddressAssigner::RunIp(const char* verb, const Ipv4Address& address, std::string& error) {
    std::string prefix = address.ToString() + "/32";
    std::string argv0 = "ip", addr = "addr", verbText = verb, dev = "dev", lo = "lo";
    char* argv[] = {argv0.data(), addr.data(), verbText.data(), prefix.data(),
                    dev.data(),   lo.data(),   nullptr};

    // The signals the main loop blocks must not stay blocked in the child.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ip", nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    const std::string command = "ip addr " + verbText + " " + prefix + " dev lo";
    // posix_spawnp returns its error number instead of setting errno.
    if (spawned != 0) {
        error = command + ": " + std::strerror(spawned);
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = command + ": waitpid: " + std::strerror(errno);
            return false;
        }
    }
    // A child killed by a signal has no exit status and counts as failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    error = command + " failed";
    return false;
}

}  // namespace devicesim
