#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SettingsFiles.h"
#include "app/StartupSettings.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "system/posix/FileSettingsStore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPrograms = 8;
constexpr int kRounds = 40;

struct RaceCase {
    const char* label;
    std::optional<std::string> before;  // Zerant.conf before the start, if any
    std::string after;
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.label;
}

class ConcurrentStartTest : public testing::TestWithParam<RaceCase> {};

// Several programs start at once, each with its own store object, and each
// runs the start-up's reading. All must succeed, and the file must end up
// with its old bytes and the section exactly once.
TEST_P(ConcurrentStartTest, SectionIsAddedExactlyOnce) {
    for (int round = 0; round < kRounds; ++round) {
        TempDir tmp;
        const fs::path root = tmp.Path() / "config";
        const fs::path file = root / "Velmora Systems" / "Zerant.conf";
        if (GetParam().before)
            WriteFileBytes(file, *GetParam().before);

        // The children wait on the pipe until the parent closes it, so that
        // they start as close together as possible.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kPrograms; ++i) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(gate[1]);
                char byte;
                while (read(gate[0], &byte, 1) > 0) {
                }
                FileSettingsStore store(root.string());
                const SettingsOpen open =
                    store.CreateSection({"Velmora Systems", "Zerant", "1.01.013"});
                _exit(open.key ? 0 : 1);
            }
            children.push_back(pid);
        }
        close(gate[0]);
        close(gate[1]);
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        ASSERT_EQ(ReadFileBytes(file), GetParam().after) << "round " << round;
        FileSettingsStore store(root.string());
        EXPECT_EQ(ReadEndpointSettings(store, 1).port, 2887u);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ConcurrentStartTest,
                         testing::Values(RaceCase{"EmptyStore", std::nullopt, "[1.01.013]\n"},
                                         RaceCase{"EmptyFile", "", "[1.01.013]\n"},
                                         RaceCase{"FileWithoutTrailingNewline", "[Other]\nX=1",
                                                  "[Other]\nX=1\n[1.01.013]\n"}),
                         settings_files::ByLabel());

}  // namespace
