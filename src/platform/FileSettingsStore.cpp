#include "platform/FileSettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/AsciiCase.h"

namespace {

// An owned file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            close(m_fd);
    }
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// An flock() held on a file until the object goes. A program that holds the
// lock and hangs must not hang this one: after a bounded wait the lock counts
// as not had (EWOULDBLOCK), and the caller goes on without the file.
class FileLock {
public:
    static constexpr int kWaitMs = 500;
    static constexpr int kRetryMs = 5;

    FileLock(int fd, int operation) : m_fd(fd) {
        int rc = -1;
        for (int waited = 0;; waited += kRetryMs) {
            rc = flock(m_fd, operation | LOCK_NB);
            if (rc == 0 || (errno != EWOULDBLOCK && errno != EINTR) || waited >= kWaitMs)
                break;
            if (errno == EWOULDBLOCK)
                usleep(kRetryMs * 1000);
        }
        m_error = rc == 0 ? 0 : errno;
    }
    ~FileLock() {
        if (m_error == 0)
            flock(m_fd, LOCK_UN);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    int Error() const { return m_error; }

private:
    int m_fd;
    int m_error;
};

// What one pass over a settings file found.
struct ScanResult {
    int error = 0;                     // errno of a failed read, else 0
    bool text = true;                  // false when the file holds a NUL byte
    bool found = false;                // the section is present
    std::optional<std::string> value;  // first value of the name in it
    std::size_t valueLine = 0;         // the line number of that value, from 1
    std::string valueLineText;         // that line, trimmed
    off_t size = 0;                    // bytes read
    // The text after a byte-order mark is empty or ends in LF.
    bool endsWithNewline = true;
};

constexpr std::string_view kBlanks = " \t";
// Editors on both platforms may begin a UTF-8 file with it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// Applies one line (without its LF) to the scan for a section and a name.
// Names match in any letter case, as registry names do.
class LineScanner {
public:
    LineScanner(std::string_view section, std::string_view name, ScanResult& result)
        : m_section(section), m_name(name), m_result(result) {}

    void Line(std::string_view line, std::size_t number) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            return;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // Only the first section of the name counts.
            m_inSection = !m_result.found &&
                          EqualIgnoringAsciiCase(line.substr(1, line.size() - 2), m_section);
            if (m_inSection)
                m_result.found = true;
            return;
        }
        if (!m_inSection || m_name.empty() || m_result.value)
            return;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos ||
            !EqualIgnoringAsciiCase(Trim(line.substr(0, eq)), m_name))
            return;
        m_result.value = std::string(Trim(line.substr(eq + 1)));
        m_result.valueLine = number;
        m_result.valueLineText = std::string(line);
    }

private:
    std::string_view m_section;
    std::string_view m_name;
    ScanResult& m_result;
    bool m_inSection = false;
};

// Reads the whole file from its start in chunks, line by line. A byte-order
// mark at the start is left out; lines longer than kMaxLine are skipped; a
// NUL byte ends the scan as "not text".
ScanResult ScanFile(int fd, std::string_view section, std::string_view name) {
    ScanResult result;
    LineScanner scanner(section, name, result);
    std::vector<char> chunk(64 * 1024);
    std::string line;
    std::size_t number = 1;
    bool overlong = false;
    off_t textStart = 0;
    for (;;) {
        const ssize_t got = pread(fd, chunk.data(), chunk.size(), result.size);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno;
            return result;
        }
        if (got == 0)
            break;
        result.size += got;
        result.endsWithNewline = chunk[static_cast<std::size_t>(got) - 1] == '\n';
        const off_t chunkStart = result.size - got;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = chunk[static_cast<std::size_t>(i)];
            if (c == '\0') {
                result.text = false;
                return result;
            }
            if (c == '\n') {
                if (!overlong)
                    scanner.Line(line, number);
                line.clear();
                overlong = false;
                ++number;
            } else if (!overlong) {
                if (line.size() < FileSettingsStore::kMaxLine) {
                    line.push_back(c);
                    // The first line begins at offset 0, so it holds the
                    // whole mark when the file begins with one.
                    if (chunkStart + i == 2 && line == kByteOrderMark) {
                        line.clear();
                        textStart = 3;
                    }
                } else {
                    overlong = true;
                    line.clear();
                }
            }
        }
    }
    if (!overlong && !line.empty())
        scanner.Line(line, number);
    if (result.size == textStart)
        result.endsWithNewline = true;
    return result;
}

// A decimal or 0x hexadecimal number that fits in 32 bits, and nothing else.
std::optional<std::uint32_t> ParseDword(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // For an unsigned type from_chars takes no sign and no blanks, so a
    // whole-text match leaves only digits of the base.
    if (text.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

bool ValidKeyName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
}

bool ValidSectionName(const std::string& name) {
    return !name.empty() && name.find_first_of(std::string_view("]\r\n\0", 4)) == std::string::npos;
}

SettingsOpen Failure(int error) {
    SettingsOpen open;
    open.error = error;
    return open;
}

// Opens a directory below `at`, following a symbolic link, and when asked
// creates it (0700) where nothing is. mkdir never follows a link, so a
// dangling link makes nothing and fails with ENOENT.
Fd OpenDirectory(int at, const std::string& name, bool create, int& error) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = openat(at, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && create) {
        if (mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return Fd();
        }
        fd = openat(at, name.c_str(), flags);
    }
    if (fd < 0)
        error = errno;
    return Fd(fd);
}

// Opens the settings file below dir, following a symbolic link, read-only or
// for appending; when asked it creates the file (0600) where nothing is.
// Only a regular file will do.
Fd OpenFile(int dir, const std::string& name, bool create, int& error) {
    const int flags = O_NONBLOCK | O_CLOEXEC | (create ? O_RDWR | O_APPEND : O_RDONLY);
    int raw = openat(dir, name.c_str(), flags);
    if (raw < 0 && errno == ENOENT && create) {
        // Made in this directory only: with O_EXCL a symbolic link in the
        // name's place fails (EEXIST), so no file is made through a dangling
        // link, wherever it points. The open after it finds a file that
        // another program made meanwhile, or fails on the dangling link with
        // ENOENT.
        raw = openat(dir, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (raw < 0 && errno == EEXIST)
            raw = openat(dir, name.c_str(), flags);
    }
    Fd fd(raw);
    if (!fd.Valid()) {
        error = errno;
        return fd;
    }
    struct stat st;
    if (fstat(fd.Get(), &st) != 0) {
        error = errno;
        return Fd();
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return Fd();
    }
    return fd;
}

// Keeps SIGXFSZ blocked while it lives. A write past the file size limit
// (ulimit -f) raises that signal, whose default action ends the program;
// while it is blocked the write fails with EFBIG instead. A signal that the
// writes left pending is taken back, one that was pending before is kept.
class FileSizeSignalBlock {
public:
    FileSizeSignalBlock() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
        m_wasPending = Pending();
    }
    ~FileSizeSignalBlock() {
        if (!m_wasPending && Pending()) {
            const timespec now{};
            sigtimedwait(&m_set, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
    FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;

private:
    static bool Pending() {
        sigset_t pending;
        return sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
    }

    sigset_t m_set;
    sigset_t m_old;
    bool m_wasPending = false;
};

// Appends bytes to a file opened O_APPEND; on failure cuts the file back to
// its old size so that no partial line stays. Returns 0 or an errno.
int Append(int fd, off_t oldSize, std::string_view bytes) {
    const FileSizeSignalBlock noFileSizeSignal;
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const int error = put < 0 ? errno : EIO;
            if (ftruncate(fd, oldSize) != 0) {
                // Nothing more can be done; the error that matters is the write's.
            }
            return error;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

// An open section: the file stays open and each query reads it again, under
// a shared lock, so that a query sees a whole file.
class FileSettingsKey : public SettingsKey {
public:
    FileSettingsKey(Fd fd, std::string section, std::string path)
        : m_fd(std::move(fd)), m_section(std::move(section)), m_path(std::move(path)) {}

    std::optional<std::uint32_t> QueryDword(const std::string& name) const override {
        const ScanResult scan = Scan(name);
        if (!scan.value)
            return std::nullopt;
        return ParseDword(*scan.value);
    }

    // A file keeps no types: any value is also a text.
    std::optional<std::string> QueryString(const std::string& name) const override {
        return Scan(name).value;
    }

    std::string Locate(const std::string& name) const override {
        const ScanResult scan = Scan(name);
        if (!scan.value)
            return {};
        return m_path + " line " + std::to_string(scan.valueLine) + ": " + scan.valueLineText;
    }

private:
    // The file as it is now; no value when it cannot be read whole.
    ScanResult Scan(const std::string& name) const {
        if (name.empty())
            return {};
        const FileLock lock(m_fd.Get(), LOCK_SH);
        ScanResult scan = ScanFile(m_fd.Get(), m_section, name);
        if (scan.error != 0 || !scan.text || !scan.found)
            scan.value.reset();
        return scan;
    }

    Fd m_fd;
    std::string m_section;
    std::string m_path;
};

}  // namespace

FileSettingsStore::FileSettingsStore(std::string root) : m_root(std::move(root)) {}

FileSettingsStore FileSettingsStore::ForCurrentUser() {
    std::string passwdHome;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        passwdHome = found->pw_dir;
    }
    return FileSettingsStore(
        ConfigRootFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), passwdHome.c_str()));
}

std::string FileSettingsStore::ConfigRootFrom(const char* xdgConfigHome, const char* home,
                                              const char* passwdHome) {
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        return xdgConfigHome;
    for (const char* base : {home, passwdHome}) {
        if (!base || base[0] != '/')
            continue;
        std::string root = base;
        if (root.back() != '/')
            root += '/';
        return root + ".config";
    }
    return {};
}

SettingsOpen FileSettingsStore::OpenSection(const SettingsPath& path) {
    return Open(path, false);
}

SettingsOpen FileSettingsStore::CreateSection(const SettingsPath& path) {
    return Open(path, true);
}

std::string FileSettingsStore::ErrorText(int error) const {
    return std::generic_category().message(error);
}

SettingsOpen FileSettingsStore::Open(const SettingsPath& path, bool create) {
    if (!ValidKeyName(path.company) || !ValidKeyName(path.app) || !ValidSectionName(path.section)) {
        return Failure(EINVAL);
    }
    if (m_root.empty())
        return Failure(ENOENT);

    int error = 0;
    const Fd root = OpenDirectory(AT_FDCWD, m_root, create, error);
    if (!root.Valid())
        return Failure(error);
    const Fd company = OpenDirectory(root.Get(), path.company, create, error);
    if (!company.Valid())
        return Failure(error);
    const std::string fileName = path.app + ".conf";
    Fd file = OpenFile(company.Get(), fileName, create, error);
    if (!file.Valid())
        return Failure(error);

    {
        const FileLock lock(file.Get(), create ? LOCK_EX : LOCK_SH);
        // A writer must hold the lock; a reader goes on without one.
        if (create && lock.Error() != 0)
            return Failure(lock.Error());
        const ScanResult scan = ScanFile(file.Get(), path.section, {});
        if (scan.error != 0)
            return Failure(scan.error);
        if (!scan.text)
            return Failure(EILSEQ);
        if (!scan.found) {
            if (!create)
                return Failure(ENOENT);
            std::string header = scan.endsWithNewline ? "" : "\n";
            header += "[" + path.section + "]\n";
            if (const int appendError = Append(file.Get(), scan.size, header)) {
                return Failure(appendError);
            }
        }
    }
    SettingsOpen open;
    const std::string_view separator = m_root.back() == '/' ? "" : "/";
    open.key = std::make_unique<FileSettingsKey>(
        std::move(file), path.section,
        m_root + std::string(separator) + path.company + "/" + fileName);
    return open;
}
