/*
 * Checks how a program's path yields its title and the path of its help file. Each row of the
 * table runs as its own test, and both results are derived from the same path, so a row shows that
 * they agree on where the name starts and where the extension is cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/Application.h"

namespace {

struct PathCase {
    const char* path;
    const char* title;
    const char* help;
};

class ApplicationPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ApplicationPathTest, TitleAndHelpPath) {
    const PathCase& c = GetParam();
    EXPECT_EQ(Application::TitleFromPath(c.path), c.title) << c.path;
    EXPECT_EQ(Application::HelpPathFromPath(c.path), c.help) << c.path;
}

// Backslash, slash and a drive's colon all end the directory part: "C:Zerant.exe" gives the title
// "Zerant", while the help path keeps "C:". An empty path gives an empty title and a bare ".HLP".
INSTANTIATE_TEST_SUITE_P(
    Paths, ApplicationPathTest,
    testing::Values(PathCase{R"(D:\Tools\Zerant.exe)", "Zerant", R"(D:\Tools\Zerant.HLP)"},
                    PathCase{"/usr/bin/Zerant", "Zerant", "/usr/bin/Zerant.HLP"},
                    // A dot in a directory name is no extension.
                    PathCase{"/opt/v1.2/Zerant", "Zerant", "/opt/v1.2/Zerant.HLP"},
                    PathCase{R"(C:\My.Tools\Zerant)", "Zerant", R"(C:\My.Tools\Zerant.HLP)"},
                    PathCase{"/home/u/.local/bin/zerant", "zerant",
                             "/home/u/.local/bin/zerant.HLP"},
                    PathCase{"./Tool.exe", "Tool", "./Tool.HLP"},
                    PathCase{"C:Zerant.exe", "Zerant", "C:Zerant.HLP"},
                    // Only the last extension is cut.
                    PathCase{"Zerant.v2.exe", "Zerant.v2", "Zerant.v2.HLP"},
                    PathCase{"Zerant", "Zerant", "Zerant.HLP"}, PathCase{"", "", ".HLP"}));

}  // namespace
