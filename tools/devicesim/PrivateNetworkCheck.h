#pragma once

namespace devicesim {

// True when nothing that the process sends can leave the machine: its network
// namespace holds no interface but lo, or only lo and veth links (the other
// ends of which live in namespaces of this machine) and has no default route.
bool InPrivateNetworkNamespace();

}  // namespace devicesim
