#include "SsidFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "CliText.h"
#include "SessionPlatform.h"

std::string ReadSsidFile(const std::string& path, std::string& ssid) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? N_("standard input") : "'" + path + "'";
    const auto unreadable = [&](int error) {
        return CliText::Compose(N_("--ssid-file: cannot read %s: %s"),
                                {name, std::generic_category().message(error)});
    };
    if (standardInput)
        ReadStdinAsBytes();
    const int fd = standardInput ? STDIN_FILENO : OpenToRead(path);
    if (fd < 0)
        return unreadable(errno);
    std::string text;
    std::string problem;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        problem = unreadable(EISDIR);
    // One byte more than the limit tells a file past it.
    char buf[kMaxSsidFileBytes + 1];
    while (problem.empty() && text.size() <= kMaxSsidFileBytes) {
        const ssize_t n = read(fd, buf, sizeof buf - text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            problem = unreadable(errno);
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
        return CliText::Compose(
            N_("--ssid-file: %s holds more than %d bytes, far more than an SSID"),
            {name, std::to_string(kMaxSsidFileBytes)});
    }
    if (text.ends_with('\n')) {
        text.pop_back();
        if (text.ends_with('\r'))
            text.pop_back();
    }
    ssid = std::move(text);
    return {};
}
