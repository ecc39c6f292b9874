// The radar's marker as the menu's last entry: the cursor's walk through it, the confirm that
// reads it again, and the skip that lands short of it.

#include "host/ScriptCommand.h"
#include "taxi/Arithmetic.h"
#include "taxi/RadarMarker.h"
#include "taxi/TaxiManager.h"

namespace taxi {

using host::HostAddress;
using host::ScriptArg;

namespace {
constexpr float cabAboveGround = 1.0f;
}  // namespace

bool TaxiManager::RadarMarkerOffered() {
    if (!radarMarker_) return false;
    const std::optional<RadarMarker> marker = FindRadarMarker(host_, state_.taxi, state_.playerPed);
    if (!marker || !IsIslandOpen(host_, marker->island)) return false;
    state_.markerIsland = marker->island;
    return true;
}

std::int8_t TaxiManager::NextEntry(std::int8_t index) {
    if (index == radarMarkerIndex) return 0;
    // The ring wraps to entry 0 from its last entry only: the marker stands between.
    const std::int8_t next = NextDestinationIndex(catalogue_, host_, index);
    return next == 0 && RadarMarkerOffered() ? radarMarkerIndex : next;
}

std::int8_t TaxiManager::PreviousEntry(std::int8_t index) {
    if (index == radarMarkerIndex) return PreviousDestinationIndex(catalogue_, host_, 0);
    if (index == 0 && RadarMarkerOffered()) return radarMarkerIndex;
    return PreviousDestinationIndex(catalogue_, host_, index);
}

std::int8_t TaxiManager::MenuOpensOn() {
    if (state_.tripDestinationIndex != radarMarkerIndex || RadarMarkerOffered()) {
        return state_.tripDestinationIndex;
    }
    if (state_.selectedIndex == radarMarkerIndex) state_.selectedIndex = 0;
    return 0;
}

bool TaxiManager::RadarMarkerToConfirm(Destination& marker, FixedText& name) {
    const std::optional<RadarMarker> found =
        radarMarker_ ? FindRadarMarker(host_, state_.taxi, state_.playerPed) : std::nullopt;
    if (!found) {
        ShowHelpMessage(radarMarkerGoneMessage);
        return false;
    }
    // The label of the trip's start, and the name a refusal for money gives.
    state_.markerIsland = found->island;
    RadarMarkerName(found->island, name);
    marker = {name.CStr(),
              found->position.x,
              found->position.y,
              found->position.z,
              0.0f,
              static_cast<Island>(found->island)};
    return true;
}

void TaxiManager::SkipToRadarMarker() {
    const HostAddress cab = state_.taxi;
    // Where the marker was at the confirm: it may have moved or gone since.
    const host::Vec3 marker = state_.tripTarget;
    const host::Vec3 landing = LandingPoint(state_.tripStart, marker);
    // Handed to the host, which reads it during the calls.
    float scene[3] = {landing.x, landing.y, marker.z};
    HoldCab(cab);
    host_.HostTeleportBegin(cab);
    // The island's number, never 0: 0 unloads the collision of every island.
    if (state_.tripIsland >= 1 && state_.tripIsland <= 3) {
        host::ScriptCommand(host_, host::opcode::loadIsland, {ScriptArg::Int(state_.tripIsland)});
    }
    host_.HostSceneStepA(scene);
    host_.HostSceneStepB(scene, cab);
    const float ground = GroundNear(host_, landing.x, landing.y, marker.z);
    host_.HostPlaceVehicle(cab, landing.x, landing.y, ground + cabAboveGround);
    host_.HostSetHeading(cab, HeadingTowards(state_.tripStart, marker));
    host_.HostTeleportEnd();
    state_.skipActive = false;
}

}  // namespace taxi
