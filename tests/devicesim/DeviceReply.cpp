#include "DeviceReply.h"

#include <cstdio>

namespace {

std::string Hex(const Bytes& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X ", byte);
        text += pair;
    }
    return text;
}

Bytes Slice(const Bytes& bytes, std::size_t offset, std::size_t count) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

}  // namespace

::testing::AssertionResult IsReply(const std::optional<Bytes>& reply,
                                   const ExpectedReply& expected) {
    if (!reply)
        return ::testing::AssertionFailure() << "no reply";
    const Bytes& r = *reply;
    if (r.size() < 42)
        return ::testing::AssertionFailure() << "reply of " << r.size() << " bytes";
    const std::size_t lengthWord = r[0] * 256u + r[1];
    const Bytes expectedHead{expected.kind, expected.opcode};
    if (lengthWord != r.size() || Slice(r, 2, 2) != expectedHead ||
        Slice(r, 10, 6) != expected.mac || r[16] != expected.status ||
        Slice(r, 38, 4) != expected.ip) {
        return ::testing::AssertionFailure()
               << "reply " << Hex(r) << "\nexpected length word " << r.size() << ", kind/opcode "
               << Hex(expectedHead) << ", MAC " << Hex(expected.mac) << ", status "
               << int(expected.status) << ", address " << Hex(expected.ip);
    }
    return ::testing::AssertionSuccess();
}
