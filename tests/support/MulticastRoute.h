#pragma once

#include "support/DeviceSim.h"

// Takes away the multicast route that scripts/netns-run adds, so that a send to
// the device group fails, and puts it back. Both run ip and give its result.
DeviceSim::Result RemoveMulticastRoute();
DeviceSim::Result RestoreMulticastRoute();
