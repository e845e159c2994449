#include "system/posix/FileSettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "system/AsciiCase.h"
#include "system/SettingsFileScanner.h"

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
    static constexpr std::chrono::milliseconds kWait{500};
    // Another reading holds the lock for well under a millisecond (the lanes
    // of a batch start together, each with one): the first retries come
    // soon, and only a longer hold backs them off to 5 ms.
    static constexpr std::chrono::microseconds kFirstRetry{50};
    static constexpr std::chrono::microseconds kLongestRetry{5000};

    FileLock(int fd, int operation) : m_fd(fd) {
        std::optional<std::chrono::steady_clock::time_point> deadline;
        std::chrono::microseconds retry = kFirstRetry;
        for (;;) {
            if (flock(m_fd, operation | LOCK_NB) == 0) {
                m_error = 0;
                break;
            }
            m_error = errno;
            if (m_error == EINTR)
                continue;
            if (m_error != EWOULDBLOCK)
                break;
            const auto now = std::chrono::steady_clock::now();
            if (!deadline)
                deadline = now + kWait;
            else if (now >= *deadline)
                break;
            usleep(static_cast<useconds_t>(retry.count()));
            retry = std::min(retry * 2, kLongestRetry);
        }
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

// One pass over a settings file: what the scanner found, and the errno of a
// failed read (0 when the whole file was read).
struct ScanResult : SettingsFileScan {
    int error = 0;
};

// Reads the whole file from its start in chunks and feeds them to the
// format's scanner.
ScanResult ScanFile(int fd, std::string_view section, std::string_view name) {
    SettingsFileScanner scanner(section, name);
    // On the stack and not cleared: a settings file is a few lines, and a
    // fresh 64 KB buffer costs a start-up more than reading it. Small, too:
    // every page of stack below it that the calls after it reach is one
    // more page fault of each start-up.
    std::array<char, 1024> chunk;
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, chunk.data(), chunk.size(), offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ScanResult failed;
            static_cast<SettingsFileScan&>(failed) = scanner.Finish();
            failed.error = error;
            return failed;
        }
        if (got == 0)
            break;
        offset += got;
        if (!scanner.Feed(std::string_view(chunk.data(), static_cast<std::size_t>(got))))
            break;
    }
    ScanResult result;
    static_cast<SettingsFileScan&>(result) = scanner.Finish();
    return result;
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

// What identifies a file's content for a reader: when none of it changed
// since a pass, the pass still describes the file.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};

    static FileVersion Of(int fd) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            return {};
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool Known() const { return size >= 0; }
    bool operator==(const FileVersion& o) const {
        return Known() && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// An open section: the file stays open and each query sees the file as it
// is now. The last pass, made under a shared lock so that it saw a whole
// file, answers queries for as long as the file has not changed since
// (fstat); otherwise a query reads the file again, under the lock. So a
// reading of several values reads and locks an unchanged file once.
class FileSettingsKey : public SettingsKey {
public:
    FileSettingsKey(std::shared_ptr<const Fd> fd, std::string section, std::string path)
        : m_fd(std::move(fd)), m_section(std::move(section)), m_path(std::move(path)) {}

    // The pass that opening made, with the file's version taken under the same lock.
    void Remember(ScanResult scan, FileVersion version) {
        m_last = std::move(scan);
        m_lastVersion = version;
    }

    std::optional<std::uint32_t> QueryDword(const std::string& name) const override {
        const ScanResult scan = Scan(name);
        if (!scan.value)
            return std::nullopt;
        return ParseSettingsDword(*scan.value);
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
    // The name's value in the last pass into answer; false when that pass
    // cannot tell (it did not remember every name).
    static bool Answer(const ScanResult& last, const std::string& name, ScanResult& answer) {
        if (last.error != 0 || !last.text || !last.found)
            return true;  // no value
        for (const SettingsFileValue& known : last.values) {
            if (EqualIgnoringAsciiCase(known.name, name)) {
                answer.value = known.value;
                answer.valueLine = known.line;
                answer.valueLineText = known.lineText;
                return true;
            }
        }
        return last.allValues;
    }

    // The file as it is now; no value when it cannot be read whole.
    ScanResult Scan(const std::string& name) const {
        if (name.empty())
            return {};
        ScanResult answer;
        if (m_lastVersion.Known() && FileVersion::Of(m_fd->Get()) == m_lastVersion &&
            Answer(m_last, name, answer))
            return answer;
        const FileLock lock(m_fd->Get(), LOCK_SH);
        ScanResult scan = ScanFile(m_fd->Get(), m_section, name);
        if (scan.error != 0 || !scan.text || !scan.found)
            scan.value.reset();
        // Only a pass made under the lock saw a whole file.
        if (lock.Error() == 0) {
            m_last = scan;
            m_lastVersion = FileVersion::Of(m_fd->Get());
        }
        return scan;
    }

    // Shared with the store's memory of the last opening.
    std::shared_ptr<const Fd> m_fd;
    std::string m_section;
    std::string m_path;
    mutable ScanResult m_last;
    mutable FileVersion m_lastVersion;
};

bool SamePath(const SettingsPath& a, const SettingsPath& b) {
    return a.company == b.company && a.app == b.app && a.section == b.section;
}

}  // namespace

// An opening of a section that found it: the open file, its path, the pass
// made under the lock and the file's version then.
struct FileSettingsStore::Opened {
    SettingsPath path;
    std::string filePath;
    std::shared_ptr<const Fd> fd;
    ScanResult scan;
    FileVersion version;
};

FileSettingsStore::FileSettingsStore(std::string root) : m_root(std::move(root)) {}

FileSettingsStore FileSettingsStore::ForCurrentUser() {
    const char* xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string root = ConfigRootFrom(xdgConfigHome, home, nullptr);
    if (!root.empty())
        return FileSettingsStore(std::move(root));
    // Only without a usable environment is the user database asked: the
    // lookup reads /etc/nsswitch.conf and /etc/passwd (or asks a directory
    // service), which a script running us once per device should not pay for.
    std::string passwdHome;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        passwdHome = found->pw_dir;
    }
    return FileSettingsStore(ConfigRootFrom(xdgConfigHome, home, passwdHome.c_str()));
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

// The last opening again, when it was of this section and the file at its
// path is still the one it read, unchanged: nothing is created then, whether
// asked or not, as the section is there. A null key otherwise.
SettingsOpen FileSettingsStore::Reopen(const SettingsPath& path) {
    if (!m_last || !SamePath(m_last->path, path))
        return {};
    struct stat st;
    if (stat(m_last->filePath.c_str(), &st) != 0)
        return {};
    const FileVersion now{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    if (!(now == m_last->version))
        return {};
    auto key = std::make_unique<FileSettingsKey>(m_last->fd, path.section, m_last->filePath);
    key->Remember(m_last->scan, m_last->version);
    SettingsOpen open;
    open.key = std::move(key);
    return open;
}

SettingsOpen FileSettingsStore::Open(const SettingsPath& path, bool create) {
    if (!ValidKeyName(path.company) || !ValidKeyName(path.app) || !ValidSectionName(path.section)) {
        return Failure(EINVAL);
    }
    if (m_root.empty())
        return Failure(ENOENT);
    if (SettingsOpen again = Reopen(path); again.key)
        return again;
    m_last.reset();

    const std::string fileName = path.app + ".conf";
    const std::string_view separator = m_root.back() == '/' ? "" : "/";
    const std::string filePath = m_root + std::string(separator) + path.company + "/" + fileName;
    int error = 0;
    // Where the folders are there, one open by the file's path finds what
    // the walk below would, in one call instead of three; the walk makes
    // the folders that are missing and tells why an opening fails.
    Fd file = OpenFile(AT_FDCWD, filePath, create, error);
    if (!file.Valid()) {
        error = 0;
        const Fd root = OpenDirectory(AT_FDCWD, m_root, create, error);
        if (!root.Valid())
            return Failure(error);
        const Fd company = OpenDirectory(root.Get(), path.company, create, error);
        if (!company.Valid())
            return Failure(error);
        file = OpenFile(company.Get(), fileName, create, error);
        if (!file.Valid())
            return Failure(error);
    }

    ScanResult opened;
    FileVersion version;
    {
        const FileLock lock(file.Get(), create ? LOCK_EX : LOCK_SH);
        // A writer must hold the lock; a reader goes on without one.
        if (create && lock.Error() != 0)
            return Failure(lock.Error());
        opened = ScanFile(file.Get(), path.section, {});
        if (opened.error != 0)
            return Failure(opened.error);
        if (!opened.text)
            return Failure(EILSEQ);
        if (!opened.found) {
            if (!create)
                return Failure(ENOENT);
            std::string header = opened.endsWithNewline ? "" : "\n";
            header += "[" + path.section + "]\n";
            if (const int appendError =
                    Append(file.Get(), static_cast<off_t>(opened.size), header)) {
                return Failure(appendError);
            }
        } else if (lock.Error() == 0) {
            version = FileVersion::Of(file.Get());
        }
    }
    SettingsOpen open;
    auto shared = std::make_shared<const Fd>(std::move(file));
    auto key = std::make_unique<FileSettingsKey>(shared, path.section, filePath);
    // Unless a header was added, the first query reads nothing while the
    // file stays as this pass saw it, and neither does the next opening.
    if (version.Known())
        m_last = std::make_shared<Opened>(Opened{path, filePath, shared, opened, version});
    key->Remember(std::move(opened), version);
    open.key = std::move(key);
    return open;
}
