/*
 * Gathers text in a string buffer and hands it to a descriptor or a writer function, or just keeps
 * it when there is neither. Appending decides when bytes leave, flush() and the destructor push
 * out the rest, and they all go through Write. A failed write is final: the buffer is emptied and
 * later text is dropped.
 */
#include "OutputChannel.h"

#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// A buffered channel writes once this much is waiting.
constexpr std::size_t kBufferSize = 16384;

long WriteSome(int fd, const char* data, std::size_t size) {
#ifdef _WIN32
    // _write takes an unsigned count but returns an int, so a larger piece is clamped; the loop in
    // Write sends the rest.
    return _write(fd, data, static_cast<unsigned>(size > 0x7fffffff ? 0x7fffffff : size));
#else
    return write(fd, data, size);
#endif
}

}  // namespace

OutputChannel::OutputChannel(int fd, Flush flush) : m_fd(fd), m_flush(flush) {}

OutputChannel::OutputChannel(Writer writer, void* target, Flush flush)
    : m_writer(writer), m_target(target), m_flush(flush) {}

OutputChannel::OutputChannel() = default;

OutputChannel::~OutputChannel() {
    flush();
}

OutputChannel& OutputChannel::operator<<(std::string_view text) {
    if (m_failed)
        return *this;
    if (m_tied && !m_tied->m_buffer.empty())
        m_tied->flush();
    m_buffer.append(text);
    if (m_fd < 0 && !m_writer)
        return *this;
    // Everything up to the last line end goes out: with "ab" waiting, "c\nd" writes "abc\n" and
    // keeps "d".
    if (m_flush == Flush::Lines && text.find('\n') != std::string_view::npos)
        Write(m_buffer.rfind('\n') + 1);
    else if (m_buffer.size() >= kBufferSize)
        Write(m_buffer.size());
    return *this;
}

void OutputChannel::flush() {
    if ((m_fd >= 0 || m_writer) && !m_failed)
        Write(m_buffer.size());
}

std::string OutputChannel::Take() {
    return std::exchange(m_buffer, std::string());
}

void OutputChannel::Write(std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const long put = m_writer ? m_writer(m_target, m_buffer.data() + done, count - done)
                                  : WriteSome(m_fd, m_buffer.data() + done, count - done);
        if (put < 0 && !m_writer && errno == EINTR)
            continue;
        // Zero counts as a failure too, else the loop would never end.
        if (put <= 0) {
            // As a stream does: the output is lost from here on, and says so.
            m_failed = true;
            m_buffer.clear();
            return;
        }
        done += static_cast<std::size_t>(put);
    }
    m_buffer.erase(0, count);
}
