#pragma once
// The host's enums by name, for the simulated host's log and the tests' messages. The plug-in
// never names them, so they live here rather than in host/.

#include "host/Binding.h"
#include "host/Events.h"
#include "host/TextStyle.h"

namespace sim {

const char* ToString(host::HostEvent event);
const char* ToString(host::Binding binding);
const char* ToString(host::TextStyleStep step);

}  // namespace sim
