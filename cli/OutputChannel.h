#pragma once

#include <concepts>
#include <string>
#include <string_view>

// Where one kind of zerant-cli's output goes: a file descriptor, written
// through a buffer of its own with the system's write, or a string that
// collects it (a batch lane's boxes, tests). It takes text and numbers with
// <<, as a stream would, without the stream library's locale and its set-up
// at every start. One thread at a time uses a channel.
class OutputChannel {
public:
    enum class Flush {
        Explicit,  // written on flush(), when the buffer fills, and at the end
        Lines,     // besides, every line as soon as it ends, in one write
    };

    // What writes a channel's bytes in place of the descriptor's write (a
    // Windows console is written through its Unicode output): it takes some
    // of them and says how many, or fails with a negative count.
    using Writer = long (*)(void* target, const char* data, std::size_t size);

    // A channel onto an open file descriptor, which stays open.
    OutputChannel(int fd, Flush flush);
    // A channel onto a writer and its target, which outlives the channel.
    OutputChannel(Writer writer, void* target, Flush flush);
    // A channel that collects in memory (Text, Take); it never fails.
    OutputChannel();
    // What is still buffered is written.
    ~OutputChannel();
    OutputChannel(const OutputChannel&) = delete;
    OutputChannel& operator=(const OutputChannel&) = delete;

    OutputChannel& operator<<(std::string_view text);
    OutputChannel& operator<<(const std::string& text) { return *this << std::string_view(text); }
    OutputChannel& operator<<(const char* text) { return *this << std::string_view(text); }
    OutputChannel& operator<<(char c) { return *this << std::string_view(&c, 1); }
    template <std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, bool>) OutputChannel& operator<<(
        Number number) {
        return *this << std::string_view(std::to_string(number));
    }

    // Writes what is buffered.
    void flush();
    // Before each output to this channel, what the other one holds is
    // written, so that on a shared terminal or file errors follow the
    // results they come after (standard error tied to standard output).
    void Tie(OutputChannel* other) { m_tied = other; }
    // False once a write has failed; from then on nothing more is written.
    bool good() const { return !m_failed; }
    explicit operator bool() const { return good(); }

    // In memory: what has been collected, and the same while emptying it.
    const std::string& Text() const { return m_buffer; }
    std::string Take();

private:
    // Writes the first count bytes of the buffer and drops them.
    void Write(std::size_t count);

    int m_fd = -1;  // -1: in memory, unless there is a writer
    Writer m_writer = nullptr;
    void* m_target = nullptr;
    Flush m_flush = Flush::Explicit;
    std::string m_buffer;
    bool m_failed = false;
    OutputChannel* m_tied = nullptr;
};
