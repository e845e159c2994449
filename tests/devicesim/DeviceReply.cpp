/*
 * Compares a received datagram with the fields a test expects and returns a gtest assertion
 * result, so that a failure prints the whole reply in hex beside the expected values.
 */
#include "DeviceReply.h"

#include <cstdio>

namespace {

// Does not check its range: offset + count must lie within bytes.
Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

}  // namespace

::testing::AssertionResult IsReply(const std::optional<UdpPeer::Datagram>& reply,
                                   const ExpectedReply& expected) {
    if (!reply)
        return ::testing::AssertionFailure() << "no reply";
    const Bytes& r = reply->bytes;
    // Must come before the reads below: the last slice ends at byte 42.
    if (r.size() < 42)
        return ::testing::AssertionFailure() << "reply of " << r.size() << " bytes";
    // High byte first: 00 2A gives 42.
    const std::size_t lengthWord = r[0] * 256u + r[1];
    const Bytes expectedHead{expected.kind, expected.opcode};
    if (lengthWord != r.size() || Slice(r, 2, 2) != expectedHead ||
        Slice(r, 10, 6) != expected.mac || r[16] != expected.status ||
        Slice(r, 38, 4) != expected.ip) {
        return ::testing::AssertionFailure()
               << "reply " << ToHex(r) << "\nexpected length word " << r.size() << ", kind/opcode "
               << ToHex(expectedHead) << ", MAC " << ToHex(expected.mac) << ", status "
               << int(expected.status) << ", address " << ToHex(expected.ip);
    }
    return ::testing::AssertionSuccess();
}
