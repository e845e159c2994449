#include "win32/ConsoleText.h"

#include <algorithm>

#include "system/win32/WideText.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8FromWide(argv[i]));
    return args;
}

bool WriteConsoleUtf8(void* console, std::string_view text) {
    const std::wstring wide = WideFromUtf8(text);
    std::size_t done = 0;
    while (done < wide.size()) {
        // A console takes a bounded amount at once.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

namespace {

// How many of the bytes end with a whole character: a lead byte among the
// last three whose sequence is not all there is kept back.
std::size_t WholeCharacters(std::string_view bytes) {
    const std::size_t held = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= held; ++back) {
        const auto c = static_cast<unsigned char>(bytes[held - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? held - back : held;
    }
    return held;
}

}  // namespace

std::unique_ptr<ConsoleSink> ConsoleSink::ForStandard(StandardStream which) {
    HANDLE h = GetStdHandle(which == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode))
        return nullptr;  // a file, a pipe or nothing: bytes as they are
    return std::make_unique<ConsoleSink>(h);
}

long ConsoleSink::Write(void* sink, const char* data, std::size_t size) {
    auto& self = *static_cast<ConsoleSink*>(sink);
    self.m_partial.append(data, size);
    const std::size_t whole = WholeCharacters(self.m_partial);
    if (whole > 0 &&
        !WriteConsoleUtf8(self.m_console, std::string_view(self.m_partial).substr(0, whole)))
        return -1;
    self.m_partial.erase(0, whole);
    return static_cast<long>(size);
}
