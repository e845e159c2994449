// zerant-cli in German and French, chosen by LANGUAGE as a user's locale
// chooses it: a silent device's message and a usage error in the language,
// the --json output and the exit codes exactly as in English, and English
// exactly as before in the C locale, whatever LANGUAGE says.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "CliProcess.h"
#include "support/PrivateNetwork.h"
#include "support/TempDir.h"

namespace {

// No device has this address.
const std::string kSilentMac = "00-40-96-0e-0e-0e";
const std::string kSilentJson =
    "{\"command\":\"get\",\"mac\":\"00-40-96-0e-0e-0e\",\"requestedIp\":\"\",\"ssid\":\"\","
    "\"ip\":\"\",\"result\":\"no-answer\",\"message\":\"Device does not answer\"}\n";

struct LanguageCase {
    const char* name;
    const char* locale;    // LC_ALL
    const char* language;  // LANGUAGE
    const char* noAnswer;  // the box line on standard error
    const char* badPort;   // the usage error's first line
    const char* usage;     // how --help begins
};

const LanguageCase kCases[] = {
    {"German", "C.UTF-8", "de", "Zerant: Gerät antwortet nicht",
     "zerant-cli: --port braucht eine Zahl von 1 bis 65535, erhalten: '0'",
     "Aufruf: zerant-cli get MAC"},
    {"French", "C.UTF-8", "fr", "Zerant: L'appareil ne répond pas",
     "zerant-cli: --port demande un nombre de 1 à 65535, reçu '0'", "usage : zerant-cli get MAC"},
    {"CLocaleStaysEnglish", "C", "de", "Zerant: Device does not answer",
     "zerant-cli: --port needs a number from 1 to 65535, got '0'", "usage: zerant-cli get MAC"},
};

class CliLanguage : public ::testing::TestWithParam<LanguageCase> {
protected:
    void SetUp() override {
        ZERANT_REQUIRE_PRIVATE_NETWORK();
        setenv("LC_ALL", GetParam().locale, 1);
        setenv("LANGUAGE", GetParam().language, 1);
        setenv("TEXTDOMAINDIR", ZERANT_LOCALE_TREE, 1);
    }
    void TearDown() override {
        unsetenv("LC_ALL");
        unsetenv("LANGUAGE");
        unsetenv("TEXTDOMAINDIR");
    }
    TempDir m_config;
};

TEST_P(CliLanguage, SilentDeviceIsToldInTheLanguageAndJsonStaysTheSame) {
    const CliRun text = RunCli({"get", kSilentMac}, m_config.Path());
    EXPECT_EQ(text.exitCode, 3);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(LinesOf(text.err), std::vector<std::string>{GetParam().noAnswer});

    const CliRun json = RunCli({"get", kSilentMac, "--json"}, m_config.Path());
    EXPECT_EQ(json.exitCode, 3);
    EXPECT_EQ(json.out, kSilentJson);
    EXPECT_EQ(LinesOf(json.err), std::vector<std::string>{GetParam().noAnswer});
}

TEST_P(CliLanguage, UsageErrorIsToldInTheLanguage) {
    const CliRun run = RunCli({"--port", "0", "get", kSilentMac}, m_config.Path());
    EXPECT_EQ(run.exitCode, 2);
    ASSERT_EQ(LinesOf(run.err).size(), 2u) << run.err;
    EXPECT_EQ(LinesOf(run.err)[0], GetParam().badPort);
}

// The help in the language keeps to the terminal's 80 columns, as the
// English one does.
TEST_P(CliLanguage, HelpIsInTheLanguageWithinEightyColumns) {
    const CliRun run = RunCli({"--help"}, m_config.Path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind(GetParam().usage, 0), 0u) << run.out.substr(0, 80);
    for (const std::string& line : LinesOf(run.out)) {
        std::size_t characters = 0;
        for (const char c : line)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        EXPECT_LT(characters, 80u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, CliLanguage, ::testing::ValuesIn(kCases),
                         [](const auto& run) { return std::string(run.param.name); });

}  // namespace
