#pragma once
// The places a cab can be sent to, grouped by island, and the cursor rules that walk them
// while skipping locked islands at the block boundaries. The 24 places of the game come
// first in each block; a player's own places, given at load, follow at the end of their
// island's block, so the blocks keep their order and the rules their shape.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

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

// The game's own places: Portland 0..9, Staunton Island 10..19, Shoreside Vale 20..23.
inline constexpr int fixedDestinationCount = 24;
// A player's own places, at most this many, each named with at most this many characters
// before the island's name in parentheses.
inline constexpr int maxOwnDestinations = 32;
inline constexpr std::size_t maxOwnNameLength = 40;
inline constexpr int maxDestinationCount = fixedDestinationCount + maxOwnDestinations;
static_assert(maxDestinationCount - 1 <= INT8_MAX, "catalogue indexes are signed bytes");

// A place of one's own as the settings give it: its name as shown without the island, and
// its heading already in radians.
struct OwnDestination {
    std::array<char, maxOwnNameLength + 1> name{};
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
    Island island = Island::Portland;
};

// The catalogue in force: the game's places, and a player's own given at its construction.
// The start-up builds the one the service uses, once, before the service exists, and hands it
// to the service, which only reads it; tests make their own.
class DestinationCatalogue {
  public:
    // The game's places alone.
    DestinationCatalogue();
    // The game's places, then each own place at the end of its island's block. Places beyond
    // maxOwnDestinations, or of no known island, are left out.
    explicit DestinationCatalogue(std::span<const OwnDestination> own);
    // An own place's name points into the catalogue itself.
    DestinationCatalogue(const DestinationCatalogue&) = delete;
    DestinationCatalogue& operator=(const DestinationCatalogue&) = delete;

    int Count() const { return count_; }
    // The own places taken.
    int OwnCount() const { return count_ - fixedDestinationCount; }
    // The last index of each block; a block always holds the game's own places.
    std::int8_t LastPortlandIndex() const { return static_cast<std::int8_t>(lastPortland_); }
    std::int8_t LastStauntonIndex() const { return static_cast<std::int8_t>(lastStaunton_); }
    std::int8_t LastIndex() const { return static_cast<std::int8_t>(count_ - 1); }

    // Callers only ever pass 0..LastIndex().
    const Destination& operator[](std::int8_t index) const {
        return entries_[static_cast<std::size_t>(index)];
    }

  private:
    // Into the block of the entry's island: the blocks that follow move up by one.
    void Append(const Destination& entry);

    // Not in read-only memory even in a const catalogue: the host is handed pointers into it
    // (a skip passes the entry's x, y, z), and the host's functions are not ours to promise
    // they only read.
    std::array<Destination, maxDestinationCount> entries_{};
    // "name (Staunton Island)": room for the longest name and the longest island.
    std::array<std::array<char, maxOwnNameLength + 20>, maxOwnDestinations> ownNames_{};
    int count_ = 0;
    // One below the block's first index while a block is empty.
    int lastPortland_ = -1;
    int lastStaunton_ = -1;
};

bool IsIslandOpen(host::Host& host, std::int32_t island);
// The cursor's ring through a catalogue: one step right or left from an index, over the
// islands the host has open; a locked island is skipped at its neighbour's block boundary.
std::int8_t NextDestinationIndex(const DestinationCatalogue& catalogue, host::Host& host,
                                 std::int8_t index);
std::int8_t PreviousDestinationIndex(const DestinationCatalogue& catalogue, host::Host& host,
                                     std::int8_t index);
// The help message that explains a locked island, or nullptr for an island without one.
const char* BridgeMessage(std::int32_t island);
// "Portland", "Staunton Island", "Shoreside Vale"; nullptr for any other value.
const char* IslandName(Island island);
// One of the game's own places by its index among them, 0 to fixedDestinationCount - 1,
// whatever places of one's own a catalogue adds.
const Destination& GameDestination(int index);

}  // namespace taxi
