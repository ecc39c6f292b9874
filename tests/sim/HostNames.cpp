/*
 * Turns the host's enum values into fixed text for logs and test messages. Bindings are looked up
 * by number in one table, events go through a switch, and a text style step borrows its binding's
 * name and drops the shared start. Results point into string literals, so callers never free them.
 */
#include "tests/sim/HostNames.h"

#include <iterator>

namespace sim {

namespace {

// The bindings by name, in the enum's order; the product carries no names.
constexpr const char* bindingNames[] = {
    "HostClock",
    "HostVehiclePool",
    "HostAudio",
    "HostCamera",
    "HostEntityPosition",
    "HostPlayerAccount",
    "HostSetPedObjective",
    "HostPedPrepareOrder",
    "HostRideModeSignal",
    "HostPlaySound",
    "HostSetFadeColour",
    "HostFade",
    "HostVehicleSetMissionFlag",
    "HostVehicleRelease",
    "HostTeleportBegin",
    "HostSetHeading",
    "HostTeleportEnd",
    "HostVehicleHandle",
    "HostPlayerPed",
    "HostHelpText",
    "HostPrintText",
    "HostRunCommand",
    "HostSceneStepA",
    "HostSceneStepB",
    "HostPaused",
    "HostStauntonIslandOpen",
    "HostShoresideValeOpen",
    "HostScreenWidth",
    "HostScreenHeight",
    "HostScriptSpace",
    "HostMaxWantedLevel",
    "HostControls",
    "HostPadUpdate",
    "HostCapturePad",
    "HostRadarMarkers",
    "HostPedPool",
    "HostObjectPool",
    "HostPoolPed",
    "HostPoolVehicle",
    "HostPoolObject",
    "HostIslandAt",
    "HostGroundAt3D",
    "HostGroundAt",
    "HostTextStyleLeftMarginA",
    "HostTextStyleLeftMarginB",
    "HostTextStyleLeftMarginC",
    "HostTextStyleCentreA",
    "HostTextStyleCentreB",
    "HostTextStyleCentreWidth",
    "HostTextStyleBegin",
    "HostTextStyleScale",
    "HostTextStyleCommonA",
    "HostTextStyleCommonFlag",
    "HostTextStyleBackColour",
    "HostTextStyleStyleValue",
    "HostTextStyleColour",
};
// Only the counts are compared: two names swapped in the table still compile and mislabel both
// bindings, so a binding added to the enum needs its name at the same place here.
static_assert(std::size(bindingNames) == host::bindingCount, "a name for every binding");

}  // namespace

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
    // Reached by a value that is none of the enumerators above, such as a number cast to the type.
    return "unknown";
}

const char* ToString(host::Binding binding) {
    const auto index = static_cast<std::size_t>(binding);
    return index < host::bindingCount ? bindingNames[index] : "unknown";
}

const char* ToString(host::TextStyleStep step) {
    // The step's own binding, less its "HostTextStyle".
    constexpr std::size_t prefix = sizeof("HostTextStyle") - 1;
    // "HostTextStyleScale" less 13 characters gives "Scale". The step's binding must have a name
    // with that start, since the pointer moves on by 13 whatever the name is.
    return ToString(host::TextStyleBinding(step)) + prefix;
}

}  // namespace sim
