// The Zerant window as a program: --help and --version answer on stdout
// without a display, anything else is refused with a usage message, and
// started through the lowercase zerant link it is still "Zerant".

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/DeviceSim.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

constexpr const char* kUsage = "usage: Zerant [--help | --version]\n";

// Runs the window's executable with args, with no display at all and the X11
// platform forced: a program that reached QApplication here would abort
// instead of answering.
DeviceSim::Result RunWithoutDisplay(const std::vector<std::string>& args) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    std::vector<std::string> argv{ZERANT_WINDOW_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return DeviceSim::RunCommand(argv);
}

struct Answer {
    const char* name;
    std::vector<std::string> args;
    std::string out;  // the start of standard output
};

void PrintTo(const Answer& c, std::ostream* os) {
    *os << c.name;
}

class WindowAnswers : public ::testing::TestWithParam<Answer> {};

TEST_P(WindowAnswers, OnStdoutWithoutAWindow) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    const auto result = RunWithoutDisplay(GetParam().args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with(GetParam().out)) << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowAnswers,
    ::testing::Values(Answer{"Help", {"--help"}, std::string(kUsage) + "\nOpens the Zerant window"},
                      Answer{"HelpShort", {"-h"}, kUsage},
                      Answer{"Version", {"--version"}, "Zerant " ZERANT_VERSION "\n"},
                      Answer{"VersionAbbreviated", {"--vers"}, "Zerant " ZERANT_VERSION "\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.name;
}

class WindowRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(WindowRefuses, WithAShortUsage) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    const auto result = RunWithoutDisplay(GetParam().args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, std::string("Zerant: ") + GetParam().message + "\n" + kUsage);
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRefuses,
    ::testing::Values(Refusal{"UnknownLong", {"--bogus"}, "unknown option '--bogus'"},
                      Refusal{"UnknownShort", {"-x"}, "unknown option '-x'"},
                      Refusal{"QtOption", {"-platform", "offscreen"}, "unknown option '-p'"},
                      Refusal{"ValueGiven", {"--version=1"}, "--version takes no value"},
                      Refusal{"Operand", {"devices.csv"}, "unexpected argument 'devices.csv'"},
                      Refusal{"AfterDoubleDash", {"--", "--help"}, "unexpected argument '--help'"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Started as "zerant", the window still takes its title from the file it
// runs: the settings it opens are Zerant's, not a second set named zerant.
TEST(WindowLink, StartsTheSameZerant) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    ASSERT_TRUE(std::filesystem::is_symlink(ZERANT_LINK_PATH));
    TempDir home;
    setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The window stays open until the run's time is up and it is stopped.
    const auto result = DeviceSim::RunCommand({ZERANT_LINK_PATH}, std::chrono::seconds(4));
    EXPECT_TRUE(result.timedOut) << "exit " << result.exitCode << ": " << result.err;

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(home.Path() / "Velmora Systems"))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Zerant.conf"});
}

}  // namespace

// In a German or French locale the window's command line answers in that
// language, before any window system starts.
TEST(WindowLanguage, HelpAndRefusalInTheUsersLanguage) {
    ZERANT_REQUIRE_PRIVATE_NETWORK();
    struct Case {
        const char* language;
        const char* help;
        const char* refusal;
    };
    const Case cases[] = {
        {"de", "Aufruf: Zerant [--help | --version]\n\nÖffnet das Fenster von Zerant",
         "Zerant: unbekannte Option '--bogus'\nAufruf: Zerant [--help | --version]\n"},
        {"fr", "usage : Zerant [--help | --version]\n\nOuvre la fenêtre Zerant",
         "Zerant: option inconnue '--bogus'\nusage : Zerant [--help | --version]\n"},
    };
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TEXTDOMAINDIR", ZERANT_LOCALE_TREE, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setenv("LANGUAGE", c.language, 1);
        const auto help = RunWithoutDisplay({"--help"});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.out.starts_with(c.help)) << help.out;
        const auto refused = RunWithoutDisplay({"--bogus"});
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.err, c.refusal);
    }
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
}
