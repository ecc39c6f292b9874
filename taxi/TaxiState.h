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
    // No action has stamped since load or the last reset: until one does, the gate reads the
    // clock as unsigned, so a saved clock past 2^31 ms does not shut it.
    bool inputStamped = false;
    std::uint32_t skipStartTime = 0;
    bool fadeInPending = false;
    std::int8_t selectedIndex = 0;
    // The island of the trip's destination, as it was at the trip's start (a skip to the radar
    // marker loads it); and the island of the marker the menu offered last, for its label.
    std::int32_t tripIsland = 0;
    std::int32_t markerIsland = 0;
    // 1080 until the host first starts a game, 900 from then on.
    float referenceHeight = 1080.0f;
    // The destination menu is open exactly while this label is visible.
    TimedText destinationLabel = TimedTextWithLayout(TextLayout::LeftMargin);
    TimedText fareNotice = TimedTextWithLayout(TextLayout::Centre);

    // The held cab's pool slot and that slot's flag byte at the hail: the pool gives a slot
    // to a new vehicle with the next generation, so a changed byte means another vehicle.
    std::uint32_t taxiSlot = 0;
    std::uint8_t taxiSlotFlags = 0;
    // The wanted cap in force before the first ride-mode signal 0 of a hold, to be put back;
    // wantedCapLowered while a 0 sent has not been answered yet.
    bool wantedCapLowered = false;
    std::int32_t wantedCapBefore = 6;
    // The controller as the service saw it, each input a bit (PadInputBit). padDown: down in
    // the last capture that read the device, the service's own copy for telling a press.
    // Since the last process event: padPressed, what went down in any capture (a press that
    // lasted one of two captures is kept); padHeld, what the latest capture found down (none
    // when it could not read the device, or when there was none).
    std::uint32_t padDown = 0;
    std::uint32_t padPressed = 0;
    std::uint32_t padHeld = 0;
    // The hat counts once a capture has found it centred: a state never written (no device)
    // reads as up.
    bool hatSeenCentred = false;
};

}  // namespace taxi
