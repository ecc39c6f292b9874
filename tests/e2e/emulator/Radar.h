#pragma once
// The host's radar and what its markers name, as the emulated host has them: the 32 marker
// records in the image, the ped and object pools, the islands' zones and the ground the two
// lookups find. The host functions here check their arguments as the host does not: a pool
// function given a handle outside its pool or of another slot's flag byte, a ground lookup
// outside the sector grid, command 0x3F7 with 0, each fails the case.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace e2e {

enum class Build : std::uint8_t;
struct Position;
struct VersionedAddresses;
struct HostFunction;

// The radar's functions and data in one build.
struct RadarAddresses {
    std::uint32_t radarMarkers;
    std::uint32_t pedPool;
    std::uint32_t objectPool;
    std::uint32_t poolPed;
    std::uint32_t poolVehicle;
    std::uint32_t poolObject;
    std::uint32_t islandAt;
    std::uint32_t groundAt3D;
    std::uint32_t groundAt;
};
// The unknown build has build 100's.
RadarAddresses RadarAddressesOf(Build build);

// A marker record: 0x30 bytes, 32 of them.
inline constexpr std::uint32_t markerCount = 32;
inline constexpr std::uint32_t markerSize = 0x30;
namespace kind {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t car = 1;
inline constexpr std::uint32_t person = 2;
inline constexpr std::uint32_t object = 3;
inline constexpr std::uint32_t place = 4;
inline constexpr std::uint32_t contactPoint = 5;
}  // namespace kind
struct Marker {
    std::uint32_t kind = kind::place;
    std::int32_t handle = 0;
    // The place of a place marker; an entity's marker holds where the entity was when the
    // mission made it, which is stale.
    float x = 0, y = 0, z = 0;
    std::uint8_t inUse = 1;
    std::uint16_t display = 3;  // 0 none, 1 marker only, 2 radar only, 3 both
    std::uint16_t icon = 0;
    std::uint32_t colour = 0xFF00FFFF;
};

// What the layout wrote, for the layout's own overlap check.
struct RadarSpan {
    std::uint32_t begin;
    std::uint32_t size;
    std::string what;
};

class Radar {
  public:
    static Radar& Get();

    // Writes the empty marker table and the two pools' references at the build's addresses;
    // at the other builds' a table with a marker on offer and no pools, which a plug-in that
    // read them would show.
    std::vector<RadarSpan> LayOut(const VersionedAddresses& build,
                                  const std::vector<VersionedAddresses>& others);

    // --- The markers.
    void SetMarker(std::uint32_t index, const Marker& marker);
    void ClearMarker(std::uint32_t index);
    std::uint32_t MarkerAddress(std::uint32_t index) const;

    // --- The pools. The ped pool has pedSlots slots, the object pool objectSlots; a slot
    // taken has generation 1 until it is given to another entity. A handle is (slot << 8) |
    // the slot's flag byte.
    static constexpr std::int32_t pedSlots = 16;
    static constexpr std::int32_t objectSlots = 4;
    std::uint32_t AddPed(std::int32_t slot, const std::string& name, Position at);
    // A ped record of the scene's own (the player) in a slot.
    void PutPed(std::int32_t slot, std::uint32_t ped);
    std::uint32_t AddObject(std::int32_t slot, const std::string& name, Position at);
    // The slot given to another entity: its generation stepped.
    void ReusePedSlot(std::int32_t slot);
    std::int32_t PedHandle(std::int32_t slot) const;
    std::int32_t ObjectHandle(std::int32_t slot) const;
    // Of the host's vehicle pool.
    std::int32_t VehicleHandle(std::int32_t slot) const;

    // --- The ground: flat surfaces over boxes of x and y, each of one island, found only
    // while that island's collision is loaded (command 0x3F7; Portland's at the start).
    // Buildings are what the first lookup finds; the plain lookup finds any surface.
    struct Surface {
        float x0, y0, x1, y1;
        float z;
        std::int32_t island;
        bool building;
    };
    void AddSurface(const Surface& surface) { surfaces_.push_back(surface); }
    std::int32_t LoadedIsland() const { return loadedIsland_; }

    // --- The host functions' work.
    std::uint32_t PoolEntity(const char* function, bool peds, std::int32_t handle);
    std::uint32_t PoolVehicle(std::int32_t handle);
    std::int32_t IslandAt(const float* xyz);
    float GroundAt3D(float x, float y, float z, std::uint8_t* found);
    float GroundAt(float x, float y);
    void LoadIsland(std::int32_t island);

  private:
    Radar() = default;
    struct Pool {
        std::uint32_t record = 0;
        std::uint32_t flags = 0;
        std::uint32_t slots = 0;
        std::int32_t slotCount = 0;
        std::uint32_t stride = 0;
        std::map<std::int32_t, std::uint32_t> entities;
    };
    void MakePool(Pool& pool, const std::string& name, std::int32_t slotCount,
                  std::uint32_t stride);
    static std::int32_t HandleIn(const Pool& pool, std::int32_t slot);
    bool HandleChecked(const char* function, std::uint32_t flags, std::int32_t slotCount,
                       std::int32_t handle);
    bool InGrid(const char* function, float x, float y);

    std::uint32_t table_ = 0;
    Pool peds_;
    Pool objects_;
    std::vector<Surface> surfaces_;
    std::int32_t loadedIsland_ = 1;
};

// The radar's host functions of one build, for the layout's jumps and traps.
std::vector<HostFunction> RadarFunctionsOf(const RadarAddresses& addresses);

}  // namespace e2e
