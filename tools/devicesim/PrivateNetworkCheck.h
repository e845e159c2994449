#pragma once

namespace devicesim {

// True when the process's network namespace holds no interface but lo, so
// that nothing it sends can leave the machine.
bool InPrivateNetworkNamespace();

}  // namespace devicesim
