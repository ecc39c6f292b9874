#pragma once
// The radar's marker as a destination: which of the host's markers may be one, the nearest of
// them to the cab, and where a skip to it puts the cab. Every mission shows the player where
// to go with a marker (a place, a car, a person, an object); the menu offers the nearest one
// after the ring of places.

#include <cstdint>
#include <optional>

#include "host/Host.h"
#include "host/HostTypes.h"
#include "taxi/Texts.h"

namespace taxi {

// The menu's entry for the marker. No index of the catalogue: it stands after the ring's
// last entry, wherever the cursor's walk wraps.
inline constexpr std::int8_t radarMarkerIndex = -1;

// The ground lookups' range in x and y, [-2000, 2000); NaN and the infinities lie outside it.
bool InGroundGrid(float x, float y);

// The pool slot a handle names: its index (the handle shifted right as a signed value) inside
// a pool of slotCount slots, the slot taken (flags' free bit clear) and its flag byte the
// handle's. Only then may a pool function be handed it.
bool HandleNamesSlot(std::int32_t handle, std::int32_t slotCount);
bool HandleMatchesFlags(std::int32_t handle, std::uint8_t slotFlags);

struct RadarMarker {
    host::Vec3 position;
    std::int32_t island = 0;  // 1 to 3, as Island numbers them
};

// Of the radar's markers that qualify, the nearest to the cab (the first of those at the same
// distance); none when none does. A marker qualifies when it is in use, shown on the radar,
// not a fixed icon, and of a place or of an entity that its handle names in its pool: not the
// cab, not the player, not a person riding in the cab. The position, the entity's own for an
// entity (its vehicle's for a person in one), must lie in the ground grid and in an island's
// zone. Reads the host's records; no host call but the pool functions, HostEntityPosition and
// HostIslandAt.
std::optional<RadarMarker> FindRadarMarker(host::Host& host, host::HostAddress cab,
                                           host::HostAddress player);

// "Radar marker (Staunton Island)": the entry's label, with its island as the other places
// show theirs.
void RadarMarkerName(std::int32_t island, FixedText& name);

// The landing point of a skip from start to the marker: 8.0 short of it on the straight line
// in x and y, at the marker's z; the marker itself when the two are 8.0 or less apart in x
// and y, or when the point short of it would leave the ground grid.
host::Vec3 LandingPoint(host::Vec3 start, host::Vec3 marker);
inline constexpr float landingShortOfMarker = 8.0f;

// The heading that faces the way from one point to the other, atan2(-(dx), dy), in [0, 2 pi).
float HeadingTowards(host::Vec3 from, host::Vec3 to);

// Whether the building surface the first lookup found is the ground at a marker of height z:
// not more than 5.0 below it. A marker's stored height may be the 20.0 of an island whose
// collision was not loaded, and then the lookup from just above it would find a tunnel.
bool SurfaceCounts(std::uint8_t found, float surface, float z);
// The ground at (x, y) near height z: the first lookup from 2.0 above z, and the plain one when
// that one's surface does not count. x and y must lie in the ground grid.
float GroundNear(host::Host& host, float x, float y, float z);

}  // namespace taxi
