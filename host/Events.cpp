/*
 * Gives each host event a fixed lower-case name for text output; a value outside the listed events
 * comes back as "unknown".
 */
#include "host/Events.h"

namespace host {

const char* ToString(HostEvent event) {
    switch (event) {
        case HostEvent::PedCache:
            return "ped-cache";
        case HostEvent::Reset:
            return "reset";
        case HostEvent::Draw:
            return "draw";
        case HostEvent::Process:
            return "process";
        case HostEvent::PadCapture:
            return "pad-capture";
    }
    return "unknown";
}

}  // namespace host
