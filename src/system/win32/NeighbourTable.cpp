#include "system/NeighbourTable.h"

#include <cstddef>
#include <vector>

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"
// The IP helper's tables; after windows.h and winsock.h, which it builds on.
#include <iphlpapi.h>

// Windows twin of ../posix/NeighbourTable.cpp: the system's ARP cache through the
// IP helper (iphlpapi, a system DLL), which any user may read. Interfaces are
// named by their address, as the interface listing names them there.

namespace {

// A table that the system returns through a buffer it sizes itself; the
// table may grow between the asking and the reading, so it is asked again.
template <typename Table, typename Call>
DWORD Fetch(std::vector<unsigned char>& buffer, Call call) {
    ULONG size = 0;
    DWORD status = call(nullptr, &size);
    for (int tries = 0; status == ERROR_INSUFFICIENT_BUFFER && tries < 4; ++tries) {
        buffer.assign(size, 0);
        status = call(reinterpret_cast<Table*>(buffer.data()), &size);
    }
    return status;
}

// Row i lies inside the buffer: a count is never read past what was filled.
template <typename Table>
bool RowFits(const std::vector<unsigned char>& buffer, DWORD i) {
    return offsetof(Table, table) + (static_cast<std::size_t>(i) + 1) * sizeof(Table::table[0]) <=
           buffer.size();
}

std::string Dotted(DWORD address) {
    in_addr in{};
    in.s_addr = address;
    const char* text = inet_ntoa(in);
    return text ? text : "";
}

// The first IPv4 address of the interface with an index, or empty.
std::string AddressOfInterface(const std::vector<unsigned char>& addresses, DWORD index) {
    if (addresses.empty())
        return {};
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(addresses.data());
    for (DWORD i = 0; i < table->dwNumEntries && RowFits<MIB_IPADDRTABLE>(addresses, i); ++i) {
        if (table->table[i].dwIndex == index)
            return Dotted(table->table[i].dwAddr);
    }
    return {};
}

}  // namespace

NeighbourTable ReadNeighbourTable() {
    NeighbourTable table;
    std::vector<unsigned char> rows;
    const DWORD status = Fetch<MIB_IPNETTABLE>(
        rows, [](MIB_IPNETTABLE* t, ULONG* size) { return GetIpNetTable(t, size, FALSE); });
    if (status == ERROR_NO_DATA) {
        table.read = true;  // an empty table
        return table;
    }
    if (status != NO_ERROR || rows.empty()) {
        table.error = static_cast<int>(status);
        table.errorText = "the IP helper returned error " + std::to_string(status);
        return table;
    }
    std::vector<unsigned char> addresses;
    if (Fetch<MIB_IPADDRTABLE>(addresses, [](MIB_IPADDRTABLE* t, ULONG* size) {
            return GetIpAddrTable(t, size, FALSE);
        }) != NO_ERROR)
        addresses.clear();

    table.read = true;
    const auto* net = reinterpret_cast<const MIB_IPNETTABLE*>(rows.data());
    for (DWORD i = 0; i < net->dwNumEntries && RowFits<MIB_IPNETTABLE>(rows, i); ++i) {
        const MIB_IPNETROW& row = net->table[i];
        if (row.dwPhysAddrLen != 6 || row.dwType == MIB_IPNET_TYPE_INVALID)
            continue;
        NeighbourEntry entry;
        entry.address = Dotted(row.dwAddr);
        entry.mac = NeighbourMacText(row.bPhysAddr);
        entry.interfaceIndex = row.dwIndex;
        entry.interfaceName = AddressOfInterface(addresses, row.dwIndex);
        entry.state = row.dwType == MIB_IPNET_TYPE_STATIC    ? NeighbourState::Static
                      : row.dwType == MIB_IPNET_TYPE_DYNAMIC ? NeighbourState::Dynamic
                                                             : NeighbourState::Other;
        table.entries.push_back(std::move(entry));
    }
    return table;
}
