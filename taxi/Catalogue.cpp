/*
 * Builds the ordered list of cab destinations and moves a cursor through it according to which
 * islands the host reports open. Construction feeds the game's table, then a player's own places,
 * through one insertion routine that keeps three contiguous island blocks and their end indexes.
 * The cursor steps rely on those ends: they ask the host about an island at a block boundary or at
 * the wrap from index 0, and elsewhere just move by one. The island lookups take values that may
 * match no island and answer those with null or false.
 */
#include "taxi/Catalogue.h"

#include <cstddef>

#include "host/Host.h"
#include "taxi/Texts.h"

namespace taxi {

namespace {
constexpr Island P = Island::Portland;
constexpr Island S = Island::StauntonIsland;
constexpr Island V = Island::ShoresideVale;

// Row order matters: GameDestination indexes this table directly, and Append keeps the order
// within a block. The two numberings part once own places are added: with one own Portland place,
// row 10 here sits at catalogue index 11. A missing row would still compile and leave an entry
// with a null name and island 0.
constexpr std::array<Destination, fixedDestinationCount> fixedDestinations = {{
    {"Portland Safehouse (Portland)", 840.85f, -298.32f, 4.62f, 0.01f, P},
    {"Luigi's Strip Club 7 (Portland)", 916.02f, -423.42f, 14.43f, 6.26f, P},
    {"Ammu-Nation (Portland)", 1061.0f, -398.75f, 15.43f, 6.27f, P},
    {"Hepburn Heights (Portland)", 916.75f, -220.75f, 5.42f, 6.27f, P},
    {"Momma's Restaurante (Portland)", 1201.57f, -315.63f, 25.43f, 0.0f, P},
    {"Salvatore's Gentlemen's Club (Portland)", 1360.56f, -297.43f, 50.5f, 3.11f, P},
    {"Capital Autos (Portland)", 1201.37f, -82.1f, 12.88f, 0.0f, P},
    {"Sweeney General Hospital (Portland)", 1131.44f, -596.82f, 15.38f, 0.0f, P},
    {"Joey's Auto Painting (Portland)", 1200.06f, -868.87f, 15.54f, 2.34f, P},
    {"Portland Docks (Portland)", 1348.96f, -809.79f, 14.54f, 3.11f, P},
    {"Rise FM Headquarters (Staunton Island)", 199.93f, -476.29f, 26.5f, 5.79f, S},
    {"Panlantic Construction Site (Staunton Island)", 456.71f, -364.64f, 21.75f, 0.0f, S},
    {"Staunton Island War Memorial (Staunton Island)", 1.84f, -773.05f, 26.66f, 6.27f, S},
    {"Love Media Building (Staunton Island)", 53.18f, -1536.72f, 26.74f, 3.15f, S},
    {"Kenji's Casino (Staunton Island)", 391.17f, -1386.56f, 26.62f, 1.58f, S},
    {"Asuka Kasen's Condo (Staunton Island)", 261.78f, -640.26f, 26.62f, 6.26f, S},
    {"Liberty Campus (Staunton Island)", 116.93f, -278.82f, 16.9f, 6.26f, S},
    {"Ammu-Nation (Staunton Island)", 346.9f, -706.55f, 26.46f, 4.69f, S},
    {"Phil's Army Surplus (Staunton Island)", 166.27f, 93.73f, 16.46f, 1.56f, S},
    {"Carson General Hospital (Staunton Island)", 205.41f, -51.41f, 20.71f, 1.56f, S},
    {"Cartel Mansion (Shoreside Vale)", -362.31f, 237.64f, 60.05f, 1.53f, V},
    {"Pike Creek LCPD Compound (Shoreside Vale)", -1261.43f, -52.24f, 58.29f, 1.58f, V},
    {"Hope Medical College (Shoreside Vale)", -1274.26f, -62.58f, 58.27f, 4.67f, V},
    {"North West Towers (Shoreside Vale)", -642.86f, -52.53f, 19.31f, 1.57f, V},
}};

}  // namespace

static_assert(offsetof(Destination, y) == offsetof(Destination, x) + sizeof(float) &&
                  offsetof(Destination, z) == offsetof(Destination, y) + sizeof(float),
              "the host reads x, y, z as three consecutive floats");

// A catalogue is built once, at start-up: cold, so that it is compiled for size, as the other
// start-up code is (cmake/ProductCode.cmake), while the cursor's steps below keep their speed.
[[gnu::cold]] DestinationCatalogue::DestinationCatalogue() {
    for (const Destination& entry : fixedDestinations) Append(entry);
}

// Delegating first puts the game's places in, so each block already has its end index when the own
// places arrive.
[[gnu::cold]] DestinationCatalogue::DestinationCatalogue(std::span<const OwnDestination> own)
    : DestinationCatalogue() {
    int taken = 0;
    for (const OwnDestination& place : own) {
        // Counts places taken, not places read, so skipped ones use up no room. The cap bounds
        // both ownNames_ and entries_ (24 + 32 = 56).
        if (taken == maxOwnDestinations) break;
        const char* island = IslandName(place.island);
        if (island == nullptr) continue;
        // The name as the game's places have it: "name (island)", cut to the room there is.
        auto& name = ownNames_[static_cast<std::size_t>(taken)];
        std::size_t at = 0;
        for (; at < maxOwnNameLength && place.name[at] != '\0'; ++at) name[at] = place.name[at];
        const auto put = [&](const char* text) {
            // The last byte stays free for the terminator. The longest case fits uncut: 40 + 2 +
            // 15 + 1 = 58 characters in 60 bytes.
            for (; *text != '\0' && at + 1 < name.size(); ++text) name[at++] = *text;
        };
        put(" (");
        put(island);
        put(")");
        name[at] = '\0';
        Append({name.data(), place.x, place.y, place.z, place.heading, place.island});
        ++taken;
    }
}

// For example, with 24 entries and block ends 9 and 19, a Portland place goes in at 10, old
// entries 10 to 23 move to 11 to 24, and the ends become 10 and 20. A Shoreside Vale place goes at
// the end and moves nothing.
[[gnu::cold]] void DestinationCatalogue::Append(const Destination& entry) {
    int at = count_;
    if (entry.island == Island::Portland) at = lastPortland_ + 1;
    if (entry.island == Island::StauntonIsland) at = lastStaunton_ + 1;
    // From the top down, so no entry is overwritten before it has been copied.
    for (int i = count_; i > at; --i)
        entries_[static_cast<std::size_t>(i)] = entries_[static_cast<std::size_t>(i - 1)];
    entries_[static_cast<std::size_t>(at)] = entry;
    ++count_;
    if (entry.island == Island::Portland) ++lastPortland_;
    // A Portland entry pushes the Staunton Island block up too, so its end moves for both islands.
    if (entry.island != Island::ShoresideVale) ++lastStaunton_;
}

const Destination& GameDestination(int index) {
    return fixedDestinations[static_cast<std::size_t>(index)];
}

const char* IslandName(Island island) {
    switch (island) {
        case Island::Portland:
            return "Portland";
        case Island::StauntonIsland:
            return "Staunton Island";
        case Island::ShoresideVale:
            return "Shoreside Vale";
    }
    return nullptr;
}

// Takes the raw number; one that names no island counts as closed.
bool IsIslandOpen(host::Host& host, std::int32_t island) {
    switch (static_cast<Island>(island)) {
        case Island::Portland:
            return true;
        case Island::StauntonIsland:
            return host.HostStauntonIslandOpen() != 0;
        case Island::ShoresideVale:
            return host.HostShoresideValeOpen() != 0;
    }
    return false;
}

std::int8_t NextDestinationIndex(const DestinationCatalogue& c, host::Host& host,
                                 std::int8_t index) {
    int next = index + 1;
    if (index == c.LastPortlandIndex()) {
        next = host.HostStauntonIslandOpen() != 0 ? c.LastPortlandIndex() + 1 : 0;
    } else if (index == c.LastStauntonIndex()) {
        next = host.HostShoresideValeOpen() != 0 ? c.LastStauntonIndex() + 1 : 0;
    }
    // Stepping past the last entry wraps to 0: with 24 places, 23 gives 24, then 0.
    return static_cast<std::int8_t>(next >= c.Count() ? 0 : next);
}

std::int8_t PreviousDestinationIndex(const DestinationCatalogue& c, host::Host& host,
                                     std::int8_t index) {
    if (index != 0) return static_cast<std::int8_t>(index - 1);
    // Shoreside Vale first: with it open the ring reaches back through Staunton Island.
    if (host.HostShoresideValeOpen() != 0) return c.LastIndex();
    return host.HostStauntonIslandOpen() != 0 ? c.LastStauntonIndex() : c.LastPortlandIndex();
}

const char* BridgeMessage(std::int32_t island) {
    switch (static_cast<Island>(island)) {
        case Island::StauntonIsland:
            return stauntonBridgeMessage;
        case Island::ShoresideVale:
            return shoresideBridgeMessage;
        case Island::Portland:
            break;
    }
    return nullptr;
}

}  // namespace taxi
