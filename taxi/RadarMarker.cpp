#include "taxi/RadarMarker.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "host/Records.h"
#include "taxi/Arithmetic.h"
#include "taxi/Catalogue.h"

namespace taxi {

namespace radar = host::radar;
namespace kinds = host::radar::kinds;
namespace pool = host::pool;
namespace ped = host::ped;
using host::HostAddress;
using host::Vec3;

namespace {

constexpr float gridLow = -2000.0f;
constexpr float gridHigh = 2000.0f;
constexpr float lookupAboveMarker = 2.0f;
constexpr float surfaceBelowMarker = 5.0f;

// The whole table in one read: most frames that look find no marker in use at all.
using Table = std::array<std::uint8_t, radar::markerCount * radar::markerSize>;

template <class T>
T FieldOf(const std::uint8_t* record, host::Field<T> field) {
    T value;
    std::memcpy(&value, record + field.offset, sizeof value);
    return value;
}

// The entity a handle names, through its pool's function, once the handle is known to name a
// taken slot of that pool.
HostAddress EntityOf(host::Host& host, HostAddress poolRecord, std::int32_t handle,
                     HostAddress (host::Host::*lookup)(std::int32_t)) {
    if (poolRecord == host::none) return host::none;
    if (!HandleNamesSlot(handle, host.Read(poolRecord, pool::slotCount))) return host::none;
    const auto index = static_cast<std::uint32_t>(handle >> host::handle::indexShift);
    const std::uint8_t flags =
        host.Read(host.Read(poolRecord, pool::flags) + index, host::Field<std::uint8_t>{0});
    if (!HandleMatchesFlags(handle, flags)) return host::none;
    return (host.*lookup)(handle);
}

// Where the marker's destination stands now; none when it is no destination of a ride in this
// cab.
std::optional<Vec3> DestinationOf(host::Host& host, const std::uint8_t* record, HostAddress cab,
                                  HostAddress player) {
    const std::int32_t handle = FieldOf(record, radar::handle);
    HostAddress entity = host::none;
    switch (FieldOf(record, radar::kind)) {
        case kinds::place:
            return Vec3{FieldOf(record, radar::placeX), FieldOf(record, radar::placeY),
                        FieldOf(record, radar::placeZ)};
        case kinds::car:
            entity = EntityOf(host, host.HostVehiclePool(), handle, &host::Host::HostPoolVehicle);
            break;
        case kinds::person:
            entity = EntityOf(host, host.HostPedPool(), handle, &host::Host::HostPoolPed);
            // A person in a vehicle is where the vehicle is; one riding in the cab is with us.
            if (entity != host::none && entity != player &&
                host.Read(entity, ped::inVehicle) != 0) {
                const HostAddress vehicle = host.Read(entity, ped::currentVehicle);
                if (vehicle == cab) return std::nullopt;
                if (vehicle != host::none) entity = vehicle;
            }
            break;
        case kinds::object:
            entity = EntityOf(host, host.HostObjectPool(), handle, &host::Host::HostPoolObject);
            break;
        default:
            // A contact point, or no marker at all.
            return std::nullopt;
    }
    if (entity == host::none || entity == cab || entity == player) return std::nullopt;
    return host.HostEntityPosition(entity);
}

}  // namespace

bool InGroundGrid(float x, float y) {
    return x >= gridLow && x < gridHigh && y >= gridLow && y < gridHigh;
}

bool HandleNamesSlot(std::int32_t handle, std::int32_t slotCount) {
    const std::int32_t index = handle >> host::handle::indexShift;
    return index >= 0 && index < slotCount;
}

bool HandleMatchesFlags(std::int32_t handle, std::uint8_t slotFlags) {
    return (slotFlags & pool::slotFree) == 0 &&
           std::uint32_t{slotFlags} ==
               (static_cast<std::uint32_t>(handle) & host::handle::flagBits);
}

std::optional<RadarMarker> FindRadarMarker(host::Host& host, HostAddress cab, HostAddress player) {
    Table table;
    host.ReadBytes(host.HostRadarMarkers(), table.data(), table.size());
    std::optional<RadarMarker> nearest;
    float nearestDistance = 0.0f;
    Vec3 cabAt{};
    for (std::uint32_t i = 0; i < radar::markerCount; ++i) {
        const std::uint8_t* record = table.data() + i * radar::markerSize;
        if (FieldOf(record, radar::inUse) == 0) continue;
        const std::uint16_t display = FieldOf(record, radar::display);
        if (display != radar::displays::radarOnly && display != radar::displays::both) continue;
        if (FieldOf(record, radar::icon) != 0) continue;
        const std::optional<Vec3> at = DestinationOf(host, record, cab, player);
        if (!at || !InGroundGrid(at->x, at->y) || !std::isfinite(at->z)) continue;
        const float xyz[3] = {at->x, at->y, at->z};
        const std::int32_t island = host.HostIslandAt(xyz);
        if (island < 1 || island > 3) continue;
        // The cab is asked once, for the first marker that qualifies.
        if (!nearest) cabAt = host.HostEntityPosition(cab);
        const float distance = Distance(*at, cabAt);
        if (nearest && !(distance < nearestDistance)) continue;
        nearest = RadarMarker{*at, island};
        nearestDistance = distance;
    }
    return nearest;
}

Vec3 LandingPoint(Vec3 start, Vec3 marker) {
    const float dx = marker.x - start.x;
    const float dy = marker.y - start.y;
    float sum = dy * dy;
    sum = sum + dx * dx;
    const auto apart = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    if (!(apart > landingShortOfMarker)) return marker;  // NaN is no distance either
    const float x = marker.x - landingShortOfMarker * (dx / apart);
    const float y = marker.y - landingShortOfMarker * (dy / apart);
    if (!InGroundGrid(x, y)) return marker;
    return {x, y, marker.z};
}

float HeadingTowards(Vec3 from, Vec3 to) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    double turn = std::atan2(-static_cast<double>(dx), static_cast<double>(dy));
    if (turn < 0.0) turn += 2.0 * std::numbers::pi;
    const auto heading = static_cast<float>(turn);
    // Just short of a whole turn rounds up to 2 pi in single precision, which faces as 0 does;
    // -0 and NaN (no direction at all) face as 0 too.
    constexpr auto wholeTurn = static_cast<float>(2.0 * std::numbers::pi);
    return heading > 0.0f && heading < wholeTurn ? heading : 0.0f;
}

bool SurfaceCounts(std::uint8_t found, float surface, float z) {
    return found != 0 && surface >= z - surfaceBelowMarker;
}

void RadarMarkerName(std::int32_t island, FixedText& name) {
    name.Assign(radarMarkerName);
    if (const char* islandName = IslandName(static_cast<Island>(island))) {
        name.Append(" (");
        name.Append(islandName);
        name.Append(")");
    }
}

float GroundNear(host::Host& host, float x, float y, float z) {
    std::uint8_t found = 0;
    const float surface = host.HostGroundAt3D(x, y, z + lookupAboveMarker, &found);
    if (SurfaceCounts(found, surface, z)) return surface;
    return host.HostGroundAt(x, y);
}

}  // namespace taxi
