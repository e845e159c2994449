/*
 * Checks the settings store against real files in a temporary directory: what it creates and with
 * which modes, which names and file kinds it refuses, and when it reads a file again. A settings
 * path becomes root/company/app.conf plus a section header, and an opening yields either a key or
 * an errno value. The main fixture supplies a store whose root is still absent; the fixtures for
 * bad names and wrong file kinds derive from it and run tables of cases. Values are queried
 * through the key. The last tests resolve the root from environment values instead.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "SettingsFiles.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"

namespace fs = std::filesystem;
using settings_files::Mode;

namespace {

// The company names a directory, the app a .conf file inside it, and the section a bracketed
// header inside that file.
const SettingsPath kPath{"Velmora Systems", "Zerant", "1.01.013"};

// A store whose root ("Software") does not exist yet.
class FileSettingsStoreTest : public testing::Test {
protected:
    fs::path Root() const { return m_tmp.Path() / "config"; }
    fs::path Company() const { return Root() / "Velmora Systems"; }
    fs::path File() const { return Company() / "Zerant.conf"; }

    // Must stay declared before m_store: members are initialised in declaration order, and the
    // initialiser of m_store calls Root(), which reads m_tmp.
    TempDir m_tmp;
    FileSettingsStore m_store{Root().string()};
};

TEST_F(FileSettingsStoreTest, CreateMakesEachMissingLevelPrivate) {
    const SettingsOpen open = m_store.CreateSection(kPath);
    ASSERT_TRUE(open.key) << m_store.ErrorText(open.error);
    EXPECT_EQ(Mode(Root()), 0700u);
    EXPECT_EQ(Mode(Company()), 0700u);
    EXPECT_EQ(Mode(File()), 0600u);
    // The new file holds the header line alone. No default values are written, so the query below
    // finds nothing and the default is left to the caller.
    EXPECT_EQ(ReadFileBytes(File()), "[1.01.013]\n");
    EXPECT_EQ(open.key->QueryDword("UDP_PORT"), std::nullopt);
    // Exactly the one file, nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Company()), fs::directory_iterator()), 1);
}

TEST_F(FileSettingsStoreTest, CreateLeavesExistingModesAlone) {
    fs::create_directories(Company());
    // Modes are set after the entries exist and differ from the 0700 and 0600 that the store gives
    // to what it makes itself, so a store that reset them would show up here.
    fs::permissions(Root(), fs::perms(0755));
    WriteFileBytes(File(), "[1.01.013]\n");
    fs::permissions(File(), fs::perms(0644));
    ASSERT_TRUE(m_store.CreateSection(kPath).key);
    EXPECT_EQ(Mode(Root()), 0755u);
    EXPECT_EQ(Mode(File()), 0644u);
}

TEST_F(FileSettingsStoreTest, CreateMakesOnlyTheRootNotItsParents) {
    // Two levels are absent here, and the store may make only the last one. The parent being
    // missing therefore surfaces as ENOENT instead of a whole new tree.
    FileSettingsStore deep((m_tmp.Path() / "missing" / "config").string());
    EXPECT_EQ(deep.CreateSection(kPath).error, ENOENT);
    EXPECT_FALSE(fs::exists(m_tmp.Path() / "missing"));
}

TEST_F(FileSettingsStoreTest, EmptyRootOpensNothing) {
    FileSettingsStore none("");
    EXPECT_EQ(none.OpenSection(kPath).error, ENOENT);
    EXPECT_EQ(none.CreateSection(kPath).error, ENOENT);
}

TEST_F(FileSettingsStoreTest, ErrorTextIsTheSystemMessage) {
    EXPECT_EQ(m_store.ErrorText(ENOENT), std::strerror(ENOENT));
    EXPECT_EQ(m_store.ErrorText(EACCES), std::strerror(EACCES));
}

// The read-only open fails with ENOENT at whichever level is missing and
// creates nothing.
TEST_F(FileSettingsStoreTest, OpenNeverCreates) {
    // The steps run in order and add to one another: nothing, the root, the company directory, a
    // file without the section, then a file with near misses only. "1.01.0130" is longer than the
    // wanted name and "1.01.01" is a prefix of it, so ENOENT at the last level shows that the
    // whole name is compared.
    const std::function<void()> levels[] = {
        [] {},
        [&] { fs::create_directories(Root()); },
        [&] { fs::create_directories(Company()); },
        [&] { WriteFileBytes(File(), "[Other]\nUDP_PORT=1\n"); },
        [&] { WriteFileBytes(File(), "[1.01.0130]\n[1.01.01]\n"); },
    };
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        levels[i]();
        // The state is recorded after the step and before the opening, so the checks below see
        // only what OpenSection itself changed. While there is no file, the recorded value is
        // nullopt.
        const std::optional<std::string> before = ReadFileBytes(File());
        const bool rootExisted = fs::exists(Root());
        const bool companyExisted = fs::exists(Company());
        const SettingsOpen open = m_store.OpenSection(kPath);
        EXPECT_FALSE(open.key) << "level " << i;
        EXPECT_EQ(open.error, ENOENT) << "level " << i;
        EXPECT_EQ(fs::exists(Root()), rootExisted) << "level " << i;
        EXPECT_EQ(fs::exists(Company()), companyExisted) << "level " << i;
        EXPECT_EQ(ReadFileBytes(File()), before) << "level " << i;
    }
}

struct NameCase {
    const char* label;
    SettingsPath path;
};

// googletest finds this overload through the argument's namespace and prints the label when a case
// fails, instead of the bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

class RejectedNameTest : public FileSettingsStoreTest,
                         public testing::WithParamInterface<NameCase> {};

// A title comes from the executable's name: one that is not a plain file name
// must not reach outside the company directory or break the file.
TEST_P(RejectedNameTest, FailsWithEinvalAndCreatesNothing) {
    const SettingsPath& path = GetParam().path;
    // The root does not exist at this point, so a store that went to the disk first would answer
    // ENOENT. EINVAL shows that the names are checked before any directory is looked up or made.
    EXPECT_EQ(m_store.OpenSection(path).error, EINVAL);
    EXPECT_EQ(m_store.CreateSection(path).error, EINVAL);
    EXPECT_FALSE(fs::exists(Root()));
}

// NulApp passes the length 7 because a string built from the bare literal would end at the NUL and
// become the acceptable name "Zer". In the section cases, "a]b" would close its header early, and
// the line break would turn the rest of the name into a UDP_PORT line of its own.
INSTANTIATE_TEST_SUITE_P(
    Names, RejectedNameTest,
    testing::Values(NameCase{"EmptyApp", {"Velmora Systems", "", "1.01.013"}},
                    NameCase{"DotApp", {"Velmora Systems", ".", "1.01.013"}},
                    NameCase{"DotDotApp", {"Velmora Systems", "..", "1.01.013"}},
                    NameCase{"SlashApp", {"Velmora Systems", "../../evil", "1.01.013"}},
                    NameCase{"NulApp", {"Velmora Systems", std::string("Zer\0ant", 7), "1.01.013"}},
                    NameCase{"SlashCompany", {"a/b", "Zerant", "1.01.013"}},
                    NameCase{"DotDotCompany", {"..", "Zerant", "1.01.013"}},
                    NameCase{"EmptySection", {"Velmora Systems", "Zerant", ""}},
                    NameCase{"BracketSection", {"Velmora Systems", "Zerant", "a]b"}},
                    NameCase{"NewlineSection", {"Velmora Systems", "Zerant", "a\nUDP_PORT=1"}}),
    settings_files::ByLabel());

struct KindCase {
    const char* label;
    // Puts something unusable in place; gets the test's temporary directory.
    std::function<void(const fs::path& root, const fs::path& outside)> setup;
    // The errno value expected from the read-only opening and from the creating one alike.
    int error;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.label;
}

class WrongKindTest : public FileSettingsStoreTest, public testing::WithParamInterface<KindCase> {};

// Both opens fail with the expected error, nothing outside the store is
// touched and nothing is created through a link.
TEST_P(WrongKindTest, FailsWithoutTouchingAnything) {
    const fs::path outside = m_tmp.Path() / "outside";
    fs::create_directories(outside);
    fs::create_directories(Root());
    // The root has to be there before this call, since the cases place their links, files and
    // pipes below it.
    GetParam().setup(Root(), outside);
    EXPECT_EQ(m_store.OpenSection(kPath).error, GetParam().error);
    EXPECT_EQ(m_store.CreateSection(kPath).error, GetParam().error);
    // Catches a creation that followed a link: a new file or directory at the link's target would
    // land here.
    EXPECT_TRUE(fs::is_empty(outside));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WrongKindTest,
    testing::Values(
        // Links are followed; one that leads nowhere is a missing entry, and
        // nothing is made where it points.
        KindCase{"DanglingFileLink",
                 [](const fs::path& root, const fs::path& outside) {
                     // A plain open with O_CREAT follows a dangling link and creates its target,
                     // so the expected ENOENT requires the creating path to avoid that.
                     fs::create_directories(root / "Velmora Systems");
                     fs::create_symlink(outside / "Zerant.conf",
                                        root / "Velmora Systems" / "Zerant.conf");
                 },
                 ENOENT},
        KindCase{"DanglingCompanyLink",
                 [](const fs::path& root, const fs::path& outside) {
                     // mkdir on a name taken by a link fails with EEXIST even if the link leads
                     // nowhere; the caller is still to get ENOENT, the error of following the
                     // link.
                     fs::create_directory_symlink(outside / "Velmora Systems",
                                                  root / "Velmora Systems");
                 },
                 ENOENT},
        KindCase{"FileLinkLoop",
                 [](const fs::path& root, const fs::path&) {
                     fs::create_directories(root / "Velmora Systems");
                     // The target is relative to the directory that holds the link, so the link
                     // points at itself and resolving it ends in ELOOP.
                     fs::create_symlink("Zerant.conf", root / "Velmora Systems" / "Zerant.conf");
                 },
                 ELOOP},
        KindCase{"FileLinkToDirectory",
                 [](const fs::path& root, const fs::path&) {
                     fs::create_directories(root / "Velmora Systems" / "dir");
                     fs::create_directory_symlink("dir", root / "Velmora Systems" / "Zerant.conf");
                 },
                 EISDIR},
        KindCase{"FileLinkToFifo",
                 [](const fs::path& root, const fs::path&) {
                     fs::create_directories(root / "Velmora Systems");
                     // Opening a FIFO for reading normally blocks until a writer comes, and none
                     // ever does here. A store that opened it in the plain way would hang the test
                     // instead of returning EINVAL.
                     ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
                     fs::create_symlink(root / "fifo", root / "Velmora Systems" / "Zerant.conf");
                 },
                 EINVAL},
        KindCase{"FileAsCompany",
                 [](const fs::path& root, const fs::path&) {
                     WriteFileBytes(root / "Velmora Systems", "x");
                 },
                 ENOTDIR},
        KindCase{"FifoAsFile",
                 [](const fs::path& root, const fs::path&) {
                     fs::create_directories(root / "Velmora Systems");
                     ASSERT_EQ(mkfifo((root / "Velmora Systems" / "Zerant.conf").c_str(), 0600), 0);
                 },
                 EINVAL},
        KindCase{"FileAsRoot",
                 [](const fs::path& root, const fs::path&) {
                     // The test body has already made the root as an empty directory, so it must
                     // go before a regular file can take its name.
                     fs::remove(root);
                     WriteFileBytes(root, "x");
                 },
                 ENOTDIR}),
    settings_files::ByLabel());

// Section and value names match in any letter case, and the first section of
// the name in any case is the one: creating adds no second one.
TEST_F(FileSettingsStoreTest, NamesMatchInAnyLetterCase) {
    const SettingsPath lettered{"Velmora Systems", "Zerant", "Network"};
    // The first header differs from the wanted name in case, the second matches it exactly. Port
    // 3000 with no Debug shows that the first one is taken, that an exact match is not preferred,
    // and that the two are not merged.
    const std::string bytes = "[nETWORK]\nudp_port=3000\n[Network]\nDebug=1\n";
    WriteFileBytes(File(), bytes);
    // Opening comes first, then creating, on the same file. The byte comparison after the loop
    // covers both.
    for (const bool create : {false, true}) {
        const SettingsOpen open =
            create ? m_store.CreateSection(lettered) : m_store.OpenSection(lettered);
        ASSERT_TRUE(open.key) << m_store.ErrorText(open.error);
        EXPECT_EQ(open.key->QueryDword("UDP_PORT"), 3000u);
        EXPECT_EQ(open.key->QueryDword("Debug"), std::nullopt);
    }
    EXPECT_EQ(ReadFileBytes(File()), bytes);
}

// A refused value can be found again: the file, the line number and the line
// as written.
TEST_F(FileSettingsStoreTest, LocateNamesTheFileAndLine) {
    WriteFileBytes(File(), "\xEF\xBB\xBF; mine\n[1.01.013]\n  udp_port = 70000 \nUDP_PORT=1\n");
    const SettingsOpen open = m_store.OpenSection(kPath);
    ASSERT_TRUE(open.key);
    EXPECT_EQ(open.key->Locate("UDP_PORT"), File().string() + " line 3: udp_port = 70000");
    EXPECT_EQ(open.key->Locate("Debug"), "");
}

TEST_F(FileSettingsStoreTest, UnreadableCompanyDirectoryIsRefused) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permission checks do not apply to root";
    WriteFileBytes(File(), "[1.01.013]\n");
    // Done after the file is written, because without search permission on the directory nothing
    // inside it can be reached by name.
    fs::permissions(Company(), fs::perms::none);
    EXPECT_EQ(m_store.OpenSection(kPath).error, EACCES);
    EXPECT_EQ(m_store.CreateSection(kPath).error, EACCES);
}

TEST_F(FileSettingsStoreTest, KeyReadsTheFileAsItIsNow) {
    WriteFileBytes(File(), "[1.01.013]\n");
    const SettingsOpen open = m_store.OpenSection(kPath);
    ASSERT_TRUE(open.key);
    EXPECT_EQ(open.key->QueryDword("UDP_PORT"), std::nullopt);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the query on the next line. The key was opened earlier, so finding 3000 shows
    // that it does not keep to what the file held then.
    std::ofstream(File(), std::ios::app) << "UDP_PORT=3000\n";
    EXPECT_EQ(open.key->QueryDword("UDP_PORT"), 3000u);
}

// The start-up opens the section (creating it if need be), the endpoint
// opens it again: while the file is unchanged the second opening shares the
// first one's reading, so a lock that another program holds meanwhile does
// not stop it, as the file is not opened or locked again.
TEST_F(FileSettingsStoreTest, OpeningAnUnchangedFileAgainReadsNothing) {
    WriteFileBytes(File(), "[1.01.013]\nUDP_PORT=3000\n");
    ASSERT_EQ(m_store.CreateSection(kPath).key->QueryDword("UDP_PORT"), 3000u);
    // This is the system call. Several other tests name a local variable open, which would hide
    // it.
    const int other = open(File().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // flock locks belong to the open file description, so this one conflicts with the store's own
    // as another program's would. The call waits if the file is locked, so it also relies on the
    // store having released its lock when CreateSection returned.
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    const SettingsOpen again = m_store.CreateSection(kPath);
    ASSERT_TRUE(again.key) << m_store.ErrorText(again.error);
    EXPECT_EQ(again.key->QueryDword("UDP_PORT"), 3000u);
    EXPECT_EQ(m_store.OpenSection(kPath).key->QueryDword("UDP_PORT"), 3000u);
    // Another section of the file is opened for itself: under the lock it is
    // refused to a writer.
    EXPECT_EQ(m_store.CreateSection({kPath.company, kPath.app, "other"}).error, EWOULDBLOCK);
    // Closing the only descriptor of this description releases the lock.
    close(other);
}

// Whatever happened to the file since the first opening, the next one sees
// the file as it is now.
TEST_F(FileSettingsStoreTest, OpeningAChangedFileAgainReadsItAgain) {
    // Both lines after the header matter for their length: ";UDP_PORT=3000" and " UDP_PORT=4000"
    // have 14 characters each, so the replacement file has the same 26 bytes in total as this one.
    const std::string before = "[1.01.013]\n;UDP_PORT=3000\n";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::optional<std::uint32_t> port;  // nullopt: the section cannot be opened
    } cases[] = {
        {"appended",
         [](const fs::path& f) { std::ofstream(f, std::ios::app) << "UDP_PORT=5000\n"; }, 5000u},
        {"replaced by one of the same size",
         [](const fs::path& f) {
             WriteFileBytes(f.string() + ".new", "[1.01.013]\n UDP_PORT=4000\n");
             // The rename puts a different file under the old name. With the size unchanged, a
             // check of the size alone would miss it and the old reading would be used.
             fs::rename(f.string() + ".new", f);
         },
         4000u},
        {"removed", [](const fs::path& f) { fs::remove(f); }, std::nullopt},
    };
    for (const auto& c : cases) {
        WriteFileBytes(File(), before);
        // A new store for each case, so that no reading from the previous case can be reused.
        FileSettingsStore store(Root().string());
        const SettingsOpen first = store.OpenSection(kPath);
        ASSERT_TRUE(first.key) << c.what;
        EXPECT_EQ(first.key->QueryDword("UDP_PORT"), std::nullopt) << c.what;
        c.change(File());
        const SettingsOpen again = store.OpenSection(kPath);
        if (!c.port) {
            EXPECT_EQ(again.error, ENOENT) << c.what;
            continue;
        }
        ASSERT_TRUE(again.key) << c.what;
        EXPECT_EQ(again.key->QueryDword("UDP_PORT"), c.port) << c.what;
    }
}

// The three inputs and the expected root. A null pointer stands for a value that is not set.
struct RootCase {
    const char* xdg;
    const char* home;
    const char* passwdHome;
    const char* root;
};

class ConfigRootTest : public testing::TestWithParam<RootCase> {};

TEST_P(ConfigRootTest, ResolvesTheUsersConfigDirectory) {
    const RootCase& c = GetParam();
    // The candidates are tried in this order and the first absolute one wins. The first is used as
    // it is, while a home directory gets "/.config" appended without doubling a trailing slash:
    // "/home/u/" gives "/home/u/.config" and "/" gives "/.config".
    EXPECT_EQ(FileSettingsStore::ConfigRootFrom(c.xdg, c.home, c.passwdHome), c.root);
}

INSTANTIATE_TEST_SUITE_P(Roots, ConfigRootTest,
                         testing::Values(RootCase{"/x/cfg", "/home/u", "/pw", "/x/cfg"},
                                         // A relative XDG_CONFIG_HOME is invalid and ignored.
                                         RootCase{"rel/cfg", "/home/u", "/pw", "/home/u/.config"},
                                         RootCase{"", "/home/u", "/pw", "/home/u/.config"},
                                         RootCase{nullptr, "/home/u/", "/pw", "/home/u/.config"},
                                         RootCase{nullptr, "/", nullptr, "/.config"},
                                         RootCase{nullptr, nullptr, "/pw", "/pw/.config"},
                                         RootCase{nullptr, "", "/pw", "/pw/.config"},
                                         RootCase{nullptr, "rel", "/pw", "/pw/.config"},
                                         RootCase{nullptr, nullptr, nullptr, ""},
                                         RootCase{nullptr, nullptr, "", ""}));

TEST(FileSettingsStoreForUser, UsesXdgConfigHome) {
    const char* old = getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned. The optional
    // keeps a variable that was unset apart from one that was set but empty.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_CONFIG_HOME", "/some/where", 1);
    // The root is taken while the variable is changed, and compared only after the environment has
    // been restored for later tests.
    const std::string root = FileSettingsStore::ForCurrentUser().Root();
    if (saved) {
        setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(root, "/some/where");
}

}  // namespace
