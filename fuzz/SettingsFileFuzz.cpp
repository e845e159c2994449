// The settings file store on any file content.
//
// Each input is written as "Velmora Systems/Zerant.conf" below a fresh root;
// the store then opens the section read-only, creates it, and reads both
// values through either key.
//
// Invariants:
// - CreateSection never changes a byte that was there: the old content is a
//   prefix of the new, and a second CreateSection adds nothing.
// - It adds nothing when the section could already be opened.
// - After a CreateSection that succeeded the section opens read-only.
// - Both keys read the same values, and those are the values of a plain
//   reading of the file: a leading UTF-8 byte-order mark left out, LF or
//   CRLF lines, blanks trimmed, names compared ignoring ASCII letter case,
//   the first section of the name, the first line of a value name, decimal
//   or 0x hexadecimal numbers that fit 32 bits; a file holding a NUL byte
//   opens nothing.
// - The format's scanner finds the same, whatever pieces the bytes come in
//   (the store reads in chunks, so a mark, a CRLF or a line may be split).

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "FuzzCheck.h"
#include "system/SettingsFileScanner.h"
#include "system/posix/FileSettingsStore.h"

namespace {

const SettingsPath kPath{"Velmora Systems", "Zerant", "1.01.013"};

std::string Root() {
    static const std::string root = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && base[0] == '/' ? base : "/tmp") + "/zerant-fuzz-settings-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        return pattern;
    }();
    return root;
}

std::string FilePath() {
    return Root() + "/Velmora Systems/Zerant.conf";
}

void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    close(fd);
}

std::string ReadFile(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(got));
    close(fd);
    return bytes;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Equal but for the case of ASCII letters.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::optional<std::uint32_t> Number(std::string_view text) {
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// A plain reading of the whole file: is the section there, and the value.
struct Reading {
    bool found = false;
    std::optional<std::uint32_t> value;
};

Reading Read(std::string_view file, std::string_view section, std::string_view name) {
    Reading reading;
    bool inSection = false;
    bool named = false;
    if (file.starts_with("\xEF\xBB\xBF"))
        file.remove_prefix(3);
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        std::string_view line = file.substr(0, end);
        file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
        if (line.size() > FileSettingsStore::kMaxLine)
            continue;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            inSection =
                !reading.found && EqualIgnoringCase(line.substr(1, line.size() - 2), section);
            reading.found = reading.found || inSection;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || named || eq == std::string_view::npos ||
            !EqualIgnoringCase(Trim(line.substr(0, eq)), name))
            continue;
        named = true;
        reading.value = Number(Trim(line.substr(eq + 1)));
    }
    return reading;
}

// The scanner fed the whole content at once and in pieces of 1 to 7 bytes
// (sizes taken from the content): both finish the same, and as the plain
// reading says.
void CheckScannerPieces(std::string_view content, const char* name) {
    SettingsFileScanner whole(kPath.section, name);
    whole.Feed(content);
    const SettingsFileScan once = whole.Finish();
    SettingsFileScanner pieces(kPath.section, name);
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t size = 1 + static_cast<unsigned char>(content[at]) % 7;
        const std::string_view piece = content.substr(at, size);
        at += piece.size();
        if (!pieces.Feed(piece))
            break;
    }
    const SettingsFileScan split = pieces.Finish();
    FUZZ_CHECK(split.text == once.text);
    // Content that is no text is refused whole: the rest of the scan is not
    // read, and feeding stops at the first piece that shows it.
    if (!once.text)
        return;
    FUZZ_CHECK(split.found == once.found);
    FUZZ_CHECK(split.value == once.value);
    FUZZ_CHECK(split.valueLine == once.valueLine);
    FUZZ_CHECK(split.endsWithNewline == once.endsWithNewline);
    const Reading plain = Read(content, kPath.section, name);
    FUZZ_CHECK(once.found == plain.found);
    const std::optional<std::uint32_t> number =
        once.value ? ParseSettingsDword(*once.value) : std::nullopt;
    FUZZ_CHECK(number == plain.value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::create_directories(Root() + "/Velmora Systems");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(Root(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::string path = FilePath();
    WriteFile(path, content);
    const bool text = content.find('\0') == std::string_view::npos;
    CheckScannerPieces(content, "UDP_PORT");

    FileSettingsStore store(Root());
    const SettingsOpen before = store.OpenSection(kPath);
    const Reading section = Read(content, kPath.section, "");
    FUZZ_CHECK((before.key != nullptr) == (text && section.found));
    if (!before.key)
        FUZZ_CHECK(before.error == (text ? ENOENT : EILSEQ));
    FUZZ_CHECK(ReadFile(path) == content);

    const SettingsOpen created = store.CreateSection(kPath);
    const std::string after = ReadFile(path);
    FUZZ_CHECK(after.compare(0, content.size(), content) == 0);
    FUZZ_CHECK(after.size() >= content.size());
    if (before.key)
        FUZZ_CHECK(after == content);
    FUZZ_CHECK((created.key != nullptr) == text);
    if (!created.key) {
        FUZZ_CHECK(created.error == EILSEQ);
        FUZZ_CHECK(after == content);
        return 0;
    }

    const SettingsOpen again = store.CreateSection(kPath);
    FUZZ_CHECK(again.key != nullptr);
    FUZZ_CHECK(ReadFile(path) == after);
    const SettingsOpen reopened = store.OpenSection(kPath);
    FUZZ_CHECK(reopened.key != nullptr);

    for (const char* name : {"UDP_PORT", "Debug"}) {
        const std::optional<std::uint32_t> expected = Read(after, kPath.section, name).value;
        FUZZ_CHECK(created.key->QueryDword(name) == expected);
        FUZZ_CHECK(reopened.key->QueryDword(name) == expected);
        if (before.key)
            FUZZ_CHECK(before.key->QueryDword(name) == expected);
    }
    return 0;
}
