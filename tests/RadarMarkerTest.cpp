// The radar's marker as a destination, on its own: which markers qualify and which of them is
// the nearest, the handles a pool function may be given, the landing point and heading of a
// skip, and which surface is the ground.

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "taxi/Arithmetic.h"
#include "taxi/RadarMarker.h"
#include "tests/sim/SimTest.h"

namespace taxi {
namespace {

namespace radar = host::radar;
namespace kinds = host::radar::kinds;
namespace ped = host::ped;
using host::HostAddress;
using host::Vec3;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(RadarMarker, TheGroundGridIsMinus2000UpToBelow2000InXAndY) {
    struct Case {
        float x, y;
        bool in;
    };
    const Case cases[] = {
        {0, 0, true},
        {-2000.0f, -2000.0f, true},
        {1999.99988f, 1999.99988f, true},  // the last float below 2000
        {2000.0f, 0, false},
        {0, 2000.0f, false},
        {-2000.00012f, 0, false},
        {0, -2000.00012f, false},
        {nan, 0, false},
        {0, nan, false},
        {inf, 0, false},
        {0, -inf, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InGroundGrid(c.x, c.y), c.in) << c.x << ", " << c.y;
    }
}

TEST(RadarMarker, AHandleNamesATakenSlotOfThePoolWithItsOwnFlagByte) {
    struct Case {
        std::int32_t handle;
        std::int32_t slotCount;
        std::uint8_t flags;  // of the slot the index names
        bool names;
        bool matches;
    };
    const Case cases[] = {
        {0x0001, 8, 0x01, true, true},                                  // slot 0, generation 1
        {0x0705, 8, 0x05, true, true},                                  // the last slot
        {0x0805, 8, 0x05, false, true},                                 // one past the last
        {0x7FFFFF01, 8, 0x01, false, true},                             // far past it
        {static_cast<std::int32_t>(0xFFFFFF01), 8, 0x01, false, true},  // index -1
        {static_cast<std::int32_t>(0x80000001), 8, 0x01, false, true},  // the lowest index
        {0x0001, 0, 0x01, false, true},                                 // a pool of no slots
        {0x0002, 8, 0x03, true, false},  // the slot given to another since
        {0x0081, 8, 0x81, true, false},  // the slot free, the byte the same
        {0x0080, 8, 0x80, true, false},  // free, generation 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HandleNamesSlot(c.handle, c.slotCount), c.names) << std::hex << c.handle;
        EXPECT_EQ(HandleMatchesFlags(c.handle, c.flags), c.matches) << std::hex << c.handle;
    }
}

TEST(RadarMarker, TheSkipLandsEightShortOfTheMarkerOnTheLineFromTheTripsStart) {
    struct Case {
        Vec3 start;
        Vec3 marker;
        Vec3 landing;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 5}, {100, 0, 20}, {92, 0, 20}, "from the west: 8 west of it, at its height"},
        {{0, 0, 0}, {0, -100, 7}, {0, -92, 7}, "from the north"},
        {{100, 100, 0}, {130, 140, 0}, {125.2f, 133.6f, 0}, "a 3-4-5 line: 8 is (4.8, 6.4)"},
        {{0, 0, 0}, {8, 0, 0}, {8, 0, 0}, "8.0 apart: at the marker"},
        {{0, 0, 0}, {0, 8.00001f, 0}, {0, 8.00001f - 8.0f, 0}, "just over 8.0 apart: short of it"},
        {{5, 5, 0}, {5, 5, 30}, {5, 5, 30}, "right below it: at the marker"},
        {{3, 4, 500}, {6, 8, 0}, {6, 8, 0}, "5 apart in x and y, far in z: at the marker"},
        {{2040, 0, 0},
         {1999.5f, 0, 0},
         {1999.5f, 0, 0},
         "short of it would leave the grid: at the marker"},
        {{nan, 0, 0}, {10, 10, 10}, {10, 10, 10}, "no start to go by: at the marker"},
        {{-inf, 0, 0}, {10, 10, 10}, {10, 10, 10}, "an infinite start: at the marker"},
    };
    for (const Case& c : cases) {
        const Vec3 landing = LandingPoint(c.start, c.marker);
        EXPECT_FLOAT_EQ(landing.x, c.landing.x) << c.what;
        EXPECT_FLOAT_EQ(landing.y, c.landing.y) << c.what;
        EXPECT_EQ(landing.z, c.marker.z) << c.what;
    }
    // On the line, exactly 8.0 short in single precision where the numbers allow it.
    const Vec3 landing = LandingPoint({0, 0, 0}, {300, 400, 0});
    EXPECT_EQ(landing.x, 295.2f);
    EXPECT_EQ(landing.y, 393.6f);
}

TEST(RadarMarker, TheCabFacesTheWayFromTheTripsStartToTheMarker) {
    constexpr double pi = std::numbers::pi;
    struct Case {
        Vec3 to;
        float heading;
        const char* what;
    };
    // From the origin; 0 faces +y, a quarter turn faces -x.
    const Case cases[] = {
        {{0, 100, 0}, 0.0f, "north"},
        {{-100, 0, 0}, static_cast<float>(pi / 2), "west"},
        {{0, -100, 0}, static_cast<float>(pi), "south"},
        {{100, 0, 0}, static_cast<float>(3 * pi / 2), "east"},
        {{-50, 50, 0}, static_cast<float>(pi / 4), "north-west"},
        {{50, 50, 0}, static_cast<float>(7 * pi / 4), "north-east"},
        {{0, 0, 50}, 0.0f, "straight up: no direction, 0"},
        {{1e-30f, 1, 0}, 0.0f, "a hair east of north: just short of a whole turn, 0"},
        {{nan, 1, 0}, 0.0f, "no direction at all"},
    };
    for (const Case& c : cases) {
        const float heading = HeadingTowards({0, 0, 0}, c.to);
        EXPECT_EQ(heading, c.heading) << c.what;
        EXPECT_FALSE(std::signbit(heading)) << c.what << ": never -0";
        EXPECT_LT(heading, static_cast<float>(2 * pi)) << c.what;
    }
    EXPECT_EQ(HeadingTowards({10, 10, 0}, {10, 20, 0}), 0.0f) << "the start counts, not 0, 0";
    EXPECT_EQ(HeadingTowards({10, 10, 0}, {0, 10, 0}), static_cast<float>(pi / 2));
}

TEST(RadarMarker, TheFirstSurfaceCountsUnlessItLiesMoreThanFiveBelowTheMarker) {
    struct Case {
        std::uint8_t found;
        float surface;
        float z;
        bool counts;
    };
    const Case cases[] = {
        {1, 20.0f, 20.0f, true},   {1, 15.0f, 20.0f, true},      // 5.0 below
        {1, 14.99f, 20.0f, false}, {1, 21.5f, 20.0f, true},      // above it: a roof
        {0, 20.0f, 20.0f, false},  {2, 19.0f, 20.0f, true},      // any nonzero found
        {1, nan, 20.0f, false},    {1, -1000.0f, 20.0f, false},  // a tunnel far below
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SurfaceCounts(c.found, c.surface, c.z), c.counts)
            << int{c.found} << " " << c.surface << " at " << c.z;
    }
}

TEST(RadarMarker, TheLabelNamesTheMarkersIsland) {
    FixedText name;
    RadarMarkerName(2, name);
    EXPECT_STREQ(name.CStr(), "Radar marker (Staunton Island)");
    RadarMarkerName(1, name);
    EXPECT_STREQ(name.CStr(), "Radar marker (Portland)");
    RadarMarkerName(3, name);
    EXPECT_STREQ(name.CStr(), "Radar marker (Shoreside Vale)");
}

// The ground: the lookup from 2.0 above the marker, and the plain one when its surface does
// not count; each logged in its order.
class GroundTest : public sim::SimTest {};

TEST_F(GroundTest, TheFirstLookupStartsTwoAboveTheMarkerAndThePlainOneFollowsAMiss) {
    struct Case {
        std::uint8_t found;
        float surface;
        float ground;  // what the service takes
        bool plain;    // and whether it asked the plain lookup
        const char* what;
    };
    const Case cases[] = {
        {1, 9.5f, 9.5f, false, "a surface just below the marker"},
        {1, 11.0f, 11.0f, false, "a roof just above it"},
        {0, 0.0f, 35.0f, true, "a miss"},
        {1, 4.0f, 35.0f, true, "a tunnel more than 5.0 below"},
    };
    for (const Case& c : cases) {
        float askedZ = 0;
        host.groundAt3D = [&](float, float, float z, std::uint8_t* found) {
            askedZ = z;
            *found = c.found;
            return c.surface;
        };
        host.groundAt = [](float, float) { return 35.0f; };
        EXPECT_EQ(GroundNear(host, 100.5f, -200.25f, 10.0f), c.ground) << c.what;
        EXPECT_EQ(askedZ, 12.0f) << c.what;
        std::vector<std::string> want{"HostGroundAt3D(100.5, -200.25, 12)"};
        if (c.plain) want.push_back("HostGroundAt(100.5, -200.25)");
        EXPECT_EQ(host.TakeCalls(), want) << c.what;
    }
}

// The player rides a cab at the origin of Portland's zone; the pools hold what the markers
// name.
class FindMarkerTest : public sim::SimTest {
  protected:
    FindMarkerTest() {
        host.AddPlayer(1000);
        host.MakePool(4);
        cab = host.AddCab(0, "cab", {1000, -500, 10});
        host.MakePedPool(6);
        host.MakeObjectPool(3);
    }
    std::optional<RadarMarker> Find() { return FindRadarMarker(host, cab, host.playerPed); }
    void ExpectNone(const std::string& what) {
        EXPECT_FALSE(Find().has_value()) << what;
        EXPECT_THAT(host.Faults(), ::testing::IsEmpty()) << what;
    }

    HostAddress cab = host::none;
};

TEST_F(FindMarkerTest, NoMarkerInUseIsNoDestinationAndTheTableIsReadInOne) {
    EXPECT_FALSE(Find().has_value());
    EXPECT_EQ(host.radarReads, 1u);
    EXPECT_THAT(host.TakeCalls(), ::testing::IsEmpty());
}

TEST_F(FindMarkerTest, APlaceMarkerIsItsPlaceWithItsIsland) {
    host.SetPlaceMarker(7, {200, -700, 26.5f});
    const std::optional<RadarMarker> found = Find();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->position, (Vec3{200, -700, 26.5f}));
    EXPECT_EQ(found->island, 2);
}

TEST_F(FindMarkerTest, AMarkerThatIsNotADestinationIsNone) {
    struct Case {
        const char* what;
        void (*set)(sim::SimHost& host, HostAddress marker);
    };
    const Case cases[] = {
        {"not in use",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::inUse, std::uint8_t{0}); }},
        {"shown on the map only",
         [](sim::SimHost& h, HostAddress m) {
             h.Poke(m, radar::display, radar::displays::markerOnly);
         }},
        {"shown nowhere",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::display, radar::displays::none); }},
        {"a display the host has no name for",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::display, std::uint16_t{4}); }},
        {"an icon: a safehouse or a shop",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::icon, std::uint16_t{12}); }},
        {"a contact point",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::kind, kinds::contactPoint); }},
        {"of no kind", [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::kind, kinds::none); }},
        {"of a kind the host has no name for",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::kind, std::uint32_t{6}); }},
        {"x at 2000, off the grid",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::placeX, 2000.0f); }},
        {"y below -2000",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::placeY, -2000.5f); }},
        {"x not a number",
         [](sim::SimHost& h, HostAddress m) {
             h.Poke(m, radar::placeX, std::numeric_limits<float>::quiet_NaN());
         }},
        {"z not finite", [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::placeZ, inf); }},
        {"high above every zone",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::placeZ, 500.0f); }},
        {"in the sea, outside every zone",
         [](sim::SimHost& h, HostAddress m) { h.Poke(m, radar::placeY, 1500.0f); }},
    };
    for (const Case& c : cases) {
        host.SetPlaceMarker(3, {1100, -600, 12});
        ASSERT_TRUE(Find().has_value()) << c.what << ": the marker before";
        c.set(host, host.MarkerRecord(3));
        ExpectNone(c.what);
    }
}

TEST_F(FindMarkerTest, AnEntitysMarkerIsWhereTheEntityStandsNotWhereTheRecordSays) {
    host.AddVehicle(2, "car", 90, {1200, -300, 8});
    host.SetEntityMarker(0, kinds::car, host.VehicleHandle(2));
    ASSERT_TRUE(Find().has_value());
    EXPECT_EQ(Find()->position, (Vec3{1200, -300, 8}));

    const HostAddress walker = host.AddPoolPed(4, "walker", {-600, 100, 20});
    host.SetEntityMarker(0, kinds::person, host.PedHandle(4));
    ASSERT_TRUE(Find().has_value());
    EXPECT_EQ(Find()->position, (Vec3{-600, 100, 20}));
    EXPECT_EQ(Find()->island, 3);

    host.AddPoolObject(2, "crate", {300, -900, 15});
    host.SetEntityMarker(0, kinds::object, host.ObjectHandle(2));
    ASSERT_TRUE(Find().has_value());
    EXPECT_EQ(Find()->position, (Vec3{300, -900, 15}));

    // A person in a vehicle is where the vehicle is; the byte says whether the ped sits in it.
    const HostAddress van = host.AddVehicle(3, "van", 90, {1500, -100, 9});
    host.Poke(walker, ped::currentVehicle, van);
    host.SetEntityMarker(0, kinds::person, host.PedHandle(4));
    EXPECT_EQ(Find()->position, (Vec3{-600, 100, 20})) << "the vehicle left behind";
    host.Poke(walker, ped::inVehicle, std::uint8_t{1});
    EXPECT_EQ(Find()->position, (Vec3{1500, -100, 9})) << "in the van";
    // A person riding in the cab rides with the player.
    host.Poke(walker, ped::currentVehicle, cab);
    ExpectNone("a person riding in the cab");
    // In and with no vehicle named: where the person is.
    host.Poke(walker, ped::currentVehicle, host::none);
    EXPECT_EQ(Find()->position, (Vec3{-600, 100, 20}));
}

TEST_F(FindMarkerTest, TheCabAndThePlayerAreNoDestinations) {
    host.SetEntityMarker(0, kinds::car, host.VehicleHandle(0));
    ExpectNone("the cab's marker");
    host.PutInPedPool(1, host.playerPed);
    host.SetPosition(host.playerPed, {1000, -500, 10});
    host.SetEntityMarker(0, kinds::person, host.PedHandle(1));
    ExpectNone("the player's marker");
    host.Poke(host.playerPed, ped::currentVehicle, cab);
    host.Poke(host.playerPed, ped::inVehicle, std::uint8_t{1});
    ExpectNone("the player in the cab");
}

// The host's pool functions index their pool unchecked: a handle outside the pool, or of a
// slot given to another entity, or of a free one, is never handed to them (the simulated host
// faults when it is).
TEST_F(FindMarkerTest, AHandleOfNoTakenSlotOfItsPoolIsNeverHandedToThePoolFunction) {
    host.AddVehicle(1, "car", 90, {1200, -300, 8});
    const std::int32_t car = host.VehicleHandle(1);
    host.AddPoolPed(2, "walker", {1100, -400, 8});
    const std::int32_t walker = host.PedHandle(2);
    struct Case {
        std::uint32_t kind;
        std::int32_t handle;
        const char* what;
    };
    const Case cases[] = {
        {kinds::car, car + 0x01, "the car's slot given to another car since"},
        {kinds::car, (4 << 8) | 0x01, "an index one past the pool's 4 slots"},
        {kinds::car, static_cast<std::int32_t>(0xFFFFFF01), "a negative index"},
        {kinds::car, 0x7FFFFF01, "an index far past the pool"},
        {kinds::person, walker + 0x100, "the next ped slot, which is free"},
        {kinds::person, (6 << 8) | 0x01, "an index one past the ped pool's 6 slots"},
        {kinds::person, static_cast<std::int32_t>(0x80000001), "the lowest index"},
        {kinds::object, (1 << 8) | 0x01, "a free object slot"},
        {kinds::object, (3 << 8) | 0x01, "an index past the object pool"},
    };
    for (const Case& c : cases) {
        host.SetEntityMarker(5, c.kind, c.handle);
        ExpectNone(c.what);
    }
    // A slot freed keeps its generation with the free bit: the handle's byte matches but for
    // that bit.
    host.FreeSlot(1);
    host.SetEntityMarker(5, kinds::car, car);
    ExpectNone("the car's slot freed");
    host.SetEntityMarker(5, kinds::car, (1 << 8) | 0x81);
    ExpectNone("a handle of the freed slot's very byte, free bit and all");
    // And the same handles with their slots as they were name their entities.
    host.SetEntityMarker(5, kinds::person, walker);
    EXPECT_TRUE(Find().has_value());
}

TEST_F(FindMarkerTest, APoolThatIsNotThereNamesNothing) {
    sim::SimHost bare;
    bare.onFault = [](const std::string& fault) { ADD_FAILURE() << "host fault: " << fault; };
    bare.AddPlayer(0);
    bare.MakePool(1);
    const HostAddress bareCab = bare.AddCab(0, "cab", {1000, -500, 10});
    bare.SetEntityMarker(0, kinds::person, 0x0001);
    bare.SetEntityMarker(1, kinds::object, 0x0001);
    EXPECT_FALSE(FindRadarMarker(bare, bareCab, bare.playerPed).has_value());
}

TEST_F(FindMarkerTest, OfSeveralTheNearestToTheCabCountsAndOfTwoAsNearTheFirst) {
    host.SetPlaceMarker(2, {1000, -900, 10});     // 400 away
    host.SetPlaceMarker(9, {1000, -300, 10});     // 200 away
    host.SetPlaceMarker(31, {1300, -500, 10});    // 300 away
    host.SetPlaceMarker(20, {1000, -500, 5000});  // nearer in x and y, but in no zone
    EXPECT_EQ(Find()->position, (Vec3{1000, -300, 10}));
    host.SetPlaceMarker(4, {1000, -700, 10});  // as far as the one in record 9, and first
    EXPECT_EQ(Find()->position, (Vec3{1000, -700, 10}));
    host.ClearMarker(4);
    host.ClearMarker(9);
    EXPECT_EQ(Find()->position, (Vec3{1300, -500, 10}));
    // The cab is asked where it is once, however many qualify.
    const std::uint64_t before = host.queryCount;
    Find();
    // The table, the island of each of the three markers in the grid (two qualify), one
    // position of the cab.
    EXPECT_EQ(host.queryCount - before, 1u + 3u + 1u);
}

}  // namespace
}  // namespace taxi
