// The neighbour dump parser on any bytes, fed as one or two datagrams.
//
// Invariants:
// - Feed never reads outside the bytes it is given (the sanitizers check).
// - Once it returns Done, Failed or Malformed, it returns the same for every
//   later datagram and takes no more entries.
// - Failed comes with a positive error number, Malformed with a problem text.
// - Every entry has a dotted IPv4 address and a MAC text of six pairs.
//
// The first input byte says where the rest is cut into two datagrams.

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "system/posix/NetlinkNeighbours.h"

namespace {

using Result = NeighbourDumpParser::Result;

void CheckEntries(const NeighbourDumpParser& parser) {
    for (const NeighbourEntry& entry : parser.Entries()) {
        FUZZ_CHECK(entry.mac.size() == 17);
        FUZZ_CHECK(entry.address.size() >= 7 && entry.address.size() <= 15);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t rest = size - 1;
    const std::size_t cut = rest == 0 ? 0 : data[0] * rest / 255;
    // The sequence number of the seeds.
    NeighbourDumpParser parser(1);
    const Result first = parser.Feed(data + 1, cut);
    CheckEntries(parser);
    const std::size_t entries = parser.Entries().size();
    const Result second = parser.Feed(data + 1 + cut, rest - cut);
    CheckEntries(parser);
    if (first != Result::More) {
        FUZZ_CHECK(second == first);
        FUZZ_CHECK(parser.Entries().size() == entries);
    }
    const Result last = second;
    if (last == Result::Failed)
        FUZZ_CHECK(parser.Error() > 0);
    if (last == Result::Malformed)
        FUZZ_CHECK(!parser.Problem().empty());
    return 0;
}
