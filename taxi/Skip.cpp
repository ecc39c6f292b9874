#include "host/ScriptCommand.h"
#include "taxi/Arithmetic.h"
#include "taxi/RadarMarker.h"
#include "taxi/TaxiManager.h"

namespace taxi {

namespace vehicle = host::vehicle;
using host::ScriptArg;

namespace {
constexpr float minimumSkipDistance = 20.0f;
// A skip started at 10000 ms moves the cab once the clock is past 11500, a second after the
// half-second fade-out ends, and fades in past 12500.
constexpr std::int32_t moveDelayMs = 1500;
constexpr std::int32_t fadeInDelayMs = 2500;
constexpr float fadeOutSeconds = 0.5f;
constexpr float fadeInSeconds = 2.0f;
constexpr std::int32_t fadeOut = 0;
constexpr std::int32_t fadeInDirection = 1;
}  // namespace

void TaxiManager::RideActions() {
    // Skip: its own conditions come before the stamp; a refused skip stamps nothing.
    if (Triggered(Action::Skip) && InputDue(gate::skip) && !state_.skipActive &&
        Distance(state_.tripTarget, CabPosition()) > minimumSkipDistance) {
        StartSkip();
    }
    // A skip accepted just above has already stamped the shared input time, so a hold pressed in
    // the same frame is refused.
    if (Triggered(Action::Hold) && InputDue(gate::hold)) {
        StampInput();
        HoldCab(state_.taxi);
    }
    // The ride keys never stamp: held, they write in every frame once the gate is open.
    if (Triggered(Action::RideKey1) && InputDue(gate::rideKey)) {
        host_.Write(state_.taxi, vehicle::rideSetting, std::int32_t{2});
    }
    // With both ride keys down this write comes last and leaves 1.
    if (Triggered(Action::RideKey2) && InputDue(gate::rideKey)) {
        host_.Write(state_.taxi, vehicle::rideSetting, std::int32_t{1});
    }
}

[[gnu::cold]] void TaxiManager::StartSkip() {
    const std::uint32_t now = host_.HostClock();
    state_.lastInputTime = now;
    state_.inputStamped = true;
    host::ScriptCommand(host_, host::opcode::setPlayerControl,
                        {ScriptArg::Int(0), ScriptArg::Int(0)});
    host_.HostSetFadeColour(0, 0, 0);
    host_.HostFade(fadeOutSeconds, fadeOut);
    state_.fadeInPending = true;
    state_.skipStartTime = now;
    state_.skipActive = true;
}

void TaxiManager::AdvanceSkip() {
    const std::uint32_t now = host_.HostClock();
    if (state_.skipActive && MoreThanElapsed(now, state_.skipStartTime, moveDelayMs) &&
        state_.tripDestinationIndex == radarMarkerIndex) {
        SkipToRadarMarker();
    }
    if (state_.skipActive && MoreThanElapsed(now, state_.skipStartTime, moveDelayMs)) {
        const Destination& e = catalogue_[state_.tripDestinationIndex];
        const host::HostAddress cab = state_.taxi;
        HoldCab(cab);
        host_.HostTeleportBegin(cab);
        host::ScriptCommand(host_, host::opcode::loadIsland,
                            {ScriptArg::Int(static_cast<std::int32_t>(e.island))});
        host_.HostSceneStepA(&e.x);
        host_.HostSceneStepB(&e.x, cab);
        host_.HostPlaceVehicle(cab, e.x, e.y, e.z);
        host_.HostSetHeading(cab, e.heading);
        host_.HostTeleportEnd();
        state_.skipActive = false;
    }
    if (state_.fadeInPending && MoreThanElapsed(now, state_.skipStartTime, fadeInDelayMs)) {
        FadeIn();
        // The drive counts as over: the arrival check that follows charges the trip.
        host_.Write(state_.taxi, vehicle::driveStatus, std::uint8_t{0});
        host_.Write(state_.taxi, vehicle::stampTime, now);
        host::ScriptCommand(host_, host::opcode::setPlayerControl,
                            {ScriptArg::Int(0), ScriptArg::Int(1)});
    }
}

[[gnu::cold]] void TaxiManager::FadeIn() {
    host_.HostSetFadeColour(0, 0, 0);
    host_.HostFade(fadeInSeconds, fadeInDirection);
    state_.fadeInPending = false;
}

}  // namespace taxi
