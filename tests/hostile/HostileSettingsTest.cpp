// Start-up over settings that are hostile or broken: the program starts,
// its window opens, the readable values or the defaults are used, the
// "Error" box shows only where the endpoint cannot open its section, and no
// byte is changed that did not need to be. No action is pressed.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "app/CZerantApp.h"
#include "headless/HeadlessHost.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"
#include "ui/CZerantDlg.h"

namespace fs = std::filesystem;

namespace {

struct Started {
    bool ranModal = false;
    std::uint32_t port = 0;
    std::int32_t debug = -1;
    std::vector<BoxRequest> boxes;
};

// Starts the program over the store below root; the window, once open, is
// closed with Esc.
Started Start(const fs::path& root) {
    Started out;
    HeadlessHost host;
    FileSettingsStore store(root.string());
    CZerantApp app(host, store, "/opt/zerant/bin/Zerant");
    app.onMainWindow = [&](CZerantDlg& dlg) {
        out.port = dlg.m_socket.m_nPort;
        out.debug = dlg.m_socket.m_nDebug;
    };
    host.onModal = [&](WindowHandle w) {
        out.ranModal = true;
        host.PressEsc(w);
    };
    app.InitInstance();
    out.boxes = host.boxes;
    return out;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Garbage(std::size_t size, bool withNul) {
    std::mt19937 generator(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
        if (!withNul && c == '\0')
            c = '\x01';
    }
    return bytes;
}

constexpr const char* kSection = "[1.01.013]\n";
constexpr const char* kGood = "[1.01.013]\nUDP_PORT=3000\nDebug=1\n";

using Prepare = std::function<void(const fs::path& company)>;

struct HostileCase {
    const char* name;
    // Written as the settings file first, when set.
    std::optional<std::string> content;
    // Then applied to the company directory (permissions, links, ...).
    Prepare prepare;
    std::uint32_t port;
    std::int32_t debug;
    int openError;  // the endpoint's open fails with it: the "Error" box; 0: none
    // The settings file's bytes afterwards; nullopt: as written.
    std::optional<std::string> after = std::nullopt;
    bool needsNonRoot = false;
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

// Moves the settings file into a dotfiles directory beside the store and
// links it into place by the link text given (relative or absolute).
Prepare LinkFile(bool relative) {
    return [=](const fs::path& company) {
        const fs::path dotfiles = company.parent_path() / "dotfiles";
        fs::create_directories(dotfiles);
        fs::rename(company / "Zerant.conf", dotfiles / "Zerant.conf");
        fs::create_symlink(
            relative ? fs::path("../dotfiles/Zerant.conf") : dotfiles / "Zerant.conf",
            company / "Zerant.conf");
    };
}

// Moves the company directory into a dotfiles directory and links it.
void LinkCompany(const fs::path& company) {
    const fs::path target = company.parent_path() / "dotfiles-company";
    fs::rename(company, target);
    fs::create_directory_symlink(target, company);
}

Prepare Mode(const char* entry, fs::perms perms) {
    return [=](const fs::path& company) {
        fs::permissions(std::string(entry).empty() ? company : company / entry, perms);
    };
}

class HostileSettings : public ::testing::TestWithParam<HostileCase> {
protected:
    // Gives the owner every right again, so that the bytes can be compared
    // and the temporary directory removed.
    void Restore() {
        std::error_code ignored;
        fs::permissions(m_company, fs::perms::owner_all, ignored);
        if (!fs::is_symlink(File(), ignored))
            fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write, ignored);
    }
    void TearDown() override { Restore(); }
    void RunCase(const HostileCase& c);
    fs::path File() const { return m_company / "Zerant.conf"; }

    TempDir m_root;
    fs::path m_company = m_root.Path() / "Velmora Systems";
};

void HostileSettings::RunCase(const HostileCase& c) {
    fs::create_directories(m_company);
    if (c.content)
        WriteBytes(File(), *c.content);
    if (c.prepare)
        c.prepare(m_company);
    std::error_code ec;
    const bool wasLink = fs::is_symlink(File(), ec);
    const bool companyWasLink = fs::is_symlink(m_company, ec);
    // Where a link leads: nothing may be made there.
    const bool fileExisted = fs::exists(File(), ec);
    const bool companyExisted = fs::exists(m_company, ec);

    const Started s = Start(m_root.Path());

    EXPECT_TRUE(s.ranModal);
    EXPECT_EQ(s.port, c.port);
    EXPECT_EQ(s.debug, c.debug);
    if (c.openError == 0) {
        EXPECT_TRUE(s.boxes.empty()) << s.boxes.front().text;
    } else {
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_EQ(s.boxes[0].caption, "Error");
        EXPECT_EQ(s.boxes[0].text, std::generic_category().message(c.openError));
    }
    Restore();
    EXPECT_EQ(fs::is_symlink(File(), ec), wasLink);
    EXPECT_EQ(fs::is_symlink(m_company, ec), companyWasLink);
    if (wasLink) {
        EXPECT_EQ(fs::exists(File(), ec), fileExisted);
    }
    if (companyWasLink) {
        EXPECT_EQ(fs::exists(m_company, ec), companyExisted);
    }
    if (c.content) {
        EXPECT_EQ(ReadFileBytes(File()).value_or(""), c.after ? *c.after : *c.content);
    }
}

TEST_P(HostileSettings, StartWithWhatCanBeRead) {
    const HostileCase& c = GetParam();
    if (!c.needsNonRoot || geteuid() != 0) {
        RunCase(c);
        return;
    }
    // Permissions do not bind root: the case runs in a child as nobody, whose
    // failures gtest prints there.
    constexpr uid_t kNobody = 65534;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chown(m_root.Path().c_str(), kNobody, kNobody) != 0 || setgroups(0, nullptr) != 0 ||
            setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            _exit(2);
        }
        RunCase(c);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the case failed as uid " << kNobody;
}

const std::string kNulGarbage = Garbage(4096, true);
const std::string kTextGarbage = Garbage(4096, false);

// clang-format off
const HostileCase kCases[] = {
    {"UnreadableFile", kGood, Mode("Zerant.conf", fs::perms::none), 2887, 0, EACCES,
     std::nullopt, true},
    {"UnreadableCompanyDirectory", kGood, Mode("", fs::perms::none), 2887, 0, EACCES,
     std::nullopt, true},
    {"ReadOnlyFileWithValues", kGood, Mode("Zerant.conf", fs::perms::owner_read), 3000, 1, 0},
    {"ReadOnlyFileWithoutSection", "[other]\nUDP_PORT=1\n", Mode("Zerant.conf", fs::perms::owner_read),
     2887, 0, ENOENT, std::nullopt, true},
    {"ReadOnlyCompanyDirectoryWithoutFile", std::nullopt,
     Mode("", fs::perms::owner_read | fs::perms::owner_exec), 2887, 0, ENOENT, std::nullopt, true},
    // Linked from a dotfiles repository: read where the link leads, and the
    // target keeps its bytes but for a missing section.
    {"FileIsSymlink", kGood, LinkFile(false), 3000, 1, 0},
    {"FileIsRelativeSymlink", kGood, LinkFile(true), 3000, 1, 0},
    {"LinkedFileWithoutSection", "[other]\nDebug=1", LinkFile(false), 2887, 0, 0,
     std::string("[other]\nDebug=1\n") + kSection},
    {"CompanyDirectoryIsSymlink", kGood, LinkCompany, 3000, 1, 0},
    // A link that leads nowhere is the system's error, and nothing is made
    // where it points.
    {"DanglingFileLink", std::nullopt,
     [](const fs::path& company) {
         fs::create_symlink(company.parent_path() / "gone.conf", company / "Zerant.conf");
     },
     2887, 0, ENOENT},
    {"DanglingCompanyLink", std::nullopt,
     [](const fs::path& company) {
         fs::remove(company);
         fs::create_directory_symlink(company.parent_path() / "gone", company);
     },
     2887, 0, ENOENT},
    {"FileLinkLoop", std::nullopt,
     [](const fs::path& company) { fs::create_symlink("Zerant.conf", company / "Zerant.conf"); },
     2887, 0, ELOOP},
    {"DirectoryWhereTheFileGoes", std::nullopt,
     [](const fs::path& company) { fs::create_directory(company / "Zerant.conf"); },
     2887, 0, EISDIR},
    {"BinaryGarbage", kNulGarbage, nullptr, 2887, 0, EILSEQ},
    {"TextGarbage", kTextGarbage, nullptr, 2887, 0, 0,
     kTextGarbage + (kTextGarbage.back() == '\n' ? "" : "\n") + kSection},
    {"ValuesOutOfRange", "[1.01.013]\nUDP_PORT=4294967296\nDebug=99999999999\n", nullptr,
     2887, 0, 0},
    // No port: refused rather than cut to its low 16 bits.
    {"PortAbove16Bits", "[1.01.013]\nUDP_PORT=70000\n", nullptr, 2887, 0, 0},
    {"PortZero", "[1.01.013]\nUDP_PORT=0\nDebug=1\n", nullptr, 2887, 1, 0},
    {"ByteOrderMark", "\xEF\xBB\xBF[1.01.013]\nUDP_PORT=3999\nDebug=1\n", nullptr, 3999, 1, 0},
    {"ByteOrderMarkWithoutSection", "\xEF\xBB\xBF[other]\n", nullptr, 2887, 0, 0,
     std::string("\xEF\xBB\xBF[other]\n") + kSection},
    {"NamesInOtherLetterCase", "[1.01.013]\nudp_port=3000\nDEBUG=1\nUDP_PORT=4000\n", nullptr,
     3000, 1, 0},
    {"DuplicateSections", "[1.01.013]\nUDP_PORT=3000\n[1.01.013]\nUDP_PORT=4000\nDebug=1\n",
     nullptr, 3000, 0, 0},
    {"DuplicateValues", "[1.01.013]\nUDP_PORT=3000\nUDP_PORT=4000\nDebug=1\nDebug=0\n", nullptr,
     3000, 1, 0},
    {"Crlf", "[1.01.013]\r\nUDP_PORT=3000\r\nDebug=1\r\n", nullptr, 3000, 1, 0},
    {"NoTrailingNewline", "[other]\nDebug=1", nullptr, 2887, 0, 0,
     std::string("[other]\nDebug=1\n") + kSection},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Startup, HostileSettings, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A settings file of 100 MB: its first section is read and nothing is
// changed; the file is never held whole in memory.
TEST(HugeSettingsFile, IsReadWithoutChange) {
    TempDir root;
    const fs::path company = root.Path() / "Velmora Systems";
    fs::create_directories(company);
    const fs::path file = company / "Zerant.conf";
    {
        std::ofstream out(file, std::ios::binary);
        out << "[1.01.013]\nUDP_PORT=3000\n";
        const std::string filler = "; " + std::string(1021, 'x') + "\n";   // 1 KiB lines
        const std::string longLine = std::string(512 * 1024, 'y') + "\n";  // ignored
        for (int mb = 0; mb < 100; ++mb) {
            for (int k = 0; k < 512; ++k)
                out << filler;
            out << longLine;
        }
        out << "Debug=1\n";
    }
    const auto size = fs::file_size(file);
    ASSERT_GE(size, 100u * 1000 * 1000);
    const auto written = fs::last_write_time(file);

    const Started s = Start(root.Path());

    EXPECT_TRUE(s.ranModal);
    EXPECT_EQ(s.port, 3000u);
    EXPECT_EQ(s.debug, 1);
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(fs::file_size(file), size);
    EXPECT_EQ(fs::last_write_time(file), written);
}

// A settings file at or near the file size limit (ulimit -f) and without the
// section: appending the section header fails, so the program starts with
// the defaults instead of being ended by the limit's signal, and the file
// keeps exactly its bytes (a partly written header is taken back).
TEST(SettingsFileAtSizeLimit, StartsWithDefaultsAndKeepsTheFile) {
    constexpr rlim_t kLimit = 4096;
    for (const std::size_t size : {std::size_t{4096}, std::size_t{4090}}) {
        SCOPED_TRACE(size);
        TempDir root;
        const fs::path company = root.Path() / "Velmora Systems";
        fs::create_directories(company);
        const std::string content = "[other]\n" + std::string(size - 9, 'x') + "\n";
        WriteBytes(company / "Zerant.conf", content);

        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const rlimit limit{kLimit, kLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(2);
            const Started s = Start(root.Path());
            const bool ok = s.ranModal && s.port == 2887 && s.boxes.size() == 1 &&
                            s.boxes[0].text == std::generic_category().message(ENOENT);
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadFileBytes(company / "Zerant.conf").value_or(""), content);
    }
}

// Two programs starting at the same moment on an empty store leave one
// well-formed file holding the section once.
TEST(ConcurrentPrograms, LeaveOneWellFormedFile) {
    for (int round = 0; round < 20; ++round) {
        TempDir root;
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 2; ++i) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(go[1]);
                char c;
                const bool released = read(go[0], &c, 1) == 0;  // the parent closed it
                const Started s = Start(root.Path());
                _exit(released && s.ranModal && s.boxes.empty() && s.port == 2887 ? 0 : 1);
            }
            children.push_back(pid);
        }
        close(go[0]);
        close(go[1]);  // both start now
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        EXPECT_EQ(ReadFileBytes(root.Path() / "Velmora Systems" / "Zerant.conf").value_or(""),
                  kSection)
            << "round " << round;
    }
}

}  // namespace
