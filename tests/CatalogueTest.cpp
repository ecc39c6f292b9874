// The destinations, the island locks and the cursor's ring through them.

#include <cstring>
#include <string>

#include "taxi/Catalogue.h"
#include "taxi/Texts.h"
#include "tests/sim/SimTest.h"

namespace taxi {
namespace {

// One cursor step each way from an index, with the islands locked or open as given.
struct CursorCase {
    // The flags are staunton first, then shoreside; in the rows below, the three numbers after
    // them are the start, the step right and the step left.
    bool staunton, shoreside;
    int from, right, left;
};

// GoogleTest builds a new fixture for each test, so the island flags a test sets on the inherited
// host do not reach the next one.
class CatalogueTest : public sim::SimTest {
  protected:
    // Taking the array by reference lets N be deduced, so the loop covers all rows without a
    // separate count.
    template <std::size_t N>
    void ExpectSteps(const DestinationCatalogue& places, const CursorCase (&cases)[N]) {
        for (const CursorCase& c : cases) {
            // Both flags are written for each case, since the host would otherwise keep those of
            // the row before.
            host.stauntonOpen = c.staunton;
            host.shoresideOpen = c.shoreside;
            // Indexes are std::int8_t in the catalogue's interface. The fullest catalogue built
            // here has 56 places, so the highest index, 55, fits.
            const auto from = static_cast<std::int8_t>(c.from);
            EXPECT_EQ(NextDestinationIndex(places, host, from), c.right)
                << "right from " << c.from << " S=" << c.staunton << " V=" << c.shoreside;
            EXPECT_EQ(PreviousDestinationIndex(places, host, from), c.left)
                << "left from " << c.from << " S=" << c.staunton << " V=" << c.shoreside;
        }
    }

    // The game's places alone.
    const DestinationCatalogue catalogue;
};

TEST_F(CatalogueTest, EntriesAreGroupedByIslandAndNamedAfterIt) {
    for (int i = 0; i < fixedDestinationCount; ++i) {
        const Destination& e = catalogue[static_cast<std::int8_t>(i)];
        // The block limits are written out as numbers instead of taken from the catalogue, so a
        // place moved across an island boundary is noticed.
        const Island island = i <= 9    ? Island::Portland
                              : i <= 19 ? Island::StauntonIsland
                                        : Island::ShoresideVale;
        const char* suffix = i <= 9    ? " (Portland)"
                             : i <= 19 ? " (Staunton Island)"
                                       : " (Shoreside Vale)";
        EXPECT_EQ(e.island, island) << i;
        const std::string name = e.name;
        // This has to be an ASSERT: with a name shorter than the suffix, the unsigned subtraction
        // below would wrap and substr would throw.
        ASSERT_GT(name.size(), std::strlen(suffix));
        EXPECT_EQ(name.substr(name.size() - std::strlen(suffix)), suffix) << i;
        EXPECT_LE(name.size(), FixedText::capacity) << "the label holds every name whole";
    }
}

// The floats are compared exactly, which works because the expected literals carry the f suffix
// and so round to the same float; a double literal such as 840.85 would not compare equal.
TEST_F(CatalogueTest, EveryEntryHoldsItsExactValues) {
    struct Case {
        int index;
        const char* name;
        float x, y, z, heading;
        std::int32_t island;
    };
    const Case cases[] = {
        {0, "Portland Safehouse (Portland)", 840.85f, -298.32f, 4.62f, 0.01f, 1},
        {1, "Luigi's Strip Club 7 (Portland)", 916.02f, -423.42f, 14.43f, 6.26f, 1},
        {2, "Ammu-Nation (Portland)", 1061.0f, -398.75f, 15.43f, 6.27f, 1},
        {3, "Hepburn Heights (Portland)", 916.75f, -220.75f, 5.42f, 6.27f, 1},
        {4, "Momma's Restaurante (Portland)", 1201.57f, -315.63f, 25.43f, 0.0f, 1},
        {5, "Salvatore's Gentlemen's Club (Portland)", 1360.56f, -297.43f, 50.5f, 3.11f, 1},
        {6, "Capital Autos (Portland)", 1201.37f, -82.1f, 12.88f, 0.0f, 1},
        {7, "Sweeney General Hospital (Portland)", 1131.44f, -596.82f, 15.38f, 0.0f, 1},
        {8, "Joey's Auto Painting (Portland)", 1200.06f, -868.87f, 15.54f, 2.34f, 1},
        {9, "Portland Docks (Portland)", 1348.96f, -809.79f, 14.54f, 3.11f, 1},
        {10, "Rise FM Headquarters (Staunton Island)", 199.93f, -476.29f, 26.5f, 5.79f, 2},
        {11, "Panlantic Construction Site (Staunton Island)", 456.71f, -364.64f, 21.75f, 0.0f, 2},
        {12, "Staunton Island War Memorial (Staunton Island)", 1.84f, -773.05f, 26.66f, 6.27f, 2},
        {13, "Love Media Building (Staunton Island)", 53.18f, -1536.72f, 26.74f, 3.15f, 2},
        {14, "Kenji's Casino (Staunton Island)", 391.17f, -1386.56f, 26.62f, 1.58f, 2},
        {15, "Asuka Kasen's Condo (Staunton Island)", 261.78f, -640.26f, 26.62f, 6.26f, 2},
        {16, "Liberty Campus (Staunton Island)", 116.93f, -278.82f, 16.9f, 6.26f, 2},
        {17, "Ammu-Nation (Staunton Island)", 346.9f, -706.55f, 26.46f, 4.69f, 2},
        {18, "Phil's Army Surplus (Staunton Island)", 166.27f, 93.73f, 16.46f, 1.56f, 2},
        {19, "Carson General Hospital (Staunton Island)", 205.41f, -51.41f, 20.71f, 1.56f, 2},
        {20, "Cartel Mansion (Shoreside Vale)", -362.31f, 237.64f, 60.05f, 1.53f, 3},
        {21, "Pike Creek LCPD Compound (Shoreside Vale)", -1261.43f, -52.24f, 58.29f, 1.58f, 3},
        {22, "Hope Medical College (Shoreside Vale)", -1274.26f, -62.58f, 58.27f, 4.67f, 3},
        {23, "North West Towers (Shoreside Vale)", -642.86f, -52.53f, 19.31f, 1.57f, 3},
    };
    static_assert(sizeof cases / sizeof cases[0] == 24, "every row of the catalogue");
    for (const Case& c : cases) {
        const Destination& e = catalogue[static_cast<std::int8_t>(c.index)];
        // The characters are compared, not the pointers, so it does not matter where the catalogue
        // keeps its names.
        EXPECT_STREQ(e.name, c.name) << c.index;
        EXPECT_EQ(e.x, c.x) << c.index;
        EXPECT_EQ(e.y, c.y) << c.index;
        EXPECT_EQ(e.z, c.z) << c.index;
        EXPECT_EQ(e.heading, c.heading) << c.index;
        // The numeric values 1, 2 and 3 are pinned because IsIslandOpen and BridgeMessage are
        // called with plain numbers.
        EXPECT_EQ(static_cast<std::int32_t>(e.island), c.island) << c.index;
    }
}

// Portland, island 1, is open even with both flags at zero; the flags concern islands 2 and 3
// alone.
TEST_F(CatalogueTest, IslandsOpenAsTheHostSays) {
    host.stauntonOpen = 0;
    host.shoresideOpen = 0;
    EXPECT_TRUE(IsIslandOpen(host, 1));
    EXPECT_FALSE(IsIslandOpen(host, 2));
    EXPECT_FALSE(IsIslandOpen(host, 3));
    host.stauntonOpen = 1;
    host.shoresideOpen = -7;  // any nonzero value
    EXPECT_TRUE(IsIslandOpen(host, 2));
    EXPECT_TRUE(IsIslandOpen(host, 3));
    // Both flags are set at this point, so these numbers are refused because they name no island,
    // not because of a lock.
    for (std::int32_t other : {0, 4, -1}) EXPECT_FALSE(IsIslandOpen(host, other)) << other;
}

TEST_F(CatalogueTest, CursorStepsSkipLockedIslandsOnlyAtBlockBoundaries) {
    // Going right, a lock matters on a block's last entry: from 9 the step is 10 if Staunton
    // Island is open, otherwise 0. Going left, it matters at 0 alone, which wraps to 23 if
    // Shoreside Vale is open, else to 19 or 9. Hence with only Shoreside Vale open, left from 20
    // gives 19.
    const CursorCase cases[] = {
        // both locked: the ring is 0..9
        {false, false, 9, 0, 8},
        {false, false, 0, 1, 9},
        {false, false, 5, 6, 4},
        // Staunton Island open: 0..19
        {true, false, 9, 10, 8},
        {true, false, 19, 0, 18},
        {true, false, 0, 1, 19},
        {true, false, 10, 11, 9},
        // both open: 0..23
        {true, true, 19, 20, 18},
        {true, true, 23, 0, 22},
        {true, true, 0, 1, 23},
        {true, true, 20, 21, 19},
        // only Shoreside Vale open: right stops at 9, left reaches back through 23
        {false, true, 9, 0, 8},
        {false, true, 0, 1, 23},
        {false, true, 20, 21, 19},
        // inside a block the step is one, whatever the locks
        {false, false, 14, 15, 13},
    };
    ExpectSteps(catalogue, cases);
}

// Catalogues with places of one's own, each test's its own.
class OwnDestinationsTest : public CatalogueTest {
  protected:
    // Names longer than maxOwnNameLength are cut. The loop writes no terminator, so it relies on a
    // new OwnDestination having a zero-filled name with room for one more character.
    static OwnDestination Place(const char* name, Island island, float x) {
        OwnDestination place;
        for (std::size_t i = 0; name[i] != '\0' && i < maxOwnNameLength; ++i)
            place.name[i] = name[i];
        place.x = x;
        // The fixed y, z and heading differ from each other and from the x values of the next
        // test, so fields copied in the wrong order would show.
        place.y = -1.5f;
        place.z = 3.25f;
        place.heading = 1.0f;
        place.island = island;
        return place;
    }
};

TEST_F(OwnDestinationsTest, EachPlaceEndsItsIslandsBlockAndTheGamesKeepTheirOrder) {
    // The islands are mixed on purpose: the places must be sorted into their blocks, while the two
    // for Portland keep the order in which they are given.
    const OwnDestination own[] = {
        Place("Lighthouse", Island::ShoresideVale, 1.0f),
        Place("Callahan Bridge", Island::Portland, 2.0f),
        Place("Stadium", Island::StauntonIsland, 3.0f),
        Place("Chinatown", Island::Portland, 4.0f),
    };
    const DestinationCatalogue c{own};
    // If a place were missing, index 27 would be past the end, so the test stops here instead of
    // reading on.
    ASSERT_EQ(c.OwnCount(), 4);
    EXPECT_EQ(c.Count(), 28);
    // Each own place pushes back the blocks after its own: Portland ends at 9 + 2 = 11, Staunton
    // Island at 19 + 2 + 1 = 22 and Shoreside Vale at 23 + 4 = 27.
    EXPECT_EQ(c.LastPortlandIndex(), 11);
    EXPECT_EQ(c.LastStauntonIndex(), 22);
    EXPECT_EQ(c.LastIndex(), 27);
    const char* names[] = {
        "Portland Safehouse (Portland)",
        "Portland Docks (Portland)",
        "Callahan Bridge (Portland)",
        "Chinatown (Portland)",
        "Rise FM Headquarters (Staunton Island)",
        "Carson General Hospital (Staunton Island)",
        "Stadium (Staunton Island)",
        "Cartel Mansion (Shoreside Vale)",
        "North West Towers (Shoreside Vale)",
        "Lighthouse (Shoreside Vale)",
    };
    // Paired with names by position, so both lists must stay equally long. They take the edges of
    // each block and the own places: the game's entry 10 is now at 12, and its entry 20 at 23.
    const int indexes[] = {0, 9, 10, 11, 12, 21, 22, 23, 26, 27};
    for (std::size_t i = 0; i < std::size(indexes); ++i) {
        EXPECT_STREQ(c[static_cast<std::int8_t>(indexes[i])].name, names[i]) << indexes[i];
    }
    const Destination& chinatown = c[11];
    EXPECT_EQ(chinatown.x, 4.0f);
    EXPECT_EQ(chinatown.y, -1.5f);
    EXPECT_EQ(chinatown.z, 3.25f);
    EXPECT_EQ(chinatown.heading, 1.0f);
    EXPECT_EQ(chinatown.island, Island::Portland);
    EXPECT_EQ(c[22].island, Island::StauntonIsland);
    EXPECT_EQ(c[23].island, Island::ShoresideVale);
}

// The boundaries must follow the catalogue's own last indexes and not the fixed 9, 19 and 23. With
// both islands locked, right from 9 now goes on to 10, and the wrap to 0 comes at 11.
TEST_F(OwnDestinationsTest, TheCursorSkipsAtEachBlocksLastEntry) {
    const OwnDestination own[] = {
        Place("A", Island::Portland, 0.0f),       Place("B", Island::Portland, 0.0f),
        Place("C", Island::StauntonIsland, 0.0f), Place("D", Island::ShoresideVale, 0.0f),
        Place("E", Island::ShoresideVale, 0.0f),  Place("F", Island::ShoresideVale, 0.0f),
    };
    const DestinationCatalogue c{own};
    ASSERT_EQ(c.OwnCount(), 6);  // P 0..11, S 12..22, V 23..29
    const CursorCase cases[] = {
        {false, false, 9, 10, 8},  // into the own places: no boundary yet
        {false, false, 11, 0, 10}, {false, false, 0, 1, 11},  {true, false, 11, 12, 10},
        {true, false, 22, 0, 21},  {true, false, 0, 1, 22},   {true, false, 12, 13, 11},
        {true, true, 19, 20, 18},  {true, true, 22, 23, 21},  {true, true, 29, 0, 28},
        {true, true, 0, 1, 29},    {true, true, 23, 24, 22},  {false, true, 11, 0, 10},
        {false, true, 0, 1, 29},   {false, true, 23, 24, 22},
    };
    ExpectSteps(c, cases);
}

TEST_F(OwnDestinationsTest, AtMostThirtyTwoAreTakenAndTheLongestNameFitsTheLabel) {
    // Of the 35 places one has no valid island, which leaves 34 for 32 slots. That the catalogue
    // still fills up shows that the rejected place uses no slot and that the last two are dropped.
    OwnDestination own[maxOwnDestinations + 3];
    for (OwnDestination& place : own) {
        place = Place("Forty characters of name, to the last ch", Island::StauntonIsland, 0.0f);
    }
    own[0].island = static_cast<Island>(4);  // no such island: left out
    // Checks the test's own premise: if the limit changed, the name would no longer be the longest
    // one allowed and the label check below would prove less.
    ASSERT_EQ(std::strlen(own[1].name.data()), maxOwnNameLength);
    const DestinationCatalogue c{own};
    EXPECT_EQ(c.OwnCount(), maxOwnDestinations);
    EXPECT_EQ(c.Count(), maxDestinationCount);
    // All accepted places are on Staunton Island, so its block alone grows, from ending at 19 to
    // ending at 51.
    EXPECT_EQ(c.LastStauntonIndex(), 19 + maxOwnDestinations);
    // Index 20 is the first own place, directly after the game's last one on Staunton Island. Its
    // 40 characters and the 18 of the longest island suffix make 58, which the label must hold.
    const std::string name = c[20].name;
    EXPECT_EQ(name, "Forty characters of name, to the last ch (Staunton Island)");
    EXPECT_LE(name.size(), FixedText::capacity);
    // Without them: the game's places alone, as ever.
    const DestinationCatalogue none{std::span<const OwnDestination>{}};
    EXPECT_EQ(none.OwnCount(), 0);
    EXPECT_EQ(none.Count(), fixedDestinationCount);
    // The same index that held an own place above is again the first entry of Shoreside Vale.
    EXPECT_STREQ(none[20].name, "Cartel Mansion (Shoreside Vale)");
    EXPECT_EQ(none.LastPortlandIndex(), 9);
    EXPECT_EQ(none.LastStauntonIndex(), 19);
}

// Islands without a bridge message give a null pointer, which a caller has to check for before
// using the result.
TEST_F(CatalogueTest, BridgeMessagesNameTheLockedIsland) {
    EXPECT_EQ(BridgeMessage(2), stauntonBridgeMessage);
    EXPECT_EQ(BridgeMessage(3), shoresideBridgeMessage);
    EXPECT_EQ(BridgeMessage(1), nullptr);
    EXPECT_EQ(BridgeMessage(0), nullptr);
}

}  // namespace
}  // namespace taxi
