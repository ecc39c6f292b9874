/*
 * Emulates the host's radar markers, its ped and object pools, and the six host functions that
 * look up pool entities, islands and ground heights. LayOut comes first: it sets the marker
 * table's address and builds the two pools that the marker, ped and object methods then work on. A
 * test case fills markers and slots through the Radar singleton, while calls at host addresses
 * enter through the cdecl functions near the end, which forward to the same singleton. Those
 * lookups record the call first and then check its arguments, reporting a bad one as an anomaly
 * and returning a fallback value. Vehicles are the exception in storage: their pool belongs to
 * HostProcess and is only read here.
 */
#include "Radar.h"

#include <algorithm>
#include <cmath>

#include "HostProcess.h"

namespace e2e {

namespace {

HostProcess& H() {
    return HostProcess::Get();
}
std::string F(float value) {
    return FloatText(value);
}

// The islands' zones, boxes in height too: [low, high) in x, y and z.
struct Zone {
    float x0, y0, z0, x1, y1, z1;
    std::int32_t island;
};
// The boxes meet at x = 620 and x = -300 without overlapping, so at most one matches and their
// order does not matter. Because the high bound is excluded, (620, 0, 10) is on island 1, not 2.
constexpr Zone zones[] = {
    {620, -1300, -100, 2000, 400, 300, 1},
    {-300, -1800, -100, 620, 400, 300, 2},
    {-2000, -1200, -100, -300, 1200, 300, 3},
};

constexpr std::uint32_t objectSize = 0x19C;

}  // namespace

// An unknown build gets the addresses of v100. The return after the switch is reached only by a
// value that is none of the enumerators.
RadarAddresses RadarAddressesOf(Build build) {
    switch (build) {
        case Build::v100:
        case Build::unknown:
            return {.radarMarkers = 0x6ED5E0,
                    .pedPool = 0x8F2C60,
                    .objectPool = 0x880E28,
                    .poolPed = 0x4A1AA0,
                    .poolVehicle = 0x4A1AE0,
                    .poolObject = 0x4A1B20,
                    .islandAt = 0x4B6910,
                    .groundAt3D = 0x4B3AE0,
                    .groundAt = 0x4B3A80};
        case Build::v110:
            return {.radarMarkers = 0x6ED5E0,
                    .pedPool = 0x8F2D14,
                    .objectPool = 0x880DD8,
                    .poolPed = 0x4A1B90,
                    .poolVehicle = 0x4A1BD0,
                    .poolObject = 0x4A1C10,
                    .islandAt = 0x4B6A00,
                    .groundAt3D = 0x4B3BD0,
                    .groundAt = 0x4B3B70};
        case Build::v120:
            return {.radarMarkers = 0x6FD720,
                    .pedPool = 0x902E54,
                    .objectPool = 0x890F18,
                    .poolPed = 0x4A1B20,
                    .poolVehicle = 0x4A1B60,
                    .poolObject = 0x4A1BA0,
                    .islandAt = 0x4B6990,
                    .groundAt3D = 0x4B3B60,
                    .groundAt = 0x4B3B00};
    }
    return {};
}

Radar& Radar::Get() {
    static Radar radar;
    return radar;
}

// Builds a pool as three heap records: the slots, one flag byte per slot, and a 12-byte header
// holding the slots' address, the flags' address and the slot count, in that order. Host code
// reaches the pool through the header, whose address LayOut stores at the build's pool reference.
void Radar::MakePool(Pool& pool, const std::string& name, std::int32_t slotCount,
                     std::uint32_t stride) {
    const auto count = static_cast<std::uint32_t>(slotCount);
    pool.slotCount = slotCount;
    pool.stride = stride;
    pool.slots = H().NewRecord(name + "Slots", count * stride);
    pool.flags = H().NewRecord(name + "Flags", count);
    // Bit 7 marks a slot as free and the low seven bits are its generation, so each slot starts
    // free at generation 0.
    for (std::uint32_t i = 0; i < count; ++i) Poke<std::uint8_t>(pool.flags + i, 0x80);
    pool.record = H().NewRecord(name + "Pool", 12);
    Poke<std::uint32_t>(pool.record, pool.slots);
    Poke<std::uint32_t>(pool.record + 4, pool.flags);
    Poke<std::int32_t>(pool.record + 8, slotCount);
}

// Writes straight to the build's addresses, so that memory must already be writable. The returned
// spans name each range written here, both this build's and the decoys at the other builds'
// addresses.
std::vector<RadarSpan> Radar::LayOut(const VersionedAddresses& build,
                                     const std::vector<VersionedAddresses>& others) {
    std::vector<RadarSpan> spans;
    const RadarAddresses& a = build.radar;
    table_ = a.radarMarkers;
    PokeBytes(table_, std::vector<std::uint8_t>(markerCount * markerSize, 0));
    spans.push_back({table_, markerCount * markerSize, "HostRadarMarkers"});
    MakePool(peds_, "ped", pedSlots, pedSize);
    MakePool(objects_, "object", objectSlots, objectSize);
    Poke<std::uint32_t>(a.pedPool, peds_.record);
    Poke<std::uint32_t>(a.objectPool, objects_.record);
    spans.push_back({a.pedPool, 4, "HostPedPool"});
    spans.push_back({a.objectPool, 4, "HostObjectPool"});
    // Starts with this build's own table so that a build sharing its address cannot put a decoy
    // over it. With v100 laid out, v110 has the same 0x6ED5E0 and is skipped, while v120's
    // 0x6FD720 gets a decoy.
    std::vector<std::uint32_t> tables{a.radarMarkers};
    for (const VersionedAddresses& other : others) {
        const RadarAddresses& o = other.radar;
        // Another build's table holds a marker on offer, in Portland. Two builds may share
        // one.
        if (std::find(tables.begin(), tables.end(), o.radarMarkers) == tables.end()) {
            tables.push_back(o.radarMarkers);
            std::vector<std::uint8_t> decoy(markerCount * markerSize, 0);
            PokeBytes(o.radarMarkers, decoy);
            // The offsets are those SetMarker uses, so code reading the wrong build's table finds
            // a plausible marker at index 7 instead of zeroes.
            const std::uint32_t at = o.radarMarkers + 7 * markerSize;
            Poke<std::uint32_t>(at + 0x4, kind::place);
            Poke<float>(at + 0x14, 1000.0f);
            Poke<float>(at + 0x18, -200.0f);
            Poke<float>(at + 0x1C, 10.0f);
            Poke<std::uint8_t>(at + 0x23, 1);
            Poke<std::uint16_t>(at + 0x2A, 3);
            spans.push_back(
                {o.radarMarkers, markerCount * markerSize, "another build's HostRadarMarkers"});
        }
        // Unlike the tables, these are not checked for sharing: the pool addresses of the three
        // builds all differ. A build that shared one with this layout would have the reference
        // stored above overwritten with 0.
        for (const std::uint32_t pool : {o.pedPool, o.objectPool}) {
            Poke<std::uint32_t>(pool, 0);
            spans.push_back({pool, 4, "another build's pool reference"});
        }
    }
    return spans;
}

std::uint32_t Radar::MarkerAddress(std::uint32_t index) const {
    return table_ + index * markerSize;
}

// Replaces the whole record. Zeroing it first makes the bytes that Marker has no field for read as
// 0, whatever marker was there before.
void Radar::SetMarker(std::uint32_t index, const Marker& marker) {
    const std::uint32_t at = MarkerAddress(index);
    PokeBytes(at, std::vector<std::uint8_t>(markerSize, 0));
    Poke<std::uint32_t>(at + 0x0, marker.colour);
    Poke<std::uint32_t>(at + 0x4, marker.kind);
    Poke<std::int32_t>(at + 0x8, marker.handle);
    Poke<float>(at + 0x14, marker.x);
    Poke<float>(at + 0x18, marker.y);
    Poke<float>(at + 0x1C, marker.z);
    Poke<std::uint8_t>(at + 0x23, marker.inUse);
    Poke<std::uint16_t>(at + 0x2A, marker.display);
    Poke<std::uint16_t>(at + 0x2C, marker.icon);
}

void Radar::ClearMarker(std::uint32_t index) {
    PokeBytes(MarkerAddress(index), std::vector<std::uint8_t>(markerSize, 0));
}

// The ped's record is the slot's own place in the pool, at slots + slot * stride. PutPed sets the
// flag byte to 1, so a ped added at slot 3 has the handle 0x301.
std::uint32_t Radar::AddPed(std::int32_t slot, const std::string& name, Position at) {
    const std::uint32_t ped = peds_.slots + static_cast<std::uint32_t>(slot) * peds_.stride;
    H().Name(ped, name, pedSize);
    Poke<std::uint16_t>(ped + 0x5C, 20);
    Poke<std::int32_t>(ped + 0x224, 1);
    PutPed(slot, ped);
    H().SetPosition(ped, at);
    return ped;
}

// Makes the slot answer with the given address, which need not lie inside the pool. The flag
// becomes 1 whatever it was, so the generation starts again and an earlier handle of generation 1
// matches once more.
void Radar::PutPed(std::int32_t slot, std::uint32_t ped) {
    Poke<std::uint8_t>(peds_.flags + static_cast<std::uint32_t>(slot), 1);
    peds_.entities[slot] = ped;
}

std::uint32_t Radar::AddObject(std::int32_t slot, const std::string& name, Position at) {
    const std::uint32_t object =
        objects_.slots + static_cast<std::uint32_t>(slot) * objects_.stride;
    H().Name(object, name, objectSize);
    Poke<std::uint8_t>(objects_.flags + static_cast<std::uint32_t>(slot), 1);
    objects_.entities[slot] = object;
    H().SetPosition(object, at);
    return object;
}

// Makes handles taken earlier stale without changing which ped the slot answers with: at slot 3 a
// flag of 1 becomes 2, so 0x301 no longer matches and 0x302 does. The mask wraps 0x7F to 0 instead
// of carrying into bit 7, which would mark the slot free.
void Radar::ReusePedSlot(std::int32_t slot) {
    const std::uint32_t flag = peds_.flags + static_cast<std::uint32_t>(slot);
    Poke<std::uint8_t>(flag, static_cast<std::uint8_t>((Peek<std::uint8_t>(flag) + 1) & 0x7F));
}

// A handle is the slot index shifted left by 8 with the slot's current flag byte below it: slot 5
// with flag 1 gives 0x501. It is a snapshot, so it goes stale when the flag changes.
std::int32_t Radar::HandleIn(const Pool& pool, std::int32_t slot) {
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(slot) << 8) |
        Peek<std::uint8_t>(pool.flags + static_cast<std::uint32_t>(slot)));
}

std::int32_t Radar::PedHandle(std::int32_t slot) const {
    return HandleIn(peds_, slot);
}

std::int32_t Radar::ObjectHandle(std::int32_t slot) const {
    return HandleIn(objects_, slot);
}

std::int32_t Radar::VehicleHandle(std::int32_t slot) const {
    return static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(slot) << 8) |
        Peek<std::uint8_t>(H().poolFlags + static_cast<std::uint32_t>(slot)));
}

// The index is checked before the flag is read, since the flag's address is computed from it. The
// shift keeps the sign, so a handle of -1 gives index -1 and is reported as outside. The whole
// flag byte must match, free bit included: 0x301 fails once slot 3 holds 2.
bool Radar::HandleChecked(const char* function, std::uint32_t flags, std::int32_t slotCount,
                          std::int32_t handle) {
    // The host indexes its pool with the handle's index unchecked: outside it, it reads
    // whatever lies there.
    const std::int32_t index = handle >> 8;
    if (index < 0 || index >= slotCount) {
        H().Anomaly(std::string(function) + " of handle " +
                    Hex32(static_cast<std::uint32_t>(handle)) + ", whose index " +
                    std::to_string(index) + " lies outside the pool's " +
                    std::to_string(slotCount) + " slots");
        return false;
    }
    const auto flag = Peek<std::uint8_t>(flags + static_cast<std::uint32_t>(index));
    if (flag != (static_cast<std::uint32_t>(handle) & 0xFF)) {
        H().Anomaly(std::string(function) + " of handle " +
                    Hex32(static_cast<std::uint32_t>(handle)) + ", whose slot's flag byte is " +
                    Hex32(flag) + ": a handle the plug-in should have found stale");
        return false;
    }
    return true;
}

std::uint32_t Radar::PoolEntity(const char* function, bool peds, std::int32_t handle) {
    H().Record(std::string(function) + "(" + Hex32(static_cast<std::uint32_t>(handle)) + ")");
    const Pool& pool = peds ? peds_ : objects_;
    if (!HandleChecked(function, pool.flags, pool.slotCount, handle)) return 0;
    // A handle can match a slot that was never filled: 0x280 matches the initial flag 0x80 of slot
    // 2. No entity is stored there, so the result is 0 with no anomaly.
    const auto it = pool.entities.find(handle >> 8);
    return it == pool.entities.end() ? 0 : it->second;
}

std::uint32_t Radar::PoolVehicle(std::int32_t handle) {
    H().Record("HostPoolVehicle(" + Hex32(static_cast<std::uint32_t>(handle)) + ")");
    if (!HandleChecked("HostPoolVehicle", H().poolFlags, HostProcess::poolSlotCount, handle)) {
        return 0;
    }
    // Computed from the index alone, with no entity map as for peds and objects, because vehicles
    // sit in their slots: slot 2 gives poolSlots + 2 * vehicleSize.
    return H().poolSlots + static_cast<std::uint32_t>(handle >> 8) * vehicleSize;
}

// The pointer is tested for all three floats before any is read, so an unreadable one is logged as
// "?" and reported. A point outside every zone gives 0, which is no anomaly.
std::int32_t Radar::IslandAt(const float* xyz) {
    const auto at = reinterpret_cast<std::uint32_t>(xyz);
    if (!Readable(at, 12)) {
        H().Record("HostIslandAt(?)");
        H().Anomaly("HostIslandAt got a position pointer " + Hex32(at) + " it cannot read");
        return 0;
    }
    H().Record("HostIslandAt(&(" + F(xyz[0]) + ", " + F(xyz[1]) + ", " + F(xyz[2]) + "))");
    for (const Zone& zone : zones) {
        if (xyz[0] >= zone.x0 && xyz[0] < zone.x1 && xyz[1] >= zone.y0 && xyz[1] < zone.y1 &&
            xyz[2] >= zone.z0 && xyz[2] < zone.z1) {
            return zone.island;
        }
    }
    return 0;
}

// Written as a test for being inside, so a NaN coordinate fails it too. -2000 is inside and 2000
// is outside.
bool Radar::InGrid(const char* function, float x, float y) {
    // The host takes the sector from x and y with no bounds check.
    if (x >= -2000.0f && x < 2000.0f && y >= -2000.0f && y < 2000.0f) return true;
    H().Anomaly(std::string(function) + " at (" + F(x) + ", " + F(y) +
                "), outside the sector grid: the host would index past it");
    return false;
}

// Finds the highest building surface of the loaded island at or below z: with surfaces at 5, 12
// and 30, a query from 20 gives 12. A miss gives 0 with *found 0, so only the flag tells it from
// ground at height 0. Outside the grid *found is left untouched.
float Radar::GroundAt3D(float x, float y, float z, std::uint8_t* found) {
    H().Record("HostGroundAt3D(" + F(x) + ", " + F(y) + ", " + F(z) + ")");
    const auto at = reinterpret_cast<std::uint32_t>(found);
    if (!Readable(at, 1)) {
        H().Anomaly("HostGroundAt3D got a found pointer " + Hex32(at) + " it cannot write");
        return 0.0f;
    }
    if (!InGrid("HostGroundAt3D", x, y)) return 0.0f;
    bool hit = false;
    float best = 0.0f;
    for (const Surface& s : surfaces_) {
        if (!s.building || s.island != loadedIsland_) continue;
        if (x < s.x0 || x >= s.x1 || y < s.y0 || y >= s.y1 || s.z > z) continue;
        // The hit flag lets the first surface count even below the starting value: one at -5 gives
        // -5, not 0.
        if (!hit || s.z > best) best = s.z;
        hit = true;
    }
    *found = hit ? 1 : 0;
    return hit ? best : 0.0f;
}

// Differs from GroundAt3D in taking surfaces that are not buildings as well, and in searching down
// from a fixed 1000. A miss gives 20 with nothing to tell it from real ground at that height.
float Radar::GroundAt(float x, float y) {
    H().Record("HostGroundAt(" + F(x) + ", " + F(y) + ")");
    if (!InGrid("HostGroundAt", x, y)) return 20.0f;
    bool hit = false;
    float best = 20.0f;
    for (const Surface& s : surfaces_) {
        if (s.island != loadedIsland_) continue;
        if (x < s.x0 || x >= s.x1 || y < s.y0 || y >= s.y1 || s.z > 1000.0f) continue;
        if (!hit || s.z > best) best = s.z;
        hit = true;
    }
    return best;
}

// One island is loaded at a time, and both ground lookups skip the surfaces of the others: after 2
// is loaded, those of island 1 are no longer hit. A refused value keeps the island loaded before.
// IslandAt does not depend on this.
void Radar::LoadIsland(std::int32_t island) {
    if (island == 0) {
        H().Anomaly("command 0x3F7 with 0: the host unloads the collision of every island");
        return;
    }
    if (island < 1 || island > 3) {
        H().Anomaly("command 0x3F7 with " + std::to_string(island) + ", which is no island");
        return;
    }
    loadedIsland_ = island;
}

namespace {

// These are free functions because a call through a raw host address passes only the cdecl
// arguments and no object. Their signatures must match what the caller pushes and expects back.
std::uint32_t __cdecl PoolPed(std::int32_t handle) {
    return Radar::Get().PoolEntity("HostPoolPed", true, handle);
}
std::uint32_t __cdecl PoolVehicle(std::int32_t handle) {
    return Radar::Get().PoolVehicle(handle);
}
std::uint32_t __cdecl PoolObject(std::int32_t handle) {
    return Radar::Get().PoolEntity("HostPoolObject", false, handle);
}
std::int32_t __cdecl IslandAt(const float* xyz) {
    return Radar::Get().IslandAt(xyz);
}
// Both return their float in ST0, as a cdecl function of this compiler does.
float __cdecl GroundAt3D(float x, float y, float z, std::uint8_t* found) {
    return Radar::Get().GroundAt3D(x, y, z, found);
}
float __cdecl GroundAt(float x, float y) {
    return Radar::Get().GroundAt(x, y);
}

// Relies on 32-bit pointers, so that the integer holds the whole address.
template <class F>
std::uint32_t AddressOf(F* function) {
    return reinterpret_cast<std::uint32_t>(function);
}

}  // namespace

// Pairs each host address with its implementation for the jumps written into the host range. The
// names repeat those the lookups put in the log, so the two should change together.
std::vector<HostFunction> RadarFunctionsOf(const RadarAddresses& a) {
    return {
        {a.poolPed, AddressOf(&PoolPed), "HostPoolPed"},
        {a.poolVehicle, AddressOf(&PoolVehicle), "HostPoolVehicle"},
        {a.poolObject, AddressOf(&PoolObject), "HostPoolObject"},
        {a.islandAt, AddressOf(&IslandAt), "HostIslandAt"},
        {a.groundAt3D, AddressOf(&GroundAt3D), "HostGroundAt3D"},
        {a.groundAt, AddressOf(&GroundAt), "HostGroundAt"},
    };
}

}  // namespace e2e
