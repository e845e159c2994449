#include "win32/ConsoleText.h"

#include <algorithm>
#include <array>
#include <iostream>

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

// Collects what is written and hands the console whole characters: a UTF-8
// sequence cut by the end of the buffer waits for its rest.
class StandardText::ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : m_console(console) {
        setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
    }

protected:
    int_type overflow(int_type c) override {
        if (!Flush(false))
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Flush(true) ? 0 : -1; }

private:
    // How many of the held bytes end with a whole character: a lead byte
    // among the last three whose sequence is not all there is kept back.
    static std::size_t WholeCharacters(const char* bytes, std::size_t held) {
        for (std::size_t back = 1; back <= 3 && back <= held; ++back) {
            const auto c = static_cast<unsigned char>(bytes[held - back]);
            if ((c & 0xC0) == 0x80)
                continue;
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return length > back ? held - back : held;
        }
        return held;
    }

    // Writes what is buffered (up to its last whole character unless
    // everything is to go) and keeps the rest at the front.
    bool Flush(bool everything) {
        const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
        const std::size_t whole = everything ? held : WholeCharacters(m_bytes.data(), held);
        const bool ok =
            whole == 0 || WriteConsoleUtf8(m_console, std::string_view(m_bytes.data(), whole));
        std::copy(m_bytes.data() + whole, m_bytes.data() + held, m_bytes.data());
        setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
        pbump(static_cast<int>(held - whole));
        return ok;
    }

    HANDLE m_console;
    std::array<char, 4096> m_bytes{};
};

StandardText::StandardText(StandardStream which)
    : m_fallback(which == StandardStream::Output ? std::cout : std::cerr) {
    HANDLE h = GetStdHandle(which == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode))
        return;  // a file, a pipe or nothing: bytes as they are
    m_buffer = std::make_unique<ConsoleBuffer>(h);
    m_console = std::make_unique<std::ostream>(m_buffer.get());
    if (m_fallback.flags() & std::ios_base::unitbuf)
        m_console->setf(std::ios_base::unitbuf);
}

StandardText::~StandardText() {
    if (m_console)
        m_console->flush();
}
