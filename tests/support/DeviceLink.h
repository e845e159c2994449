#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A second (third, ...) network for tests of a machine with several: a nested
// network namespace, held by a sleeping child process, joined to the test's
// own private namespace by a veth pair. Link n is
//
//   here   zl<n>  10.77.<n>.1/24        there  zd<n>  10.77.<n>.2/24  (and lo)
//
// Both ends are up once Ok(). The addresses exist only inside the test's
// namespaces, and everything goes with the object. Construction refuses to
// run unless this namespace holds nothing but lo and earlier such links.
//
//   DeviceLink link(1);
//   ASSERT_TRUE(link.Ok()) << link.Failure();
//   DeviceSim sim({"--device", "...", "--interface", link.FarName()}, 5s, link.Enter());
class DeviceLink {
public:
    explicit DeviceLink(int number);  // 1 to 9
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    bool Ok() const { return m_failure.empty(); }
    const std::string& Failure() const { return m_failure; }

    const std::string& Name() const { return m_name; }        // "zl1", this side
    const std::string& Address() const { return m_address; }  // "10.77.1.1"
    const std::string& FarName() const { return m_farName; }  // "zd1", the far side
    const std::string& FarAddress() const { return m_farAddress; }

    // The command prefix that runs a program in the far namespace.
    std::vector<std::string> Enter() const;
    // Runs a command in the far namespace (Enter() + argv); false with
    // Failure() set when it fails.
    bool RunThere(const std::vector<std::string>& argv);

private:
    bool Run(const std::vector<std::string>& argv);
    void SetUpLink();

    std::string m_name, m_address, m_farName, m_farAddress;
    pid_t m_holder = -1;
    std::string m_failure;
};
