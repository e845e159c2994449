// The command line's output channels: how many writes reach the descriptor
// and when, and what a failed write leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "OutputChannel.h"

namespace {

// A descriptor whose reader sees each write as one record, in order.
class Writes {
public:
    Writes() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, m_fds), 0); }
    ~Writes() {
        close(m_fds[0]);
        close(m_fds[1]);
    }
    int Fd() const { return m_fds[0]; }
    // The records written so far.
    std::vector<std::string> Take() {
        std::vector<std::string> records;
        char buf[65536];
        for (ssize_t n; (n = recv(m_fds[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            records.emplace_back(buf, static_cast<std::size_t>(n));
        return records;
    }

private:
    int m_fds[2] = {-1, -1};
};

using Records = std::vector<std::string>;

TEST(OutputChannel, LinesLeaveWholeInOneWriteEach) {
    Writes writes;
    OutputChannel err(writes.Fd(), OutputChannel::Flush::Lines);
    err << "zerant-cli: "
        << "line " << std::size_t{3} << " skipped: " << -1 << '\n';
    EXPECT_EQ(writes.Take(), Records{"zerant-cli: line 3 skipped: -1\n"});
    // Several lines given at once go together; the unfinished one waits.
    err << "one\ntwo\nthr";
    EXPECT_EQ(writes.Take(), Records{"one\ntwo\n"});
    err << "ee";
    EXPECT_TRUE(writes.Take().empty());
    err.flush();
    EXPECT_EQ(writes.Take(), Records{"three"});
}

TEST(OutputChannel, ResultsWaitForFlushOrAFullBuffer) {
    Writes writes;
    OutputChannel out(writes.Fd(), OutputChannel::Flush::Explicit);
    out << "10.0.0.7\n"
        << "verdict\n";
    EXPECT_TRUE(writes.Take().empty());
    out.flush();
    EXPECT_EQ(writes.Take(), Records{"10.0.0.7\nverdict\n"});
    const std::string row(1000, 'r');
    for (int i = 0; i < 40; ++i)
        out << row;
    EXPECT_FALSE(writes.Take().empty()) << "a full buffer is written without flush";
    {
        OutputChannel last(writes.Fd(), OutputChannel::Flush::Explicit);
        last << "at the end";
    }
    const Records atEnd = writes.Take();
    EXPECT_EQ(atEnd.back(), "at the end");
}

// On one terminal or file, an error comes after the results written before it.
TEST(OutputChannel, ErrorsFollowTheResultsBeforeThem) {
    Writes writes;
    OutputChannel out(writes.Fd(), OutputChannel::Flush::Explicit);
    OutputChannel err(writes.Fd(), OutputChannel::Flush::Lines);
    err.Tie(&out);
    out << "10.0.0.7\n";
    err << "note\n";
    out << "after\n";
    out.flush();
    EXPECT_EQ(writes.Take(), (Records{"10.0.0.7\n", "note\n", "after\n"}));
}

TEST(OutputChannel, AFailedWriteIsToldAndEndsTheOutput) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    {
        OutputChannel out(full, OutputChannel::Flush::Lines);
        EXPECT_TRUE(out.good());
        out << "lost\n";
        EXPECT_FALSE(out.good());
        EXPECT_FALSE(out);
        out << "more\n";
        out.flush();
        EXPECT_FALSE(out.good());
    }
    close(full);
}

// A batch lane collects its boxes in memory and hands them on.
TEST(OutputChannel, MemoryHandsOnWhatItCollected) {
    OutputChannel memory;
    memory << "box: text\n" << 7;
    EXPECT_EQ(memory.Take(), "box: text\n7");
    EXPECT_EQ(memory.Take(), "");
    EXPECT_TRUE(memory.good());
}

}  // namespace
