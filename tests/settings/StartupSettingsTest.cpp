/*
 * Runs the two start-up readings against real settings files: first ReadStartupPort, which opens
 * the section under the program's title and creates what is missing, then ReadEndpointSettings,
 * which reads the fixed path and gets the port found so far as its fallback. A large table pairs
 * the files before the start with both results and the files afterwards, including links,
 * unreadable files and corrupt ones. Separate tests cover the port range and its notes, the modes
 * of new entries, unusable titles and a file locked by another holder. Throughout, 2887 is the
 * port used when no usable one is found.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SettingsFiles.h"
#include "app/StartupSettings.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"

namespace fs = std::filesystem;
using settings_files::Mode;

namespace {

using File = std::optional<std::string>;  // nullopt: no such file

const std::string kEmptySection = "[1.01.013]\n";
// The length is given because a string built from the literal alone would stop at the first NUL.
// It counts 11 bytes of header line, 14 of the port line, 2 NULs and the 4 letters after them: 31.
const std::string kCorrupt("[1.01.013]\nUDP_PORT=3000\n\0\0junk\n", 31);

// The table fills these fields by position, so a new field belongs at the end with a default, or
// every case has to change.
struct ReadingCase {
    const char* label;
    std::string title;
    File zerant;  // Zerant.conf before the start
    File titled;  // <title>.conf before the start, when the title is not Zerant
    // Used twice: as the expected result of the first reading, and as the fallback handed to the
    // second.
    std::uint32_t startPort;
    // Filled in the order opened, error, port, debug. The notes are left out here and checked in
    // the PortRange tests.
    EndpointSettings endpoint;
    // File("link") is a marker and not file content: it says that the entry must still be a
    // symbolic link afterwards.
    File zerantAfter;
    File titledAfter;
    // Puts something else in place of a file; gets the company directory and
    // a directory outside the store.
    std::function<void(const fs::path& company, const fs::path& outside)> setup = {};
    // Set where the case depends on a refused access, which root would not meet.
    bool needsPermissionChecks = false;
    // Every file below the outside directory afterwards (a link's target).
    std::string outsideAfter = "[1.01.013]\nUDP_PORT=3000\n";
};

// Lets googletest print the label for a failing case instead of the bytes of the struct.
void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.label;
}

class ReadingTest : public testing::TestWithParam<ReadingCase> {
protected:
    fs::path Root() const { return m_tmp.Path() / "config"; }
    fs::path Company() const { return Root() / "Velmora Systems"; }

    TempDir m_tmp;
};

// Start-up reads under its title (creating what is missing), then the
// endpoint reads the fixed path: the port each finds, what the endpoint ends
// with, and the files afterwards.
TEST_P(ReadingTest, StartThenEndpoint) {
    const ReadingCase& c = GetParam();
    if (c.needsPermissionChecks && geteuid() == 0)
        GTEST_SKIP() << "permission checks do not apply to root";
    const fs::path zerantFile = Company() / "Zerant.conf";
    // With the fixed title this is the same path as zerantFile, which is why such cases leave
    // titled empty and the check of titledAfter is passed over.
    const fs::path titledFile = Company() / (c.title + ".conf");
    const fs::path outside = m_tmp.Path() / "outside";
    if (c.zerant)
        WriteFileBytes(zerantFile, *c.zerant);
    if (c.titled)
        WriteFileBytes(titledFile, *c.titled);
    if (c.setup) {
        // Cases with a setup mostly write no file beforehand, so the company directory may not
        // exist yet. It is made here so that a setup can place an entry in it, or remove it while
        // it is empty and put a link there.
        fs::create_directories(Company());
        fs::create_directories(outside);
        c.setup(Company(), outside);
    }
    // Built only after the files are in place, with one store for both readings, as the two follow
    // each other on the same store.
    FileSettingsStore store(Root().string());

    // Has to come first: it may create the section that the second reading then finds. On an empty
    // store with the fixed title, the endpoint reports opened only because of this call.
    EXPECT_EQ(ReadStartupPort(store, c.title), c.startPort);
    // The fallback counts only if the fixed path cannot be opened. A tool with port 4000 keeps
    // 4000 when there is no fixed file, but gets 2887 when the fixed section exists without a
    // port.
    const EndpointSettings got = ReadEndpointSettings(store, c.startPort);
    EXPECT_EQ(got.opened, c.endpoint.opened);
    EXPECT_EQ(got.error, c.endpoint.error) << store.ErrorText(got.error);
    EXPECT_EQ(got.port, c.endpoint.port);
    EXPECT_EQ(got.debug, c.endpoint.debug);

    if (fs::exists(zerantFile)) {
        // Gives back the read permission that a setup may have taken away, so that the bytes can
        // be compared below. The exists check follows links, so a dangling one is left out and
        // does not make this call throw.
        fs::permissions(zerantFile, fs::perms::owner_read, fs::perm_options::add);
    }
    // is_symlink looks at the last path component only. A file reached through a linked company
    // directory is therefore compared by its bytes, while a linked file is compared with the
    // marker.
    EXPECT_EQ(fs::is_symlink(zerantFile) ? File("link") : ReadFileBytes(zerantFile), c.zerantAfter);
    if (c.title != "Zerant") {
        // A start under another title creates that title's own file, and must leave one that
        // already has the section as it was.
        EXPECT_EQ(ReadFileBytes(titledFile), c.titledAfter);
    }
    if (c.setup) {
        // If the outside directory is empty, nothing is compared. A file wrongly created through a
        // dangling link would hold just the section header, which differs from the default
        // outsideAfter, so it would fail here.
        for (const auto& entry : fs::recursive_directory_iterator(outside)) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(ReadFileBytes(entry.path()), c.outsideAfter) << entry.path();
            }
        }
    }
}

std::string Section(const std::string& lines) {
    // Section("UDP_PORT=3000\n") gives a header line followed by that value line.
    return kEmptySection + lines;
}

// Points that are easy to miss in the table: Debug=0xFFFFFFFF is read as 32 bits and arrives in
// the signed debug field as -1. A file whose last line has no newline gets one before the header
// is added, so "UDP_PORT=5" is not joined to "[1.01.013]"; if the section is already there, the
// missing newline stays missing. In CorruptFileUntouched the port line stands before the NULs and
// is still not used, because the file is refused as a whole with EILSEQ.
INSTANTIATE_TEST_SUITE_P(
    Readings, ReadingTest,
    testing::Values(
        ReadingCase{
            "FirstRunOnEmptyStore", "Zerant", {}, {}, 2887, {true, 0, 2887, 0}, kEmptySection, {}},
        ReadingCase{"Port3000",
                    "Zerant",
                    Section("UDP_PORT=3000\n"),
                    {},
                    3000,
                    {true, 0, 3000, 0},
                    Section("UDP_PORT=3000\n"),
                    {}},
        ReadingCase{"DebugOn",
                    "Zerant",
                    Section("Debug=1\n"),
                    {},
                    2887,
                    {true, 0, 2887, 1},
                    Section("Debug=1\n"),
                    {}},
        ReadingCase{"DebugAllBits",
                    "Zerant",
                    Section("Debug=0xFFFFFFFF\n"),
                    {},
                    2887,
                    {true, 0, 2887, -1},
                    Section("Debug=0xFFFFFFFF\n"),
                    {}},
        ReadingCase{"QuotedString",
                    "Zerant",
                    Section("UDP_PORT=\"3000\"\n"),
                    {},
                    2887,
                    {true, 0, 2887, 0},
                    Section("UDP_PORT=\"3000\"\n"),
                    {}},
        ReadingCase{"Word",
                    "Zerant",
                    Section("UDP_PORT=abc\nDebug=yes\n"),
                    {},
                    2887,
                    {true, 0, 2887, 0},
                    Section("UDP_PORT=abc\nDebug=yes\n"),
                    {}},
        ReadingCase{"Hex",
                    "Zerant",
                    Section("UDP_PORT=0xBB8\n"),
                    {},
                    3000,
                    {true, 0, 3000, 0},
                    Section("UDP_PORT=0xBB8\n"),
                    {}},
        ReadingCase{"OutOfRange",
                    "Zerant",
                    Section("UDP_PORT=4294967296\n"),
                    {},
                    2887,
                    {true, 0, 2887, 0},
                    Section("UDP_PORT=4294967296\n"),
                    {}},
        ReadingCase{"ToolWithoutFixedPath",
                    "Tool",
                    {},
                    {},
                    2887,
                    {false, ENOENT, 2887, 0},
                    {},
                    kEmptySection},
        ReadingCase{"ToolKeepsItsPortWithoutFixedPath",
                    "Tool",
                    {},
                    Section("UDP_PORT=4000\n"),
                    4000,
                    {false, ENOENT, 4000, 0},
                    {},
                    Section("UDP_PORT=4000\n")},
        ReadingCase{"FixedPathWinsOverTool",
                    "Tool",
                    Section("UDP_PORT=3000\nDebug=2\n"),
                    Section("UDP_PORT=4000\n"),
                    4000,
                    {true, 0, 3000, 2},
                    Section("UDP_PORT=3000\nDebug=2\n"),
                    Section("UDP_PORT=4000\n")},
        ReadingCase{"FixedPathDefaultsWinOverTool",
                    "Tool",
                    kEmptySection,
                    Section("UDP_PORT=4000\n"),
                    4000,
                    {true, 0, 2887, 0},
                    kEmptySection,
                    Section("UDP_PORT=4000\n")},
        ReadingCase{"CrLf",
                    "Zerant",
                    "[1.01.013]\r\nUDP_PORT=3000\r\nDebug=1\r\n",
                    {},
                    3000,
                    {true, 0, 3000, 1},
                    "[1.01.013]\r\nUDP_PORT=3000\r\nDebug=1\r\n",
                    {}},
        ReadingCase{"DuplicateSections",
                    "Zerant",
                    Section("UDP_PORT=3000\n[1.01.013]\nUDP_PORT=4000\nDebug=1\n"),
                    {},
                    3000,
                    {true, 0, 3000, 0},
                    Section("UDP_PORT=3000\n[1.01.013]\nUDP_PORT=4000\nDebug=1\n"),
                    {}},
        ReadingCase{"DuplicateKeys",
                    "Zerant",
                    Section("UDP_PORT=3000\nUDP_PORT=4000\n"),
                    {},
                    3000,
                    {true, 0, 3000, 0},
                    Section("UDP_PORT=3000\nUDP_PORT=4000\n"),
                    {}},
        ReadingCase{"NoTrailingNewline",
                    "Zerant",
                    "[Other]\nUDP_PORT=5",
                    {},
                    2887,
                    {true, 0, 2887, 0},
                    "[Other]\nUDP_PORT=5\n[1.01.013]\n",
                    {}},
        ReadingCase{"OtherSectionOnly",
                    "Zerant",
                    "; mine\n[Other]\nUDP_PORT=5\n",
                    {},
                    2887,
                    {true, 0, 2887, 0},
                    "; mine\n[Other]\nUDP_PORT=5\n[1.01.013]\n",
                    {}},
        ReadingCase{"SectionWithoutTrailingNewline",
                    "Zerant",
                    "[1.01.013]\nUDP_PORT=3000",
                    {},
                    3000,
                    {true, 0, 3000, 0},
                    "[1.01.013]\nUDP_PORT=3000",
                    {}},
        ReadingCase{"CorruptFileUntouched",
                    "Zerant",
                    kCorrupt,
                    {},
                    2887,
                    {false, EILSEQ, 2887, 0},
                    kCorrupt,
                    {}},
        ReadingCase{"UnreadableFile",
                    "Zerant",
                    Section("UDP_PORT=3000\n"),
                    {},
                    2887,
                    {false, EACCES, 2887, 0},
                    Section("UDP_PORT=3000\n"),
                    {},
                    [](const fs::path& company, const fs::path&) {
                        // The file itself was written by the test body before this runs. Both
                        // readings then meet EACCES, and the start falls back to the default
                        // without replacing the file.
                        fs::permissions(company / "Zerant.conf", fs::perms::none);
                    },
                    true},
        // A file or directory linked from elsewhere (a dotfiles repository)
        // is read where the link leads, and only a missing section is added.
        ReadingCase{"LinkedFile",
                    "Zerant",
                    {},
                    {},
                    3000,
                    {true, 0, 3000, 0},
                    File("link"),
                    {},
                    [](const fs::path& company, const fs::path& outside) {
                        WriteFileBytes(outside / "target.conf", "[1.01.013]\nUDP_PORT=3000\n");
                        // Both readings have to leave the link in place. Replacing the file by
                        // renaming a new one over it would turn the link into a regular file and
                        // fail the marker check.
                        fs::create_symlink(outside / "target.conf", company / "Zerant.conf");
                    }},
        ReadingCase{"RelativeLinkedFile",
                    "Zerant",
                    {},
                    {},
                    3000,
                    {true, 0, 3000, 0},
                    File("link"),
                    {},
                    [](const fs::path& company, const fs::path& outside) {
                        WriteFileBytes(outside / "target.conf", "[1.01.013]\nUDP_PORT=3000\n");
                        // A relative target is resolved from the directory holding the link: two
                        // steps up from the company directory is the temporary directory, and from
                        // there outside/target.conf.
                        fs::create_symlink("../../outside/target.conf", company / "Zerant.conf");
                    }},
        ReadingCase{"LinkedFileWithoutSection",
                    "Zerant",
                    {},
                    {},
                    2887,
                    {true, 0, 2887, 0},
                    File("link"),
                    {},
                    [](const fs::path& company, const fs::path& outside) {
                        // The port line stands before any section, so it does not count and both
                        // readings give 2887. The header is added to the link's target, after a
                        // newline that ends the unfinished last line.
                        WriteFileBytes(outside / "target.conf", "; mine\nUDP_PORT=3000");
                        fs::create_symlink(outside / "target.conf", company / "Zerant.conf");
                    },
                    false,
                    "; mine\nUDP_PORT=3000\n[1.01.013]\n"},
        ReadingCase{"LinkedCompanyDirectory",
                    "Zerant",
                    {},
                    {},
                    3000,
                    {true, 0, 3000, 0},
                    "[1.01.013]\nUDP_PORT=3000\n",
                    {},
                    [](const fs::path& company, const fs::path& outside) {
                        WriteFileBytes(outside / "Zerant.conf", "[1.01.013]\nUDP_PORT=3000\n");
                        // The name must be free before the link can take it. The directory is
                        // still empty at this point, which fs::remove requires.
                        fs::remove(company);
                        fs::create_directory_symlink(outside, company);
                    }},
        ReadingCase{"LinkedEmptyCompanyDirectory",
                    "Zerant",
                    {},
                    {},
                    2887,
                    {true, 0, 2887, 0},
                    kEmptySection,
                    {},
                    [](const fs::path& company, const fs::path& outside) {
                        fs::remove(company);
                        // Unlike a dangling link, this one leads to an existing directory, so the
                        // missing file is created in it, on the far side of the link.
                        fs::create_directory_symlink(outside, company);
                    },
                    false,
                    kEmptySection},
        // Links that lead nowhere: the system's error, and nothing is made
        // where they point.
        ReadingCase{"DanglingFileLink",
                    "Zerant",
                    {},
                    {},
                    2887,
                    {false, ENOENT, 2887, 0},
                    File("link"),
                    {},
                    [](const fs::path& company, const fs::path& outside) {
                        // The outside directory exists but the target does not, so only the
                        // store's own restraint keeps the file from being created there.
                        fs::create_symlink(outside / "target.conf", company / "Zerant.conf");
                    }},
        ReadingCase{"DanglingCompanyLink",
                    "Zerant",
                    {},
                    {},
                    2887,
                    {false, ENOENT, 2887, 0},
                    {},
                    {},
                    [](const fs::path& company, const fs::path& outside) {
                        fs::remove(company);
                        // The endpoint gets ENOENT as well, since the start must not have made the
                        // directory that the link names.
                        fs::create_directory_symlink(outside / "gone", company);
                    }},
        ReadingCase{"ByteOrderMark",
                    "Zerant",
                    "\xEF\xBB\xBF[1.01.013]\r\nUDP_PORT=3999\r\nDebug=1\r\n",
                    {},
                    3999,
                    {true, 0, 3999, 1},
                    "\xEF\xBB\xBF[1.01.013]\r\nUDP_PORT=3999\r\nDebug=1\r\n",
                    {}},
        ReadingCase{"ByteOrderMarkWithoutSection",
                    "Zerant",
                    "\xEF\xBB\xBF[Other]\nUDP_PORT=5\n",
                    {},
                    2887,
                    {true, 0, 2887, 0},
                    "\xEF\xBB\xBF[Other]\nUDP_PORT=5\n[1.01.013]\n",
                    {}},
        ReadingCase{"ByteOrderMarkOnly",
                    "Zerant",
                    "\xEF\xBB\xBF",
                    {},
                    2887,
                    {true, 0, 2887, 0},
                    "\xEF\xBB\xBF[1.01.013]\n",
                    {}},
        ReadingCase{"NamesInOtherLetterCase",
                    "Zerant",
                    Section("udp_port=3000\nDEBUG=1\nUDP_PORT=4000\nDebug=2\n"),
                    {},
                    3000,
                    {true, 0, 3000, 1},
                    Section("udp_port=3000\nDEBUG=1\nUDP_PORT=4000\nDebug=2\n"),
                    {}},
        ReadingCase{"DirectoryInPlaceOfFile",
                    "Zerant",
                    {},
                    {},
                    2887,
                    {false, EISDIR, 2887, 0},
                    {},
                    {},
                    [](const fs::path& company, const fs::path&) {
                        // Opening a directory for reading succeeds on POSIX systems, so the kind
                        // of the entry matters as well as the result of the opening; EISDIR is
                        // what the endpoint has to report.
                        fs::create_directory(company / "Zerant.conf");
                    }}),
    settings_files::ByLabel());

// UDP_PORT outside 1 to 65535 is refused by both readings, which then use
// 2887 and say where the refused line is.
TEST(PortRange, BothReadingsRefuseWhatIsNoPort) {
    struct RangeCase {
        const char* line;
        std::uint32_t port;
        // The middle part of the expected note, telling a number that is no port from text that is
        // no 32-bit number.
        const char* why;  // nullptr: taken
    };
    // The values just above 65535 show that nothing is cut down to 16 bits: 65537 would become 1
    // and 70000 would become 4464, both of which look like ports. 4294967295 still fits in 32 bits
    // and is refused for its range, while 4294967296 already fails as a number and gets the other
    // reason.
    const RangeCase cases[] = {
        {"UDP_PORT=0", 2887, "not a port from 1 to 65535"},
        {"UDP_PORT=65536", 2887, "not a port from 1 to 65535"},
        {"UDP_PORT=70000", 2887, "not a port from 1 to 65535"},
        {"UDP_PORT=65537", 2887, "not a port from 1 to 65535"},
        {"udp_port=0x10000", 2887, "not a port from 1 to 65535"},
        {"UDP_PORT=4294967295", 2887, "not a port from 1 to 65535"},
        {"UDP_PORT=4294967296", 2887, "not a 32-bit number"},
        {"UDP_PORT=3000x", 2887, "not a 32-bit number"},
        {"UDP_PORT=1", 1, nullptr},
        {"UDP_PORT=65535", 65535, nullptr},
        {"UDP_PORT=0xFFFF", 65535, nullptr},
    };
    for (const RangeCase& c : cases) {
        // Adds the line under test to any failure message, since all the cases share one test
        // body.
        SCOPED_TRACE(c.line);
        TempDir tmp;
        const fs::path file = tmp.Path() / "Velmora Systems" / "Zerant.conf";
        const std::string bytes = "[1.01.013]\n" + std::string(c.line) + "\n";
        WriteFileBytes(file, bytes);
        FileSettingsStore store(tmp.Path().string());
        // Stays empty for an accepted port, so the comparisons below also check that no note is
        // given without cause.
        std::vector<std::string> expected;
        if (c.why) {
            expected.push_back(file.string() + " line 2: " + c.line + " is refused, " + c.why +
                               "; the port is 2887");
        }

        std::vector<std::string> startNotes;
        EXPECT_EQ(ReadStartupPort(store, "Zerant", &startNotes), c.port);
        EXPECT_EQ(startNotes, expected);
        // The section opens in each of these cases, so an accepted port has to come from the file:
        // the fallback of 2887 passed here would not match 1 or 65535.
        const EndpointSettings endpoint = ReadEndpointSettings(store, 2887);
        EXPECT_EQ(endpoint.port, c.port);
        // The same text is expected from both readings, so a change of the wording has to be made
        // for both.
        EXPECT_EQ(endpoint.notes, expected);
        // A refused value is reported but not corrected: neither reading may change the user's
        // file.
        EXPECT_EQ(ReadFileBytes(file), bytes);
    }
}

// A Debug that cannot be read is 0 and noted; a missing value is no note.
TEST(PortRange, UnreadableDebugIsNotedAndMissingValuesAreNot) {
    TempDir tmp;
    const fs::path file = tmp.Path() / "Velmora Systems" / "Zerant.conf";
    WriteFileBytes(file, "[1.01.013]\nDebug=yes\n");
    FileSettingsStore store(tmp.Path().string());
    // Can run without a start-up reading before it because the section is already in the file.
    // UDP_PORT is absent here, and the only note expected is the one about Debug.
    const EndpointSettings endpoint = ReadEndpointSettings(store, 2887);
    EXPECT_EQ(endpoint.debug, 0);
    EXPECT_EQ(endpoint.notes,
              std::vector<std::string>{file.string() + " line 2: Debug=yes is refused, not a "
                                                       "32-bit number; Debug is 0"});
    std::vector<std::string> startNotes;
    // The start-up reading looks for the port alone. The bad Debug line is thus not noted here,
    // and the absent port gives the default silently.
    EXPECT_EQ(ReadStartupPort(store, "Zerant", &startNotes), 2887u);
    EXPECT_TRUE(startNotes.empty());
}

// A missing configuration directory is made private, as are the levels below.
TEST(StartupSettingsStore, MissingConfigDirectoryIsCreatedPrivate) {
    TempDir tmp;
    const fs::path root = tmp.Path() / "config";
    FileSettingsStore store(root.string());
    // Called for what it leaves on disk. The notes argument is optional and left out here.
    EXPECT_EQ(ReadStartupPort(store, "Zerant"), 2887u);
    EXPECT_EQ(Mode(root), 0700u);
    EXPECT_EQ(Mode(root / "Velmora Systems"), 0700u);
    EXPECT_EQ(Mode(root / "Velmora Systems" / "Zerant.conf"), 0600u);
}

// A title that is no usable file name reads the default and creates nothing.
TEST(StartupSettingsStore, UnusableTitleGivesTheDefault) {
    TempDir tmp;
    FileSettingsStore store((tmp.Path() / "config").string());
    // None of these can be the name of a file in the company directory. The store refuses them
    // with EINVAL, and the start-up turns that into the default port.
    for (const std::string title : {"", "..", "a/b"}) {
        EXPECT_EQ(ReadStartupPort(store, title), 2887u) << title;
    }
    // Checked after all the titles, so a directory left behind by any one of them is noticed.
    EXPECT_FALSE(fs::exists(tmp.Path() / "config"));
}

// A program that holds the settings file locked and hangs does not hang this
// one: the start-up gives up on creating and reads the default, the endpoint
// reads the file without the lock, and the file keeps its bytes.
TEST(StartupSettingsStore, FileHeldLockedByAnotherProgramGivesTheDefaults) {
    TempDir tmp;
    const fs::path root = tmp.Path() / "config";
    const fs::path file = root / "Velmora Systems" / "Zerant.conf";
    const std::string bytes = "[1.01.013]\nUDP_PORT=3000\n";
    WriteFileBytes(file, bytes);
    const int holder = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // The lock belongs to this open file description, so the store's own opening of the file in
    // the same process conflicts with it, as it would with another program's lock. An exclusive
    // flock works on a read-only descriptor too.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);

    // Built after the lock is taken and with nothing read yet, so there is no earlier reading that
    // could be shared in place of opening the file.
    FileSettingsStore store(root.string());
    // Gives the default although the file says 3000, because the creating opening needs the lock
    // and returns instead of waiting for it.
    EXPECT_EQ(ReadStartupPort(store, "Zerant"), 2887u);
    const EndpointSettings endpoint = ReadEndpointSettings(store, 2887);
    EXPECT_TRUE(endpoint.opened);
    // The fallback passed in was 2887, so 3000 can only have come from the file.
    EXPECT_EQ(endpoint.port, 3000u);
    // Closing the only descriptor releases the lock. The start-up reading below then gets 3000
    // from the same store, so the earlier refusal was not remembered.
    close(holder);
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_EQ(ReadStartupPort(store, "Zerant"), 3000u);
}

}  // namespace
