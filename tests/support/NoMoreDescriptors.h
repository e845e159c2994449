#pragma once

#include <sys/resource.h>

// True in a build with the address and undefined-behaviour sanitizers. Their
// runtime needs descriptors of its own (it probes memory through a pipe) and
// keeps freed memory in quarantine, so a test that leaves no descriptor free,
// or that watches the resident size, does not hold there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Lowers the open-file limit so that the next descriptor cannot be had, and
// restores it when it goes.
class NoMoreDescriptors {
public:
    NoMoreDescriptors();
    ~NoMoreDescriptors();
    NoMoreDescriptors(const NoMoreDescriptors&) = delete;
    NoMoreDescriptors& operator=(const NoMoreDescriptors&) = delete;

private:
    rlimit m_saved{};
};
