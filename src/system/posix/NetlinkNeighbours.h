#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/NeighbourTable.h"

// The request that asks the kernel's routing socket for every IPv4
// neighbour, with this sequence number.
std::vector<unsigned char> NeighbourDumpRequest(std::uint32_t sequence);

// Reads the kernel's answer to NeighbourDumpRequest, one datagram at a time,
// from bytes alone: it never touches a socket. Whatever the bytes, it reads
// nothing outside them; a message that does not fit its datagram, or an
// attribute that does not fit its message, ends the reading as Malformed.
// Messages with another sequence number are left out (an answer to an
// earlier request); so are neighbours of other families and entries without
// a six-byte link-layer address.
class NeighbourDumpParser {
public:
    enum class Result {
        More,       // the dump goes on: feed the next datagram
        Done,       // the kernel ended the dump
        Failed,     // the kernel refused the request (Error() says why)
        Malformed,  // the bytes are no dump answer (Problem() says where)
    };

    explicit NeighbourDumpParser(std::uint32_t sequence) : m_sequence(sequence) {}

    Result Feed(const unsigned char* data, std::size_t size);

    // The entries so far, in the kernel's order; interfaceName is left empty.
    const std::vector<NeighbourEntry>& Entries() const { return m_entries; }
    int Error() const { return m_error; }  // errno, for Failed
    const std::string& Problem() const { return m_problem; }

private:
    Result Message(std::uint16_t type, const unsigned char* payload, std::size_t size);
    Result Neighbour(const unsigned char* payload, std::size_t size);
    Result Malformed(std::string problem);

    std::uint32_t m_sequence;
    std::vector<NeighbourEntry> m_entries;
    int m_error = 0;
    std::string m_problem;
    // Done, Failed or Malformed once one came: nothing more is read.
    Result m_end = Result::More;
};
