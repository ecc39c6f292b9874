#include "taxi/TaxiManager.h"

#include <cstring>

#include "host/ScriptCommand.h"
#include "taxi/Arithmetic.h"

namespace taxi {

using host::Handler;
using host::HostEvent;
namespace ped = host::ped;

TaxiManager::TaxiManager(host::Host& host, TaxiState& state, host::EventSeam& events,
                         const KeyMap& keys, const PadMap& buttons, std::int32_t farePerTenUnits)
    : host_(host),
      state_(state),
      keyTable_(TableOf(keys)),
      buttonTable_(TableOf(buttons)),
      farePerTenUnits_(farePerTenUnits < 0 ? 0 : farePerTenUnits) {
    events.Subscribe(HostEvent::PedCache, Handler::Closure([this] { RefreshPlayerPed(); }));
    events.Subscribe(HostEvent::Reset, Handler::Closure([this] { ResetState(); }));
    events.Subscribe(HostEvent::Draw, Handler::Closure([this] { DrawTexts(); }));
    events.Subscribe(HostEvent::Process, Handler::Closure([this] { ProcessFrame(); }));
    // Last: it is optional, and attaches only beside the four.
    events.Subscribe(HostEvent::PadCapture, Handler::Closure([this] { CapturePad(); }));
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
    state_.inputStamped = false;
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
    // A new game or a loaded one starts with the host's own cap.
    state_.wantedCapLowered = false;
}

void TaxiManager::ProcessFrame() {
    // A loaded game rebuilds the player's record, possibly elsewhere, and the ped-cache event
    // runs only when a game starts.
    RefreshPlayerPed();
    if (host_.HostPaused() != 0) {
        state_.padCaptureFresh = false;
        state_.padAnyButton = false;
        return;
    }

    // Without a player ped there is nothing to ride; the texts still run out.
    if (state_.playerPed != host::none) {
        // Checked before any branch uses the cab; nothing the frame calls frees a slot.
        if (state_.taxi != host::none && !CabStillThere()) ForgetCab();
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
    // The host may skip its pad update in a frame: a copy it did not refresh reads as zero.
    state_.padCaptureFresh = false;
    state_.padAnyButton = false;
}

void TaxiManager::CapturePad() {
    const host::HostAddress pad = host_.HostPad(0);
    if (pad == host::none) return;
    host_.ReadBytes(pad + host::pad::controllerState, state_.padCapture.data(),
                    state_.padCapture.size());
    state_.padCaptureFresh = true;
    // The sixteen buttons' words, 32 bytes, looked at as four 64-bit words.
    static_assert(taxi::firstButton + 32 == taxi::lastButton + 2, "sixteen buttons' words");
    std::uint64_t any = 0;
    for (std::size_t at = taxi::firstButton; at < taxi::firstButton + 32u; at += 8) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, state_.padCapture.data() + at, sizeof chunk);
        any |= chunk;
    }
    state_.padAnyButton = any != 0;
}

std::uint16_t TaxiManager::CapturedWord(std::uint32_t thisFrame) const {
    // Unsigned: an offset below the controller's state wraps to far above it.
    const std::uint32_t at = thisFrame - host::pad::controllerState;
    if (!state_.padCaptureFresh || at > host::pad::stateSize - sizeof(std::uint16_t)) return 0;
    std::uint16_t word = 0;
    std::memcpy(&word, state_.padCapture.data() + at, sizeof word);
    return word;
}

bool TaxiManager::CabStillThere() {
    const host::HostAddress poolRecord = host_.HostVehiclePool();
    if (poolRecord == host::none) return false;
    const std::int32_t slotCount = host_.Read(poolRecord, host::pool::slotCount);
    if (slotCount < 0 || state_.taxiSlot >= static_cast<std::uint32_t>(slotCount)) return false;
    if (host_.Read(poolRecord, host::pool::slots) + state_.taxiSlot * host::pool::slotStride !=
        state_.taxi) {
        return false;
    }
    const host::HostAddress flags = host_.Read(poolRecord, host::pool::flags);
    return host_.Read(flags + state_.taxiSlot, host::Field<std::uint8_t>{0}) ==
           state_.taxiSlotFlags;
}

void TaxiManager::ForgetCab() {
    // The slot may hold another vehicle by now, a mission's or the player's own: nothing of
    // ours may reach it, and the trip under way ends unpaid.
    if (state_.fadeInPending || state_.skipActive) {
        FadeIn();
        state_.skipActive = false;
        host::ScriptCommand(host_, host::opcode::setPlayerControl,
                            {host::ScriptArg::Int(0), host::ScriptArg::Int(1)});
    }
    ReleaseWantedCap();
    state_.destinationLabel.visible = false;
    state_.tripActive = false;
    state_.accumulatedFare = 0;
    state_.taxiOnMission = false;
    state_.taxi = host::none;
}

void TaxiManager::LowerWantedCap() {
    if (!state_.wantedCapLowered) {
        state_.wantedCapBefore = host_.HostMaxWantedLevel();
        state_.wantedCapLowered = true;
    }
    host_.HostRideModeSignal(0);
}

void TaxiManager::RestoreWantedCap() {
    constexpr std::int32_t hostMaximum = 6;
    const std::int32_t before = state_.wantedCapBefore;
    const bool known = state_.wantedCapLowered && before >= 0 && before <= hostMaximum;
    state_.wantedCapLowered = false;
    host_.HostRideModeSignal(known ? before : hostMaximum);
}

void TaxiManager::ReleaseWantedCap() {
    if (state_.wantedCapLowered) RestoreWantedCap();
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

bool TaxiManager::PadPressed(std::uint32_t thisFrame, std::uint32_t previousFrame) {
    return CapturedWord(thisFrame) != 0 &&
           host_.Read(host_.HostPad(0), host::Field<std::uint16_t>{previousFrame}) == 0;
}

bool TaxiManager::PadHeld(std::uint32_t thisFrame) {
    return CapturedWord(thisFrame) != 0;
}

bool TaxiManager::InputDue(std::int32_t thresholdMs) {
    const std::uint32_t now = host_.HostClock();
    // Before the first stamp the stamp is no time at all: a clock past 2^31 ms is long due,
    // not 596 hours early.
    if (!state_.inputStamped) return now > static_cast<std::uint32_t>(thresholdMs);
    return MoreThanElapsed(now, state_.lastInputTime, thresholdMs);
}

}  // namespace taxi
