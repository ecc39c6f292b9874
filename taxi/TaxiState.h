#pragma once
// Every field of the service, with its value at load. One record of static storage
// duration in the plug-in; the tests make their own.

#include <cstdint>

#include "host/HostTypes.h"
#include "taxi/Texts.h"

namespace taxi {

struct TaxiState {
    host::HostAddress playerPed = host::none;
    host::HostAddress taxi = host::none;
    bool tripActive = false;
    bool skipActive = false;
    bool taxiOnMission = false;
    std::int32_t accumulatedFare = 0;
    std::uint32_t hailTime = 0;
    std::int8_t tripDestinationIndex = 0;
    host::Vec3 tripStart{};
    host::Vec3 tripTarget{};
    std::uint32_t lastInputTime = 0;
    std::uint32_t skipStartTime = 0;
    bool fadeInPending = false;
    std::int8_t selectedIndex = 0;
    // 1080 until the host first starts a game, 900 from then on.
    float referenceHeight = 1080.0f;
    // The destination menu is open exactly while this label is visible.
    TimedText destinationLabel = TimedTextWithLayout(TextLayout::LeftMargin);
    TimedText fareNotice = TimedTextWithLayout(TextLayout::Centre);
};

}  // namespace taxi
