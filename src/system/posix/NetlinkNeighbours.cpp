/*
 * Builds the request for a dump of the IPv4 neighbours and turns the kernel's answer into
 * NeighbourEntry values, working on byte buffers alone. Feed cuts a datagram into messages,
 * Message sorts them by type, and Neighbour reads the attributes of one entry and appends it to
 * m_entries. The caller feeds datagrams in the order they came until the result is no longer More;
 * that result stays in m_end and is what later calls return. Request and parser need the same
 * sequence number, or the answer is skipped.
 */
#include "system/posix/NetlinkNeighbours.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

// Every header and attribute is copied out with memcpy before it is read: a
// datagram's bytes come with no alignment promise, and a length is checked
// against what is left before anything behind it is touched.

namespace {

// Rounds up to the 4-byte step of netlink messages, which attributes share: 28 stays 28, and 29
// becomes (29 + 3) & ~3 = 32.
constexpr std::size_t Aligned(std::size_t length) {
    return (length + NLMSG_ALIGNTO - 1) & ~static_cast<std::size_t>(NLMSG_ALIGNTO - 1);
}

constexpr std::size_t kHeader = sizeof(nlmsghdr);
constexpr std::size_t kAttributeHeader = sizeof(rtattr);

// The kernel's state is a bit mask, so the order of the tests decides when several bits are set.
// Incomplete, failed and empty states end as Other.
NeighbourState StateOf(std::uint16_t nud) {
    if (nud & NUD_PERMANENT)
        return NeighbourState::Permanent;
    if (nud & NUD_NOARP)
        return NeighbourState::Noarp;
    if (nud & NUD_REACHABLE)
        return NeighbourState::Reachable;
    if (nud & NUD_STALE)
        return NeighbourState::Stale;
    if (nud & NUD_DELAY)
        return NeighbourState::Delay;
    if (nud & NUD_PROBE)
        return NeighbourState::Probe;
    return NeighbourState::Other;
}

}  // namespace

std::vector<unsigned char> NeighbourDumpRequest(std::uint32_t sequence) {
    nlmsghdr header{};
    // The length counts the header too: 16 bytes of nlmsghdr and 12 of ndmsg make 28, with the
    // body at offset 16.
    header.nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(sizeof(ndmsg)));
    header.nlmsg_type = RTM_GETNEIGH;
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    header.nlmsg_seq = sequence;
    ndmsg body{};
    body.ndm_family = AF_INET;
    std::vector<unsigned char> bytes(header.nlmsg_len, 0);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + NLMSG_HDRLEN, &body, sizeof body);
    return bytes;
}

NeighbourDumpParser::Result NeighbourDumpParser::Malformed(std::string problem) {
    m_problem = std::move(problem);
    m_end = Result::Malformed;
    return m_end;
}

NeighbourDumpParser::Result NeighbourDumpParser::Feed(const unsigned char* data, std::size_t size) {
    if (m_end != Result::More)
        return m_end;
    // Without this the loop would not run and the result would be More, as if a part of the dump
    // had been read.
    if (size == 0)
        return Malformed("an empty datagram");
    std::size_t at = 0;
    while (at < size) {
        const std::size_t left = size - at;
        if (left < kHeader)
            return Malformed("a message header cut short at byte " + std::to_string(at));
        nlmsghdr header;
        std::memcpy(&header, data + at, kHeader);
        // The lower bound also keeps the loop moving, as a length of 0 would never advance, and
        // keeps the payload size below from wrapping.
        if (header.nlmsg_len < kHeader || header.nlmsg_len > left)
            return Malformed("a message of length " + std::to_string(header.nlmsg_len) +
                             " at byte " + std::to_string(at) + " of " + std::to_string(size));
        if (header.nlmsg_seq == m_sequence) {
            const Result result =
                Message(header.nlmsg_type, data + at + kHeader, header.nlmsg_len - kHeader);
            // Any end stops the datagram here; messages behind it are not looked at.
            if (result != Result::More)
                return result;
        }
        // The last message of a datagram may go without its padding.
        at += std::min<std::size_t>(Aligned(header.nlmsg_len), left);
    }
    return Result::More;
}

NeighbourDumpParser::Result NeighbourDumpParser::Message(std::uint16_t type,
                                                         const unsigned char* payload,
                                                         std::size_t size) {
    switch (type) {
        case NLMSG_DONE:
            m_end = Result::Done;
            return m_end;
        case NLMSG_ERROR: {
            int error = 0;
            if (size < sizeof error)
                return Malformed("an error message cut short");
            std::memcpy(&error, payload, sizeof error);
            if (error == 0)
                return Result::More;  // an acknowledgement: the dump goes on
            // The kernel sends an error number negated, from -1 to -4095.
            if (error > 0 || error < -4095)
                return Malformed("an error number out of range, " + std::to_string(error));
            // The sign is turned back, so -1 is kept as 1 (EPERM).
            m_error = -error;
            m_end = Result::Failed;
            return m_end;
        }
        case NLMSG_OVERRUN:
            return Malformed("the kernel lost part of the dump");
        case RTM_NEWNEIGH:
            // An entry that is left out also gives More, so one unusable neighbour does not end
            // the dump.
            return Neighbour(payload, size);
        default:
            return Result::More;  // NLMSG_NOOP and anything new: nothing for us
    }
}

NeighbourDumpParser::Result NeighbourDumpParser::Neighbour(const unsigned char* payload,
                                                           std::size_t size) {
    if (size < sizeof(ndmsg))
        return Malformed("a neighbour message cut short");
    ndmsg body;
    std::memcpy(&body, payload, sizeof body);
    const unsigned char* address = nullptr;
    const unsigned char* linkAddress = nullptr;
    std::size_t linkAddressLength = 0;
    std::size_t at = Aligned(sizeof body);
    while (at < size) {
        const std::size_t left = size - at;
        if (left < kAttributeHeader)
            return Malformed("an attribute header cut short");
        rtattr attribute;
        std::memcpy(&attribute, payload + at, kAttributeHeader);
        // rta_len includes its own 4-byte header; a smaller value would wrap the value length
        // computed below.
        if (attribute.rta_len < kAttributeHeader || attribute.rta_len > left)
            return Malformed("an attribute of length " + std::to_string(attribute.rta_len) +
                             " in a neighbour message of " + std::to_string(size));
        const unsigned char* value = payload + at + kAttributeHeader;
        const std::size_t length = attribute.rta_len - kAttributeHeader;
        // Both pointers lead into the caller's buffer and hold only during this call. If an
        // attribute is repeated, the last one counts.
        if (attribute.rta_type == NDA_DST && length == 4) {
            address = value;
        } else if (attribute.rta_type == NDA_LLADDR) {
            linkAddress = value;
            linkAddressLength = length;
        }
        // A six-byte link-layer address has rta_len 10 and takes 12 bytes with padding; the
        // minimum covers a last attribute without it.
        at += std::min<std::size_t>(Aligned(attribute.rta_len), left);
    }
    if (body.ndm_family != AF_INET || !address || !linkAddress || linkAddressLength != 6)
        return Result::More;
    NeighbourEntry entry;
    in_addr in{};
    std::memcpy(&in, address, 4);
    char text[INET_ADDRSTRLEN] = "";
    if (!inet_ntop(AF_INET, &in, text, sizeof text))
        return Result::More;
    entry.address = text;
    // NeighbourMacText is given no length, so the check for six bytes has to come before it.
    entry.mac = NeighbourMacText(linkAddress);
    // 0 stands for no known interface; ReadNeighbourTable looks up no name for it.
    entry.interfaceIndex = body.ndm_ifindex > 0 ? static_cast<unsigned>(body.ndm_ifindex) : 0;
    entry.state = StateOf(body.ndm_state);
    m_entries.push_back(std::move(entry));
    return Result::More;
}
