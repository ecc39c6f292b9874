#include "taxi/TaxiManager.h"

#include <array>
#include <cstring>

#include "host/ScriptCommand.h"
#include "taxi/Arithmetic.h"

namespace taxi {

using host::Handler;
using host::HostEvent;
namespace ped = host::ped;

// Run once, at start-up: cold, so that it is compiled for size, as the other start-up code is
// (cmake/ProductCode.cmake), while the handlers in this file keep their speed.
[[gnu::cold]] TaxiManager::TaxiManager(host::Host& host, TaxiState& state, host::EventSeam& events,
                                       const DestinationCatalogue& catalogue, const KeyMap& keys,
                                       const PadMap& buttons, std::int32_t farePerTenUnits,
                                       bool radarMarker)
    : host_(host),
      state_(state),
      catalogue_(catalogue),
      keyTable_(KeyTableOf(keys)),
      padTable_(PadTableOf(buttons)),
      farePerTenUnits_(farePerTenUnits < 0 ? 0 : farePerTenUnits),
      radarMarker_(radarMarker) {
    // Each a closure of the host's result, which only the pad capture uses: one call from the
    // event to the handler.
    events.Subscribe(HostEvent::PedCache,
                     Handler::OfResult([this](std::int32_t) { RefreshPlayerPed(); }));
    events.Subscribe(HostEvent::Reset, Handler::OfResult([this](std::int32_t) { ResetState(); }));
    events.Subscribe(HostEvent::Draw, Handler::OfResult([this](std::int32_t) { DrawTexts(); }));
    events.Subscribe(HostEvent::Process,
                     Handler::OfResult([this](std::int32_t) { ProcessFrame(); }));
    // Last: it is optional, and attaches only beside the four.
    events.Subscribe(HostEvent::PadCapture,
                     Handler::OfResult([this](std::int32_t result) { CapturePad(result); }));
}

void TaxiManager::RefreshPlayerPed() {
    state_.playerPed = host_.HostPlayerPed();
}

[[gnu::cold]] void TaxiManager::ResetState() {
    // The host starts a new game: forget the ride without touching any host record. The
    // cursor and the player's ped survive. The host never resets its maximum wanted level
    // (only a load and the script command set it), so a cap of ours still lowered goes back
    // first; at a load, the saved cap is restored after this.
    ReleaseWantedCap();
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
    state_.tripIsland = 0;
    state_.hailTime = 0;
    state_.tripTarget = {};
    state_.tripStart = {};
    state_.tripActive = false;
    state_.skipActive = false;
    state_.taxiOnMission = false;
}

void TaxiManager::ProcessFrame() {
    // A loaded game rebuilds the player's record, possibly elsewhere, and the ped-cache event
    // runs only when a game starts.
    RefreshPlayerPed();
    if (host_.HostPaused() != 0) {
        state_.padPressed = 0;
        state_.padHeld = 0;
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
    // Used up; and the host may skip its pad update in a frame: then nothing is down.
    state_.padPressed = 0;
    state_.padHeld = 0;
}

void TaxiManager::CapturePad(std::int32_t captureResult) {
    // The device could not be read (lost, or the game in the background): the state the host
    // keeps is an old one, held buttons included, so this capture has no input at all.
    if (captureResult < 0) {
        state_.padHeld = 0;
        return;
    }
    // The hat and the first sixteen buttons, in one read that fills every byte.
    namespace device = host::device;
    constexpr std::uint32_t from = device::hat.offset;
    constexpr std::uint32_t buttonsAt = device::buttons - from;
    std::array<std::uint8_t, buttonsAt + buttonCount> bytes;
    host_.ReadBytes(host_.HostControls() + host::controls::deviceState + from, bytes.data(),
                    bytes.size());
    // In most captures no button is down, and there is nothing to gather.
    static_assert(buttonCount == 16, "the buttons' bytes are two 64-bit words");
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, bytes.data() + buttonsAt, sizeof low);
    std::memcpy(&high, bytes.data() + buttonsAt + sizeof low, sizeof high);
    constexpr std::uint64_t topBits = 0x8080808080808080u;
    std::uint32_t down = ((low | high) & topBits) == 0 ? 0 : ButtonBits(bytes.data() + buttonsAt);
    const std::uint32_t hat = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                              (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24);
    if ((hat & device::hatCentred) == device::hatCentred) {
        state_.hatSeenCentred = true;
    } else if (state_.hatSeenCentred) {
        down |= HatBits(hat);
    }
    state_.padHeld = down;
    // As the capture before left it, as in most frames: nothing went down.
    if (down == state_.padDown) return;
    state_.padPressed |= down & ~state_.padDown;
    state_.padDown = down;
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

[[gnu::cold]] void TaxiManager::ForgetCab() {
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

[[gnu::cold]] void TaxiManager::RestoreWantedCap() {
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
    // Most frames show neither text, and have no need of the clock.
    if (!state_.destinationLabel.visible && !state_.fareNotice.visible) return;
    const std::uint32_t now = host_.HostClock();
    for (TimedText* text : {&state_.destinationLabel, &state_.fareNotice}) {
        if (text->visible &&
            MoreThanElapsed(now, text->startTime, static_cast<std::int32_t>(text->durationMs))) {
            text->visible = false;
        }
    }
}

bool TaxiManager::InputDue(std::int32_t thresholdMs) {
    const std::uint32_t now = host_.HostClock();
    // Before the first stamp the stamp is no time at all: a clock past 2^31 ms is long due,
    // not 596 hours early.
    if (!state_.inputStamped) return now > static_cast<std::uint32_t>(thresholdMs);
    return MoreThanElapsed(now, state_.lastInputTime, thresholdMs);
}

}  // namespace taxi
