#include "taxi/Arithmetic.h"
#include "taxi/TaxiManager.h"

namespace taxi {

namespace ped = host::ped;
namespace vehicle = host::vehicle;
namespace pool = host::pool;
using host::HostAddress;

namespace {
constexpr float hailRange = 10.0f;
constexpr float driverReadinessMinimum = 1.0f;
constexpr std::int32_t objectiveLeaveForCab = 13;
constexpr std::int32_t objectiveEnterAsPassenger = 14;
}  // namespace

[[gnu::cold]] void TaxiManager::HailAccepted() {
    if (!InputDue(gate::hail)) return;

    // While the player's sub-record says busy no cab is hailed, and the stamp is kept so the
    // next frame tries again. A player without a sub-record cannot hail either.
    const HostAddress subRecord = host_.Read(state_.playerPed, ped::subRecord);
    if (subRecord == host::none || host_.Read(subRecord, ped::subRecordBusy) != 0) return;

    StampInput();
    // A cab held before is let go of here: the police get their cap back first.
    ReleaseWantedCap();
    std::uint32_t slot = 0;
    state_.taxi = FindNearestCab(host_.HostEntityPosition(state_.playerPed), slot);
    if (state_.taxi == host::none) return;
    // What the cab is checked against before every later use.
    state_.taxiSlot = slot;
    state_.taxiSlotFlags = host_.Read(host_.Read(host_.HostVehiclePool(), pool::flags) + slot,
                                      host::Field<std::uint8_t>{0});

    // The on-foot timeout runs from the moment the cab stopped for the player.
    state_.hailTime = host_.HostClock();
    HoldCab(state_.taxi);
    for (std::uint32_t slot = 0; slot < vehicle::occupantSlotCount; ++slot) {
        const HostAddress occupant = host_.Read(state_.taxi, vehicle::OccupantSlot(slot));
        if (occupant != host::none) {
            host_.HostSetPedObjective(occupant, objectiveLeaveForCab, state_.taxi);
        }
    }
    host_.HostPedPrepareOrder(state_.playerPed);
    host_.HostSetPedObjective(state_.playerPed, objectiveEnterAsPassenger, state_.taxi);
}

HostAddress TaxiManager::FindNearestCab(host::Vec3 position, std::uint32_t& foundSlot) {
    const HostAddress poolRecord = host_.HostVehiclePool();
    if (poolRecord == host::none) return host::none;
    const std::int32_t slotCount = host_.Read(poolRecord, pool::slotCount);
    const HostAddress slots = host_.Read(poolRecord, pool::slots);
    const HostAddress flags = host_.Read(poolRecord, pool::flags);

    float best = 100.0f;
    HostAddress found = host::none;
    for (std::int32_t i = 0; i < slotCount; ++i) {
        const auto slot = static_cast<std::uint32_t>(i);
        if ((host_.Read(flags + slot, host::Field<std::uint8_t>{0}) & pool::slotFree) != 0) {
            continue;
        }
        const HostAddress v = slots + slot * pool::slotStride;
        if (!IsCabModel(host_.Read(v, vehicle::modelId))) continue;
        // Strict comparisons: of two cabs at the same distance the lower slot keeps it.
        const float d = Distance(host_.HostEntityPosition(v), position);
        if (!(d < hailRange) || !(d < best)) continue;
        const HostAddress driver = host_.Read(v, vehicle::driver);
        if (driver == host::none) continue;
        if (!IsCabDriverModel(host_.Read(driver, ped::modelId))) continue;
        if (!(host_.Read(driver, ped::driverReadiness) > driverReadinessMinimum)) continue;
        if (host_.Read(driver, ped::pedState) != pedstate::riding) continue;
        best = d;
        found = v;
        foundSlot = slot;
    }
    return found;
}

bool TaxiManager::IsCabWithCabDriver(HostAddress v) {
    const HostAddress driver = host_.Read(v, vehicle::driver);
    return driver != host::none && IsCabModel(host_.Read(v, vehicle::modelId)) &&
           IsCabDriverModel(host_.Read(driver, ped::modelId));
}

[[gnu::cold]] void TaxiManager::HoldCab(HostAddress cab) {
    const std::uint32_t now = host_.HostClock();
    host_.Write(cab, vehicle::holdMode, std::uint8_t{5});
    host_.Write(cab, vehicle::driveStatus, std::uint8_t{11});
    host_.Write(cab, vehicle::holdUntil, now + 2500);
    host_.Write(cab, vehicle::stampTime, now);
    host_.Write(cab, vehicle::cruiseSetting, std::uint8_t{0});
}

}  // namespace taxi
