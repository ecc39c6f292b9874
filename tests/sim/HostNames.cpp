#include "tests/sim/HostNames.h"

namespace sim {

const char* ToString(host::HostEvent event) {
    switch (event) {
        case host::HostEvent::PedCache:
            return "ped-cache";
        case host::HostEvent::Reset:
            return "reset";
        case host::HostEvent::Draw:
            return "draw";
        case host::HostEvent::Process:
            return "process";
        case host::HostEvent::PadCapture:
            return "pad-capture";
    }
    return "unknown";
}

const char* ToString(host::Binding binding) {
    const auto index = static_cast<std::size_t>(binding);
    return index < host::bindingCount ? host::bindingTable[index].name : "unknown";
}

const char* ToString(host::TextStyleStep step) {
    // The step's own binding, less its "HostTextStyle".
    constexpr std::size_t prefix = sizeof("HostTextStyle") - 1;
    return ToString(host::TextStyleBinding(step)) + prefix;
}

}  // namespace sim
