/*
 * Reads at most one byte past the size limit from a file or standard input, then checks the size,
 * strips one line end and hands the text over. The first failure is kept as a message and ends the
 * reading, and ssid is set only when everything succeeded.
 */
#include "SsidFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "SessionPlatform.h"

std::string ReadSsidFile(const std::string& path, std::string& ssid) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : "'" + path + "'";
    if (standardInput)
        ReadStdinAsBytes();
    const int fd = standardInput ? STDIN_FILENO : OpenToRead(path);
    if (fd < 0)
        return "--ssid-file: cannot read " + name + ": " + std::generic_category().message(errno);
    std::string text;
    std::string problem;
    struct stat st {};
    // Opening a directory for reading succeeds on POSIX, so it is caught here, before the first
    // read.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        problem =
            "--ssid-file: cannot read " + name + ": " + std::generic_category().message(EISDIR);
    // One byte more than the limit tells a file past it.
    char buf[kMaxSsidFileBytes + 1];
    while (problem.empty() && text.size() <= kMaxSsidFileBytes) {
        // The room shrinks as text grows, so the total stops at 4097 bytes; the loop condition
        // keeps it at 1 or more.
        const ssize_t n = read(fd, buf, sizeof buf - text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem =
                "--ssid-file: cannot read " + name + ": " + std::generic_category().message(errno);
        } else if (n == 0) {
            break;
        } else {
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    if (!standardInput)
        close(fd);
    if (!problem.empty())
        return problem;
    if (text.size() > kMaxSsidFileBytes) {
        return "--ssid-file: " + name + " holds more than " + std::to_string(kMaxSsidFileBytes) +
               " bytes, far more than an SSID";
    }
    // "abc\r\n" gives "abc", "abc\n\n" keeps one LF, and a CR without an LF stays.
    if (text.ends_with('\n')) {
        text.pop_back();
        if (text.ends_with('\r'))
            text.pop_back();
    }
    ssid = std::move(text);
    return {};
}
