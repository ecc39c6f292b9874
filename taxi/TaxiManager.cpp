#include "taxi/TaxiManager.h"

#include "taxi/Arithmetic.h"

namespace taxi {

using host::Handler;
using host::HostEvent;
namespace ped = host::ped;

TaxiManager::TaxiManager(host::Host& host, TaxiState& state, host::EventSeam& events,
                         const KeyMap& keys)
    : host_(host), state_(state), keyTable_(TableOf(keys)) {
    events.Subscribe(HostEvent::PedCache, Handler::Closure([this] { RefreshPlayerPed(); }));
    events.Subscribe(HostEvent::Reset, Handler::Closure([this] { ResetState(); }));
    events.Subscribe(HostEvent::Draw, Handler::Closure([this] { DrawTexts(); }));
    events.Subscribe(HostEvent::Process, Handler::Closure([this] { ProcessFrame(); }));
}

void TaxiManager::RefreshPlayerPed() {
    state_.playerPed = host_.HostPlayerPed();
}

void TaxiManager::ResetState() {
    // The host starts a new game: forget the ride without touching any host record. The
    // cursor and the player's ped survive.
    state_.referenceHeight = 900.0f;
    state_.taxi = host::none;
    state_.lastInputTime = 0;
    state_.skipStartTime = 0;
    state_.fadeInPending = false;
    state_.destinationLabel.visible = false;
    state_.destinationLabel.colour = defaultTextColour;
    state_.fareNotice.visible = false;
    state_.fareNotice.colour = defaultTextColour;
    state_.accumulatedFare = 0;
    state_.tripDestinationIndex = 0;
    state_.hailTime = 0;
    state_.tripTarget = {};
    state_.tripStart = {};
    state_.tripActive = false;
    state_.skipActive = false;
    state_.taxiOnMission = false;
}

void TaxiManager::ProcessFrame() {
    if (host_.HostPaused() != 0) return;

    // Without a player ped there is nothing to ride; the texts still run out.
    if (state_.playerPed != host::none) {
        switch (host_.Read(state_.playerPed, ped::pedState)) {
            case pedstate::onFoot:
                OnFootCheck();
                HailTaxi();
                break;
            case pedstate::riding:
                ProcessRiding();
                break;
            case pedstate::leavingA:
            case pedstate::leavingB:
                RideEndStep();
                break;
            case pedstate::signal:
                SignalStep();
                break;
            default:
                break;
        }
    }
    ExpireTexts();
}

void TaxiManager::ExpireTexts() {
    const std::uint32_t now = host_.HostClock();
    for (TimedText* text : {&state_.destinationLabel, &state_.fareNotice}) {
        if (text->visible &&
            MoreThanElapsed(now, text->startTime, static_cast<std::int32_t>(text->durationMs))) {
            text->visible = false;
        }
    }
}

TaxiManager::KeyTable TaxiManager::TableOf(const KeyMap& keys) {
    KeyTable table{};
    for (Action action : allActions) {
        std::uint32_t& codes = table[static_cast<std::size_t>(action)];
        unsigned shift = 0;
        // A map's codes are 0x01..0xFE; a 0 would end the action's keys early.
        for (std::uint8_t code : keys[action]) {
            if (code == 0) continue;
            codes |= std::uint32_t{code} << shift;
            shift += 8;
        }
    }
    return table;
}

bool TaxiManager::PadPressed(std::uint32_t thisFrame, std::uint32_t previousFrame) {
    const host::HostAddress pad = host_.HostPad(0);
    return host_.Read(pad, host::Field<std::uint16_t>{thisFrame}) != 0 &&
           host_.Read(pad, host::Field<std::uint16_t>{previousFrame}) == 0;
}

bool TaxiManager::PadHeld(std::uint32_t thisFrame) {
    return host_.Read(host_.HostPad(0), host::Field<std::uint16_t>{thisFrame}) != 0;
}

bool TaxiManager::InputDue(std::int32_t thresholdMs) {
    return MoreThanElapsed(host_.HostClock(), state_.lastInputTime, thresholdMs);
}

}  // namespace taxi
