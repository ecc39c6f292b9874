// The radar's marker in a ride: its entry in the cursor's walk after the ring's last entry, the
// confirm that reads it again and its refusals, the trip to where it stood then, the menu
// reopened after such a trip, and the skip that lands short of it on its island.

#include <numbers>
#include <string>
#include <vector>

#include "taxi/RadarMarker.h"
#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
namespace vehicle = host::vehicle;
namespace kinds = host::radar::kinds;
using host::HostAddress;
using host::Vec3;
using Calls = std::vector<std::string>;

constexpr const char* menuSound = "HostPlaySound(160, 0)";
constexpr Vec3 cabAt{1000, -500, 10};
constexpr Vec3 markerAt{1100, -700, 12};  // Portland, 223.6 from the cab

// The player rides a held cab in Portland, the menu closed, no trip yet.
class MarkerRideTest : public sim::TaxiTest {
  protected:
    MarkerRideTest() {
        host.AddPlayer(1000, pedstate::riding);
        host.MakePool(2);
        cab = host.AddCab(0, "cab", cabAt);
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{11});
        state.playerPed = host.playerPed;
        Held(cab);
    }
    // A key pressed in a frame of its own, past every gate since the one before.
    void Press(int virtualKey) { FrameWithKey(clock += 400, virtualKey); }
    void OpenMenu() {
        Press(key::menuW);
        ASSERT_TRUE(state.destinationLabel.visible);
        host.calls.clear();
    }
    const char* Label() const { return state.destinationLabel.text.CStr(); }
    // The cursor stepped by the key, and the label it shows.
    std::string Step(int virtualKey) {
        Press(virtualKey);
        return Label();
    }

    HostAddress cab = host::none;
    std::uint32_t clock = 1000;
};

TEST_F(MarkerRideTest, TheEntryStandsAfterTheRingsLastEntryAtBothEnds) {
    struct Case {
        std::int32_t staunton, shoreside;
        const char* last;  // the ring's last entry
    };
    const Case cases[] = {
        {0, 0, "Portland Docks (Portland)"},
        {1, 0, "Carson General Hospital (Staunton Island)"},
        {1, 1, "North West Towers (Shoreside Vale)"},
        {0, 1, "North West Towers (Shoreside Vale)"},
    };
    host.SetPlaceMarker(5, markerAt);
    for (const Case& c : cases) {
        const std::string islands = std::to_string(c.staunton) + ", " + std::to_string(c.shoreside);
        host.stauntonOpen = c.staunton;
        host.shoresideOpen = c.shoreside;
        state.selectedIndex = 0;
        OpenMenu();
        EXPECT_EQ(Step(key::left), "Radar marker (Portland)") << islands << ": left from 0";
        EXPECT_EQ(state.selectedIndex, radarMarkerIndex);
        EXPECT_THAT(host.TakeCalls(), ElementsAre(menuSound));
        EXPECT_EQ(Step(key::left), c.last) << islands << ": left from the marker";
        EXPECT_EQ(Step(key::right), "Radar marker (Portland)") << islands << ": right from it";
        EXPECT_EQ(Step(key::right), "Portland Safehouse (Portland)")
            << islands << ": right from the marker";
        EXPECT_EQ(state.selectedIndex, 0);
        Press(key::menuW);  // closed
    }
}

TEST_F(MarkerRideTest, WithNoMarkerToOfferTheWalkIsTheRingAlone) {
    struct Case {
        const char* what;
        void (*set)(sim::SimHost& host);
    };
    const Case cases[] = {{"no marker in use", [](sim::SimHost&) {}},
                          {"a marker on Staunton Island, closed",
                           [](sim::SimHost& h) {
                               h.SetPlaceMarker(0, {200, -700, 26});
                           }},
                          {"a marker on Shoreside Vale, closed",
                           [](sim::SimHost& h) {
                               h.SetPlaceMarker(0, {-700, 0, 20});
                           }},
                          {"a contact point", [](sim::SimHost& h) {
                               h.SetPlaceMarker(0, markerAt);
                               h.Poke(h.MarkerRecord(0), host::radar::kind, kinds::contactPoint);
                           }}};
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < host::radar::markerCount; ++i) host.ClearMarker(i);
        c.set(host);
        state.selectedIndex = 0;
        OpenMenu();
        EXPECT_EQ(Step(key::left), "Portland Docks (Portland)") << c.what;
        EXPECT_EQ(Step(key::right), "Portland Safehouse (Portland)") << c.what;
        Press(key::menuW);
    }
    // The marker's island opens: the marker is on offer.
    host.stauntonOpen = 1;
    host.SetPlaceMarker(0, {200, -700, 26});
    OpenMenu();
    EXPECT_EQ(Step(key::left), "Radar marker (Staunton Island)");
}

TEST_F(MarkerRideTest, TurnedOffTheMarkerIsNeverOfferedNorLookedAt) {
    sim::RecordingSeam seam;
    TaxiState off;
    TaxiManager service(host, off, seam, catalogue, DefaultKeyMap(), DefaultPadMap(), 1, false);
    off.playerPed = host.playerPed;
    sim::HoldInState(host, off, cab);
    host.SetPlaceMarker(0, markerAt);
    const auto press = [&](int virtualKey) {
        host.clock = clock += 300;
        host.SetKey(virtualKey, true);
        seam.Raise(host::HostEvent::Process);
        host.SetKey(virtualKey, false);
    };
    press(key::menuW);
    press(key::left);
    EXPECT_STREQ(off.destinationLabel.text.CStr(), "Portland Docks (Portland)");
    press(key::right);
    EXPECT_STREQ(off.destinationLabel.text.CStr(), "Portland Safehouse (Portland)");
    EXPECT_EQ(host.radarReads, 0u);
}

// No marker work in a frame without a menu step or a confirm: the radar is read in a step
// only where the walk could reach the marker's entry, and in a confirm of it.
TEST_F(MarkerRideTest, TheRadarIsReadOnlyInAStepAtTheRingsEndOrAConfirmOfTheMarker) {
    host.SetPlaceMarker(0, markerAt);
    struct Moment {
        int key;  // 0: none
        std::uint64_t reads;
        const char* what;
    };
    const Moment moments[] = {
        {0, 0, "riding, the menu closed"},
        {key::menuW, 0, "the menu opens on entry 0"},
        {0, 0, "the menu open, no key"},
        {key::right, 0, "right to entry 1"},
        {key::left, 0, "left to entry 0"},
        {key::left, 1, "left from entry 0: to the marker"},
        {0, 0, "on the marker, no key"},
        {key::right, 0, "right from the marker to 0: no look needed"},
        {key::left, 1, "left to the marker again"},
        {key::left, 0, "left from the marker to the ring's last: no look needed"},
        {key::right, 1, "right from the ring's last"},
        {key::confirmDown, 1, "the confirm of the marker"},
        {0, 0, "the trip under way"},
    };
    for (const Moment& f : moments) {
        const std::uint64_t before = host.radarReads;
        if (f.key == 0) {
            Frame(clock += 300);
        } else {
            Press(f.key);
        }
        EXPECT_EQ(host.radarReads - before, f.reads) << f.what;
    }
    ASSERT_TRUE(state.tripActive);
    Frame(clock += 6000);
    ASSERT_FALSE(state.destinationLabel.visible) << "the trip's label has gone";
    const std::uint64_t before = host.radarReads;
    state.selectedIndex = 3;
    state.tripDestinationIndex = 3;
    Press(key::menuW);
    Press(key::confirmDown);
    EXPECT_EQ(host.radarReads, before) << "a confirm of a place of the catalogue";
}

TEST_F(MarkerRideTest, TheConfirmStartsTheTripToWhereTheMarkerIsThenAndTheTripKeepsIt) {
    host.SetPlaceMarker(0, markerAt);
    OpenMenu();
    Step(key::left);
    // It moves before the confirm: the confirm finds it where it is now.
    host.SetPlaceMarker(0, {1050.5f, -750.25f, 14});
    host.calls.clear();
    Press(key::confirmDown);
    ASSERT_TRUE(state.tripActive);
    ASSERT_EQ(host.HandleOf(cab), 1);
    // 1050.5, -750.25 and 14 as the command's reals: sixteenths, 16808, -12004, 224.
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre(menuSound, "ScriptCommand(66 04 01 01 00 00 00 01 01 00 00 00)",
                            "ScriptCommand(C2 02 01 01 00 00 00 06 A8 41 06 1C D1 06 E0 00)",
                            "HostVehicleSetMissionFlag(cab, 1)"));
    EXPECT_EQ(state.tripDestinationIndex, radarMarkerIndex);
    EXPECT_EQ(state.tripTarget, (Vec3{1050.5f, -750.25f, 14}));
    EXPECT_EQ(state.tripStart, cabAt);
    EXPECT_EQ(state.tripIsland, 1);
    EXPECT_EQ(host.Peek(cab, vehicle::targetX), 1050.5f);
    EXPECT_EQ(host.Peek(cab, vehicle::targetY), -750.25f);
    EXPECT_EQ(host.Peek(cab, vehicle::targetZ), 14.0f);
    EXPECT_STREQ(Label(), "Radar marker (Portland)");
    EXPECT_EQ(state.destinationLabel.colour, confirmTextColour);
    EXPECT_EQ(host.Money(), 1000) << "the fare is taken on arrival";

    // The marker moves on, and goes: the trip is to where it stood at the confirm.
    host.SetPlaceMarker(0, {1500, -200, 10});
    Frame(clock += 300);
    host.ClearMarker(0);
    Frame(clock += 300);
    EXPECT_EQ(state.tripTarget, (Vec3{1050.5f, -750.25f, 14}));
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    // The arrival: the leg from the trip's start to where the cab stands, 260 units.
    host.SetPosition(cab, {1000, -760, 10});
    host.Poke(cab, vehicle::driveStatus, std::uint8_t{0});
    Frame(clock += 300);
    EXPECT_FALSE(state.tripActive);
    EXPECT_EQ(host.Money(), 1000 - 26);
}

TEST_F(MarkerRideTest, TheConfirmRefusesAsForAnyPlaceAndAMarkerGoneSaysSo) {
    host.stauntonOpen = 1;
    host.SetPlaceMarker(0, markerAt);
    OpenMenu();
    Step(key::left);
    host.calls.clear();
    struct Case {
        const char* what;
        void (*set)(sim::SimHost& host);
        const char* message;
    };
    const Case cases[] = {
        {"gone", [](sim::SimHost& h) { h.ClearMarker(0); }, "The radar marker is gone."},
        {"no longer on the radar",
         [](sim::SimHost& h) {
             h.Poke(h.MarkerRecord(0), host::radar::display, host::radar::displays::markerOnly);
         },
         "The radar marker is gone."},
        {"moved to Staunton Island, closed since",
         [](sim::SimHost& h) {
             h.SetPlaceMarker(0, {200, -700, 26});
             h.stauntonOpen = 0;
         },
         "When the Callahan Bridge is repaired or the tunnel constructions are finished you will "
         "be able to go to Staunton Island."},
        {"20.0 from the cab",
         [](sim::SimHost& h) {
             h.SetPlaceMarker(0, {1000, -520, 10});
         },
         "You are too close to the destination."},
        {"beyond the player's money",
         [](sim::SimHost& h) {
             h.SetPlaceMarker(0, {1000, -1000, 10});  // 500 units: $50
             h.SetMoney(49);
         },
         "You don't have enough money for: Radar marker (Portland)"},
    };
    for (const Case& c : cases) {
        host.SetPlaceMarker(0, markerAt);
        host.stauntonOpen = 1;
        host.SetMoney(1000);
        c.set(host);
        Press(key::confirmDown);
        EXPECT_THAT(host.TakeCalls(),
                    ElementsAre("HostHelpText(\"" + std::string(c.message) + "\", 1)"))
            << c.what << ": no sound, no drive";
        EXPECT_FALSE(state.tripActive) << c.what;
        EXPECT_EQ(state.selectedIndex, radarMarkerIndex) << c.what << ": the cursor stays";
        EXPECT_STREQ(Label(), "Radar marker (Portland)") << c.what << ": the menu stays open";
    }
    // $50 is enough.
    host.SetPlaceMarker(0, {1000, -1000, 10});
    host.SetMoney(50);
    Press(key::confirmDown);
    EXPECT_TRUE(state.tripActive);
}

TEST_F(MarkerRideTest, TheMenuReopenedAfterAMarkerTripShowsTheMarkerOrElseEntry0) {
    host.SetPlaceMarker(0, markerAt);
    OpenMenu();
    Step(key::left);
    Press(key::confirmDown);
    ASSERT_TRUE(state.tripActive);
    Press(key::menuW);
    ASSERT_FALSE(state.destinationLabel.visible);

    Press(key::menuW);
    EXPECT_STREQ(Label(), "Radar marker (Portland)") << "a marker qualifies";
    EXPECT_EQ(state.selectedIndex, radarMarkerIndex);
    Press(key::menuW);

    // Another marker now, on Staunton Island: the entry is that one's.
    host.stauntonOpen = 1;
    host.SetPlaceMarker(0, {200, -700, 26});
    Press(key::menuW);
    EXPECT_STREQ(Label(), "Radar marker (Staunton Island)");
    Press(key::menuW);

    host.ClearMarker(0);
    Press(key::menuW);
    EXPECT_STREQ(Label(), "Portland Safehouse (Portland)") << "none qualifies: entry 0";
    EXPECT_EQ(state.selectedIndex, 0) << "and the cursor with it";
    EXPECT_EQ(state.tripDestinationIndex, radarMarkerIndex) << "the trip is still the marker's";
    EXPECT_EQ(Step(key::right), "Luigi's Strip Club 7 (Portland)");
}

// The trip to a marker on Staunton Island, 800 units west of the cab, and the skip.
class MarkerSkipTest : public MarkerRideTest {
  protected:
    MarkerSkipTest() {
        host.stauntonOpen = 1;
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{2});
    }
    void TripTo(Vec3 marker) {
        host.SetPlaceMarker(0, marker);
        OpenMenu();
        Step(key::left);
        Press(key::confirmDown);
        ASSERT_TRUE(state.tripActive);
        // The marker moves on: the skip goes to where the trip was started to.
        host.SetPlaceMarker(0, {1500, -200, 10});
        host.calls.clear();
    }
    // The skip key once its gate is open, and the move 1500 ms later.
    Calls SkipMove() {
        FrameWithKey(clock += 600, key::skip);
        EXPECT_TRUE(state.skipActive);
        host.calls.clear();
        Frame(clock += 1501);
        return host.TakeCalls();
    }
};

TEST_F(MarkerSkipTest, TheCabLandsEightShortOfTheMarkerOnItsIslandFacingTheWayThere) {
    TripTo({200, -500, 26});
    host.groundAt3D = [](float, float, float, std::uint8_t* found) {
        *found = 1;
        return 25.5f;
    };
    EXPECT_THAT(
        SkipMove(),
        ElementsAre("HostTeleportBegin(cab)", "ScriptCommand(F7 03 01 02 00 00 00)",
                    "HostSceneStepA((208, -500, 26))", "HostSceneStepB((208, -500, 26), cab)",
                    "HostGroundAt3D(208, -500, 28)", "HostPlaceVehicle(cab, 208, -500, 26.5)",
                    "HostSetHeading(cab, " +
                        sim::FormatFloat(static_cast<float>(std::numbers::pi / 2)) + ")",
                    "HostTeleportEnd()"));
    EXPECT_FALSE(state.skipActive);
    EXPECT_EQ(host.PositionOf(cab), (Vec3{208, -500, 26.5f}));
    // The fade-in: the arrival charges the leg to where the cab stands, 792 units.
    Frame(clock += 1000);
    EXPECT_FALSE(state.tripActive);
    EXPECT_EQ(host.Money(), 1000 - 79);
}

TEST_F(MarkerSkipTest, TheGroundIsThePlainLookupsWhenTheFirstMissesOrFindsATunnel) {
    struct Case {
        std::uint8_t found;
        float surface;
        const char* what;
    };
    const Case cases[] = {
        {0, 0.0f, "a miss: the marker's 20.0 of an island that was not loaded, below a hill"},
        {1, 14.9f, "a tunnel more than 5.0 below the marker"},
    };
    for (const Case& c : cases) {
        Reset();
        Held(cab);
        state.selectedIndex = 0;  // the cursor survives a reset
        host.SetPosition(cab, cabAt);
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{2});
        clock += 10000;
        TripTo({200, -500, 20});
        host.groundAt3D = [&](float, float, float, std::uint8_t* found) {
            *found = c.found;
            return c.surface;
        };
        host.groundAt = [](float, float) { return 34.0f; };
        const Calls move = SkipMove();
        ASSERT_EQ(move.size(), 9u) << c.what;
        EXPECT_EQ(move[4], "HostGroundAt3D(208, -500, 22)") << c.what;
        EXPECT_EQ(move[5], "HostGroundAt(208, -500)") << c.what;
        EXPECT_EQ(move[6], "HostPlaceVehicle(cab, 208, -500, 35)") << c.what;
    }
}

TEST_F(MarkerSkipTest, AMarkerEightOrLessAwayInXAndYIsLandedOnItself) {
    // On a roof right above the cab, 30 up: far enough for the trip, not for a landing short.
    TripTo({1003, -496, 40});
    host.groundAt3D = [](float, float, float, std::uint8_t* found) {
        *found = 1;
        return 39.5f;
    };
    const Calls move = SkipMove();
    ASSERT_EQ(move.size(), 8u);
    EXPECT_EQ(move[2], "HostSceneStepA((1003, -496, 40))");
    EXPECT_EQ(move[4], "HostGroundAt3D(1003, -496, 42)");
    EXPECT_EQ(move[5], "HostPlaceVehicle(cab, 1003, -496, 40.5)");
    // 3 east, 4 north: atan2(-3, 4), a turn less 0.6435.
    EXPECT_EQ(move[6], "HostSetHeading(cab, " +
                           sim::FormatFloat(
                               static_cast<float>(std::atan2(-3.0, 4.0) + 2 * std::numbers::pi)) +
                           ")");
}

TEST_F(MarkerSkipTest, AReRouteToTheMarkerLandsOnTheLineFromWhereTheReRouteBegan) {
    // A trip to the safehouse first; the cab has driven to (600, -500, 10) when the player
    // picks the marker, 400 units west of there.
    state.selectedIndex = 0;
    OpenMenu();
    Press(key::confirmDown);
    ASSERT_TRUE(state.tripActive);
    Press(key::menuW);
    host.SetPosition(cab, {600, -100, 10});
    TripTo({200, -100, 26});
    EXPECT_EQ(state.tripStart, (Vec3{600, -100, 10}));
    const Calls move = SkipMove();
    ASSERT_EQ(move.size(), 9u);
    EXPECT_EQ(move[1], "ScriptCommand(F7 03 01 02 00 00 00)");
    EXPECT_EQ(move[2], "HostSceneStepA((208, -100, 26))");
    EXPECT_EQ(move[7], "HostSetHeading(cab, " +
                           sim::FormatFloat(static_cast<float>(std::numbers::pi / 2)) + ")");
}

}  // namespace
}  // namespace taxi
