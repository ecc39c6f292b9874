#include "host/ScriptCommand.h"
#include "taxi/Arithmetic.h"
#include "taxi/TaxiManager.h"

namespace taxi {

namespace ped = host::ped;
namespace vehicle = host::vehicle;
using host::HostAddress;
using host::ScriptArg;

namespace {
constexpr std::uint32_t fareNoticeMs = 5000;
constexpr std::int32_t onFootTimeoutMs = 8000;
constexpr std::uint32_t releaseDelayMs = 5000;
}  // namespace

[[gnu::cold]] void TaxiManager::ChargeFare(HostAddress ped, HostAddress cab) {
    const float d = Distance(state_.tripStart, host_.HostEntityPosition(cab));
    const std::int32_t total = AddFares(state_.accumulatedFare, LegCost(d));
    const bool free = farePerTenUnits_ == 0;
    // Free rides say so every time; a paid ride that came to nothing says nothing.
    if (total > 0 || free) {
        TimedText& notice = state_.fareNotice;
        notice.text.Assign(cabFarePrefix);
        notice.text.AppendDecimal(static_cast<std::uint32_t>(total));
        notice.startTime = host_.HostClock();
        notice.durationMs = fareNoticeMs;
        notice.visible = true;
    }
    if (total > 0) {
        // Down to the int32 limit: a player who cannot pay ends up in debt.
        const HostAddress account = host_.HostPlayerAccount(ped);
        host_.Write(account, host::account::money,
                    SubtractMoney(host_.Read(account, host::account::money), total));
    }
    state_.accumulatedFare = 0;
    state_.tripActive = false;
}

std::int32_t TaxiManager::LegCost(float distance) const {
    return ScaleFare(LegFare(distance), farePerTenUnits_);
}

[[gnu::cold]] void TaxiManager::EndRide() {
    const HostAddress cab = state_.taxi;
    // A skip cut short still gives the player back the screen and the controls.
    if (state_.fadeInPending) {
        FadeIn();
        state_.skipActive = false;
        host::ScriptCommand(host_, host::opcode::setPlayerControl,
                            {ScriptArg::Int(0), ScriptArg::Int(1)});
    }
    state_.destinationLabel.visible = false;
    if (state_.tripActive) ChargeFare(state_.playerPed, cab);

    host_.Write(
        cab, vehicle::flags,
        static_cast<std::uint8_t>(host_.Read(cab, vehicle::flags) | vehicle::flagsReleased));
    host_.Write(cab, vehicle::rideSetting, std::int32_t{1});
    host_.HostVehicleSetMissionFlag(cab, 0);
    HoldCab(cab);
    host_.Write(cab, vehicle::driveModeAndStatus, std::uint16_t{0x0100});  // 0x159 = 0, 0x15A = 1
    host_.Write(cab, vehicle::cruiseSetting, std::uint8_t{10});
    host_.Write(cab, vehicle::stampTime, host_.HostClock() + releaseDelayMs);
    if (state_.taxiOnMission) host_.HostVehicleRelease(cab);
    state_.taxiOnMission = false;
}

void TaxiManager::OnFootCheck() {
    if (state_.tripActive) {
        RestoreWantedCap();
        EndRide();
        state_.taxi = host::none;
    } else if (state_.taxi != host::none &&
               (state_.fadeInPending ||
                MoreThanElapsed(host_.HostClock(), state_.hailTime, onFootTimeoutMs))) {
        // On foot in the middle of a skip: finish it now (EndRide fades in and gives the
        // controls back), before the hail can replace the cab the skip would finish on.
        // A player who began to board and walked away gets the police back.
        ReleaseWantedCap();
        EndRide();
        state_.taxi = host::none;
    }
}

void TaxiManager::ArrivalCheck() {
    if (host_.Read(state_.taxi, vehicle::driveStatus) == 0 && state_.tripActive) {
        ChargeFare(state_.playerPed, state_.taxi);
    }
}

void TaxiManager::RideEndStep() {
    if (state_.taxi == host::none) return;
    RestoreWantedCap();
    EndRide();
    state_.taxi = host::none;
}

void TaxiManager::SignalStep() {
    if (state_.taxi == host::none) return;
    const HostAddress current = host_.Read(state_.playerPed, ped::currentVehicle);
    if (current != host::none && IsCabWithCabDriver(current) && IsCabWithCabDriver(state_.taxi)) {
        LowerWantedCap();
    }
}

}  // namespace taxi
