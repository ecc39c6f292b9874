#pragma once
// The service object. It holds no state of its own: it works on one TaxiState through the
// host contract, and its four handlers are what the host's events run.

#include <cstdint>

#include "host/Events.h"
#include "host/Host.h"
#include "taxi/Arithmetic.h"
#include "taxi/Catalogue.h"
#include "taxi/KeyMap.h"
#include "taxi/TaxiState.h"

namespace taxi {

// Virtual-key codes and gate thresholds of the input map; the codes are the default keys
// (DefaultKeyMap), which settings may replace.
namespace key {
inline constexpr int hail = 0x45;  // E
inline constexpr int menuUp = 0x26;
inline constexpr int menuW = 0x57;
inline constexpr int left = 0x25;
inline constexpr int leftA = 0x41;
inline constexpr int right = 0x27;
inline constexpr int rightD = 0x44;
inline constexpr int confirmDown = 0x28;
inline constexpr int confirmS = 0x53;
inline constexpr int skip = 0x47;  // G
inline constexpr int hold = 0x20;  // Space
inline constexpr int ride1 = 0x31;
inline constexpr int ride1Numpad = 0x61;
inline constexpr int ride2 = 0x32;
inline constexpr int ride2Numpad = 0x62;
}  // namespace key

namespace gate {
inline constexpr std::int32_t hail = 250;
inline constexpr std::int32_t menu = 350;
inline constexpr std::int32_t cursor = 250;
inline constexpr std::int32_t confirm = 250;
inline constexpr std::int32_t skip = 500;
inline constexpr std::int32_t hold = 250;
inline constexpr std::int32_t rideKey = 500;
}  // namespace gate

// The player's ped states the frame dispatches on.
namespace pedstate {
inline constexpr std::int32_t onFoot = 1;
inline constexpr std::int32_t riding = 44;
inline constexpr std::int32_t leavingA = 51;
inline constexpr std::int32_t signal = 52;
inline constexpr std::int32_t leavingB = 54;
}  // namespace pedstate

// The game's models of a cab (a vehicle's) and of a cab driver (a ped's).
inline constexpr bool IsCabModel(std::uint16_t model) {
    return model == 110 || model == 128;
}
inline constexpr bool IsCabDriverModel(std::uint16_t model) {
    return model == 7 || model == 8;
}

// What runs once at start-up, or once per press, ride or game (the hail's work, the confirm,
// the trip's and the skip's start, the fare, the ride's end, the reset) is marked cold where
// it is defined: compiled for size and kept out of the way of the code a frame runs, which
// keeps the build's optimisation (bench/callgrind.sh counts it).
class TaxiManager {
  public:
    // Subscribes the handlers, in the order ped-cache, reset, draw, process, pad-capture. The
    // places are the catalogue's, which must outlive the service and is only read; the keys and
    // buttons are read from the maps given, which are copied; every leg costs farePerTenUnits
    // times the input map's fare (0: the rides are free). With radarMarker the menu offers the
    // radar's marker as well.
    TaxiManager(host::Host& host, TaxiState& state, host::EventSeam& events,
                const DestinationCatalogue& catalogue, const KeyMap& keys = DefaultKeyMap(),
                const PadMap& buttons = DefaultPadMap(),
                std::int32_t farePerTenUnits = defaultFarePerTenUnits, bool radarMarker = true);
    TaxiManager(const TaxiManager&) = delete;
    TaxiManager& operator=(const TaxiManager&) = delete;

    // --- The handlers.
    void RefreshPlayerPed();
    void ResetState();
    void DrawTexts();
    void ProcessFrame();
    // Just after the host's controller capture, with its result: when it read the device,
    // takes the buttons and the hat it left in the controls manager.
    void CapturePad(std::int32_t captureResult);

    // --- Input.
    bool KeyDown(int virtualKey) {
        return (static_cast<std::uint16_t>(host_.KeyState(virtualKey)) & 0x8000u) != 0;
    }
    // Any of the action's keys, tested in the map's order up to the first one down. Inline,
    // over a table made once at construction: an action's codes packed into one word, the
    // first in the low byte, ended by a 0 byte (no key has code 0). A frame tests up to ten
    // actions, and only the keys the map holds.
    bool KeyDown(Action action) {
        for (std::uint32_t codes = keyTable_[static_cast<std::size_t>(action)]; codes != 0;
             codes >>= 8) {
            if (KeyDown(static_cast<int>(codes & 0xFFu))) return true;
        }
        return false;
    }
    // Any of the action's inputs, of its kind: held for the cursor, pressed for the rest.
    bool PadDown(Action action) {
        const std::uint32_t inputs = ActsWhileHeld(action) ? state_.padHeld : state_.padPressed;
        return (inputs & padTable_[static_cast<std::size_t>(action)]) != 0;
    }
    // The action's trigger: a key first, then a button.
    bool Triggered(Action action) { return KeyDown(action) || PadDown(action); }
    bool InputDue(std::int32_t thresholdMs);
    void StampInput() {
        state_.lastInputTime = host_.HostClock();
        state_.inputStamped = true;
    }

    // --- Hailing. The trigger is tested inline: in most frames on foot nothing is pressed,
    // and the hail's own work is not entered at all.
    void HailTaxi() {
        if (Triggered(Action::Hail)) HailAccepted();
    }
    host::HostAddress FindNearestCab(host::Vec3 position) {
        std::uint32_t slot = 0;
        return FindNearestCab(position, slot);
    }
    // Also gives the slot of the cab found.
    host::HostAddress FindNearestCab(host::Vec3 position, std::uint32_t& slot);
    // Whether the pool, read afresh, still has the held cab in its slot: the same address
    // there and the flag byte the slot had at the hail.
    bool CabStillThere();
    bool IsCabWithCabDriver(host::HostAddress vehicle);
    void HoldCab(host::HostAddress vehicle);

    // --- Riding: the menu and the trip start.
    void ProcessRiding();
    void ConfirmDestination();
    void StartTrip(const Destination& e);

    // --- The radar's marker in the menu (RadarMarkerRide.cpp). Each looks at the radar only
    // in the frame of a menu step or a confirm, and only where the walk or the entry needs it.
    // Whether the menu offers the marker now: one qualifies and its island is open. Its
    // island is kept for the entry's label.
    bool RadarMarkerOffered();
    // The cursor's walk with the marker's entry after the ring's last entry.
    std::int8_t NextEntry(std::int8_t index);
    std::int8_t PreviousEntry(std::int8_t index);
    // The entry whose label the menu opens on: the trip's destination, but entry 0 for a trip
    // to a marker that the menu no longer offers (and the cursor on it goes to 0 too).
    std::int8_t MenuOpensOn();
    // The marker as the confirm finds it, as a destination named by its label; false, with the
    // help text said, when there is none.
    bool RadarMarkerToConfirm(Destination& marker, FixedText& name);
    // The skip's move, to 8.0 short of the marker the trip was started to.
    void SkipToRadarMarker();

    // --- The skip.
    void StartSkip();
    void AdvanceSkip();

    // --- Trip end and fare.
    // A leg of that distance at this service's rate.
    std::int32_t LegCost(float distance) const;
    void ChargeFare(host::HostAddress ped, host::HostAddress cab);
    void EndRide();

    // --- Texts.
    void ShowDestinationLabel(std::int8_t index, std::uint32_t durationMs, Rgba colour);
    void ShowHelpMessage(const char* text);
    void ShowHelpMessage(const char* text, const char* continuation);
    void DrawTimedText(const FixedText& text, Rgba colour, TextLayout layout,
                       std::int8_t styleValue);
    void PrintText(const char* text, float x, float y);

  private:
    void HailAccepted();
    // The held cab is gone: forgotten with nothing written to it and no host call naming it.
    void ForgetCab();
    // The ride-mode signal: 0 remembers the cap in force first; RestoreWantedCap sends the
    // cap remembered (6 when none), and ReleaseWantedCap sends it only after a 0.
    void LowerWantedCap();
    void RestoreWantedCap();
    void ReleaseWantedCap();
    bool RidingEntryTest();
    void MenuActions();
    void StepCursor(std::int8_t (TaxiManager::*step)(std::int8_t));
    void RideActions();
    void OnFootCheck();
    void RideEndStep();
    void SignalStep();
    void ArrivalCheck();
    void FadeIn();
    void ExpireTexts();
    host::Vec3 CabPosition() { return host_.HostEntityPosition(state_.taxi); }

    host::Host& host_;
    TaxiState& state_;
    const DestinationCatalogue& catalogue_;
    // An action's keys packed into one word, the first in the low byte, ended by a 0 byte (a
    // key code 0 would end them early and is left out).
    static_assert(maxKeysPerAction <= 4, "an action's keys fit one 32-bit word");
    using KeyTable = std::array<std::uint32_t, actionCount>;
    static KeyTable KeyTableOf(const KeyMap& map) {
        KeyTable table{};
        for (Action action : allActions) {
            std::uint32_t& codes = table[static_cast<std::size_t>(action)];
            unsigned shift = 0;
            for (std::uint8_t code : map[action]) {
                if (code == 0) continue;
                codes |= std::uint32_t{code} << shift;
                shift += 8;
            }
        }
        return table;
    }
    // An action's controller inputs as one word of input bits.
    using PadTable = std::array<std::uint32_t, actionCount>;
    static PadTable PadTableOf(const PadMap& map) {
        PadTable table{};
        for (Action action : allActions) {
            for (std::uint8_t input : map[action]) {
                table[static_cast<std::size_t>(action)] |= PadInputBit(input);
            }
        }
        return table;
    }
    const KeyTable keyTable_;
    const PadTable padTable_;
    const std::int32_t farePerTenUnits_;
    const bool radarMarker_;
};

}  // namespace taxi
