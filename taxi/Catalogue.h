#pragma once
// The fixed list of places a cab can be sent to, grouped by island, and the cursor rules
// that walk it while skipping locked islands at the block boundaries.

#include <array>
#include <cstdint>

namespace host {
class Host;
}

namespace taxi {

enum class Island : std::int32_t { Portland = 1, StauntonIsland = 2, ShoresideVale = 3 };

struct Destination {
    const char* name;
    // x, y, z stay together: the host is handed a pointer to the three of them.
    float x;
    float y;
    float z;
    float heading;  // radians, given to the cab when a skip places it here
    Island island;
};

inline constexpr int destinationCount = 24;
// The blocks: Portland 0..9, Staunton Island 10..19, Shoreside Vale 20..23.
inline constexpr std::int8_t lastPortlandIndex = 9;
inline constexpr std::int8_t lastStauntonIndex = 19;
inline constexpr std::int8_t lastIndex = 23;

using DestinationCatalogue = std::array<Destination, destinationCount>;
// Never changed after load, but not placed in read-only memory either: the host is handed
// pointers into it (a skip passes the entry's x, y, z), and the host's functions are not
// ours to promise they only read.
extern DestinationCatalogue destinationCatalogue;

// Callers only ever pass 0..23.
inline const Destination& CatalogueEntry(std::int8_t index) {
    return destinationCatalogue[static_cast<std::size_t>(index)];
}

bool IsIslandOpen(host::Host& host, std::int32_t island);
std::int8_t NextDestinationIndex(host::Host& host, std::int8_t index);
std::int8_t PreviousDestinationIndex(host::Host& host, std::int8_t index);
// The help message that explains a locked island, or nullptr for an island without one.
const char* BridgeMessage(std::int32_t island);

}  // namespace taxi
