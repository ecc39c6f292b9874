#include "host/ScriptCommand.h"
#include "taxi/Arithmetic.h"
#include "taxi/RadarMarker.h"
#include "taxi/TaxiManager.h"

namespace taxi {

namespace ped = host::ped;
namespace vehicle = host::vehicle;
using host::HostAddress;
using host::ScriptArg;

namespace {
constexpr std::int32_t menuSound = 160;
constexpr std::uint32_t menuLabelMs = 10000;
constexpr std::uint32_t tripLabelMs = 5000;
constexpr float minimumTripDistance = 20.0f;
}  // namespace

bool TaxiManager::RidingEntryTest() {
    if (state_.taxi == host::none) return false;
    const HostAddress driver = host_.Read(state_.taxi, vehicle::driver);
    if (driver == host::none) return false;
    if (host_.Read(driver, ped::pedState) != pedstate::riding) return false;
    return IsCabDriverModel(host_.Read(driver, ped::modelId));
}

void TaxiManager::ProcessRiding() {
    if (!RidingEntryTest()) {
        // A skip has taken the player's control and darkened the screen: finish it even
        // when the cab no longer passes, or the player is left on a black screen.
        if (state_.taxi != host::none && (state_.skipActive || state_.fadeInPending)) {
            AdvanceSkip();
        }
        return;
    }
    // From the fade-out until the fade-in the screen is dark and the player has no control:
    // a key read then would start a trip that the fade-in ends at once, unpaid.
    if (!state_.skipActive && !state_.fadeInPending) {
        MenuActions();
        RideActions();
    }
    AdvanceSkip();
    ArrivalCheck();
}

void TaxiManager::MenuActions() {
    TimedText& label = state_.destinationLabel;
    if (Triggered(Action::Menu) && InputDue(gate::menu)) {
        StampInput();
        // The menu opens on the trip's destination, not on the cursor.
        if (!label.visible) {
            ShowDestinationLabel(MenuOpensOn(), menuLabelMs, defaultTextColour);
        }
        label.visible = !label.visible;
        host_.HostPlaySound(menuSound, 0);
    }
    if (!label.visible) return;

    if (Triggered(Action::CursorLeft) && InputDue(gate::cursor)) {
        StepCursor(&TaxiManager::PreviousEntry);
    }
    if (Triggered(Action::CursorRight) && InputDue(gate::cursor)) {
        StepCursor(&TaxiManager::NextEntry);
    }
    if (Triggered(Action::Confirm) && InputDue(gate::confirm)) {
        StampInput();
        ConfirmDestination();
    }
}

void TaxiManager::StepCursor(std::int8_t (TaxiManager::*step)(std::int8_t)) {
    StampInput();
    state_.selectedIndex = (this->*step)(state_.selectedIndex);
    ShowDestinationLabel(state_.selectedIndex, menuLabelMs, defaultTextColour);
    host_.HostPlaySound(menuSound, 0);
}

[[gnu::cold]] void TaxiManager::ConfirmDestination() {
    // The marker is read again: it may have moved, or gone, since the menu showed it.
    const bool toMarker = state_.selectedIndex == radarMarkerIndex;
    Destination marker{};
    FixedText markerName;
    if (toMarker && !RadarMarkerToConfirm(marker, markerName)) return;
    const Destination& e = toMarker ? marker : catalogue_[state_.selectedIndex];
    const auto island = static_cast<std::int32_t>(e.island);
    if (!IsIslandOpen(host_, island)) {
        if (const char* message = BridgeMessage(island)) ShowHelpMessage(message);
        return;
    }

    const host::Vec3 cab = CabPosition();
    const float d = Distance({e.x, e.y, e.z}, cab);
    if (!(d > minimumTripDistance)) {  // NaN is not far enough either
        ShowHelpMessage(tooCloseMessage);
        return;
    }

    // A re-route: the leg driven so far is carried into the fare of the trip.
    const std::int32_t doneLeg = state_.tripActive ? LegCost(Distance(cab, state_.tripStart)) : 0;
    // Free rides ask nothing of the player's money, debts included.
    if (farePerTenUnits_ != 0) {
        const std::int32_t newLeg = LegCost(d);
        const std::int32_t money =
            host_.Read(host_.HostPlayerAccount(state_.playerPed), host::account::money);
        const std::int32_t total = state_.tripActive
                                       ? AddFares(AddFares(state_.accumulatedFare, doneLeg), newLeg)
                                       : newLeg;
        if (total > money) {
            ShowHelpMessage(notEnoughMoneyPrefix, e.name);
            return;
        }
    }
    if (state_.tripActive) state_.accumulatedFare = AddFares(state_.accumulatedFare, doneLeg);
    StartTrip(e);
}

[[gnu::cold]] void TaxiManager::StartTrip(const Destination& e) {
    const HostAddress cab = state_.taxi;

    state_.tripStart = CabPosition();
    state_.tripDestinationIndex = state_.selectedIndex;
    state_.tripActive = true;
    state_.tripTarget = {e.x, e.y, e.z};
    state_.tripIsland = static_cast<std::int32_t>(e.island);
    ShowDestinationLabel(state_.selectedIndex, tripLabelMs, confirmTextColour);
    host_.HostPlaySound(menuSound, 0);

    host_.Write(cab, vehicle::targetX, e.x);
    host_.Write(cab, vehicle::targetY, e.y);
    host_.Write(cab, vehicle::targetZ, e.z);
    host::ScriptCommand(host_, host::opcode::prepareDrive,
                        {ScriptArg::Vehicle(cab), ScriptArg::Int(1)});
    host::ScriptCommand(host_, host::opcode::driveTo,
                        {ScriptArg::Vehicle(cab), ScriptArg::Real(e.x), ScriptArg::Real(e.y),
                         ScriptArg::Real(e.z)});
    host_.Write(
        cab, vehicle::flags,
        static_cast<std::uint8_t>(host_.Read(cab, vehicle::flags) & ~vehicle::flagsReleased));
    host_.Write(cab, vehicle::cruiseSetting, std::uint8_t{25});
    host_.Write(cab, vehicle::driveMode, std::uint8_t{2});
    host_.HostVehicleSetMissionFlag(cab, 1);
    state_.taxiOnMission = true;
}

}  // namespace taxi
