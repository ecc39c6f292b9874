// The destination menu, the confirm with its three checks, and the trip start.

#include <span>

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace vehicle = host::vehicle;
using host::HostAddress;
using host::Vec3;

// The call as the simulated host records it. Opening, closing, a cursor step and an accepted
// confirm leave this entry; a refused confirm leaves a help text instead.
constexpr const char* menuSound = "HostPlaySound(160, 0)";

// Seats the player in a held cab with both islands open and enough money for the trips below, so a
// test changes just the condition it is about. Times are absolute milliseconds, and the last input
// time starts at 0.
class RidingTest : public sim::TaxiTest {
  protected:
    explicit RidingTest(std::span<const OwnDestination> own = {}) : TaxiTest(own) {
        host.AddPlayer(1000, pedstate::riding);
        // The second slot stays free for the test that needs further cabs.
        host.MakePool(2);
        // Trips started without moving the cab begin here, and the expected trip start repeats
        // these numbers.
        cab = host.AddCab(0, "cab", {1000, -300, 10});
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{11});  // held by the hail
        state.playerPed = host.playerPed;
        Held(cab);
        host.stauntonOpen = 1;
        host.shoresideOpen = 1;
    }
    // The clock must be more than 350 ms past the last input and the label hidden, or the key does
    // nothing or closes the menu. A failed ASSERT in here leaves this helper but not the calling
    // test.
    void OpenMenu(std::uint32_t clock) {
        FrameWithKey(clock, key::menuW);
        ASSERT_TRUE(state.destinationLabel.visible);
    }
    // Sets the cursor directly, without a sound or an input stamp, so the time gates are
    // unaffected. Opening the menu keeps the value, so it may be called before OpenMenu.
    void Select(std::int8_t index) { state.selectedIndex = index; }
    const char* Label() const { return state.destinationLabel.text.CStr(); }

    HostAddress cab;
};

TEST_F(RidingTest, TheMenuKeyOpensOnTheTripDestinationAndClosesAgain) {
    Reset();
    Held(cab);
    // A cursor away from entry 0 tells the two indices apart: the label must come from the trip
    // destination, and the cursor must stay at 12.
    Select(12);
    FrameWithKey(1000, key::menuW);
    EXPECT_TRUE(state.destinationLabel.visible);
    EXPECT_STREQ(Label(), "Portland Safehouse (Portland)") << "entry 0, not the cursor";
    EXPECT_EQ(state.destinationLabel.colour, defaultTextColour);
    EXPECT_EQ(state.destinationLabel.durationMs, 10000u);
    EXPECT_EQ(state.destinationLabel.startTime, 1000u);
    EXPECT_EQ(state.selectedIndex, 12);
    EXPECT_EQ(state.lastInputTime, 1000u);
    EXPECT_THAT(host.TakeCalls(), ElementsAre(menuSound));

    FrameWithKey(1200, key::menuUp);
    EXPECT_TRUE(state.destinationLabel.visible) << "the gate of 350 ms is shut";
    FrameWithKey(1551, key::menuUp);
    EXPECT_FALSE(state.destinationLabel.visible);
    EXPECT_THAT(host.TakeCalls(), ElementsAre(menuSound)) << "closing plays the sound too";
}

// The gate needs more than 350 ms since the last toggle. Opened at 351, the menu is still open at
// 701 (350 ms later) and closes at 702; it opens again at 1053, which is 351 ms after that.
TEST_F(RidingTest, HoldingTheMenuKeyTogglesOnceEachTimeTheGateOpens) {
    host.SetKey(key::menuUp, true);
    const std::pair<std::uint32_t, bool> frames[] = {{351, true},  {500, true},   {701, true},
                                                     {702, false}, {1000, false}, {1053, true}};
    for (const auto& [clock, open] : frames) {
        Frame(clock);
        EXPECT_EQ(state.destinationLabel.visible, open) << clock;
    }
    // One sound for each of the toggles at 351, 702 and 1053, and nothing for the frames between.
    EXPECT_EQ(host.calls.size(), 3u);
}

TEST_F(RidingTest, ThePadMenuButtonTogglesOncePerPress) {
    host.SetPadInput(padinput::dpadUp, true);
    Frame(1000);
    EXPECT_TRUE(state.destinationLabel.visible);
    // The gate has long been open by now, so it is the unbroken press that prevents a second
    // toggle. The keyboard key differs: held down, it toggles again.
    Frame(2000);  // still held
    EXPECT_TRUE(state.destinationLabel.visible);
}

TEST_F(RidingTest, InTheFrameTheMenuOpensNoCursorOrConfirmActs) {
    // All three keys are down in a single frame. Had the cursor acted, the index would have
    // wrapped from 0 to 23; had the confirm acted, a trip would have begun or a message been
    // shown.
    for (int k : {key::menuW, key::left, key::confirmS}) host.SetKey(k, true);
    Frame(1000);
    EXPECT_TRUE(state.destinationLabel.visible);
    EXPECT_EQ(state.selectedIndex, 0);
    EXPECT_FALSE(state.tripActive);
    EXPECT_THAT(host.calls, ElementsAre(menuSound));
}

TEST_F(RidingTest, TheCursorStepsShowEachNameAndRepeatWhileHeld) {
    OpenMenu(1000);
    host.TakeCalls();
    host.SetKey(key::leftA, true);
    // Cursor steps have a shorter gate than the menu key, more than 250 ms: 1250 is exactly 250
    // after the opening and does nothing, while 1251 steps.
    Frame(1250);
    EXPECT_EQ(state.selectedIndex, 0);
    Frame(1251);
    // Left from the first entry wraps to the last one, as both other islands are open.
    EXPECT_EQ(state.selectedIndex, 23);
    EXPECT_STREQ(Label(), "North West Towers (Shoreside Vale)");
    // A step restarts the label's ten seconds, so the menu stays open while the player browses.
    EXPECT_EQ(state.destinationLabel.startTime, 1251u);
    EXPECT_EQ(state.destinationLabel.durationMs, 10000u);
    Frame(1502);
    EXPECT_EQ(state.selectedIndex, 22);
    host.SetKey(key::leftA, false);
    EXPECT_THAT(host.TakeCalls(), ElementsAre(menuSound, menuSound));

    host.SetPadInput(padinput::dpadRight, true);  // the pad's cursor repeats while held
    Frame(1753);
    // Right goes from 22 to 23 and then wraps to 0, the opposite of the first step to the left.
    Frame(2004);
    EXPECT_EQ(state.selectedIndex, 0);
    EXPECT_STREQ(Label(), "Portland Safehouse (Portland)");
    EXPECT_TRUE(state.destinationLabel.visible);
}

// Each case breaks one condition and leaves the others satisfied, so the message identifies the
// check that refused. The cab then has no cruise setting and the player has the same money as
// before.
TEST_F(RidingTest, ARefusedConfirmShowsWhyStampsAndChangesNothingElse) {
    struct Case {
        const char* why;
        std::int8_t index;
        std::int32_t staunton, shoreside;
        Vec3 cabAt;
        std::int32_t money;
        const char* message;
    };
    const Case cases[] = {
        {"Staunton Island locked",
         12,
         0,
         1,
         {1000, -300, 10},
         1000,
         "When the Callahan Bridge is repaired or the tunnel constructions are finished you "
         "will be able to go to Staunton Island."},
        {"Shoreside Vale locked",
         21,
         1,
         0,
         {1000, -300, 10},
         1000,
         "When the Shoreside Lift Bridge is repaired or the tunnel constructions are finished "
         "you will be able to go to Shoreside Vale."},
        {"too close",
         9,
         1,
         1,
         {1348.96f, -809.79f, 14.54f},
         1000,
         "You are too close to the destination."},
        {"cannot pay",
         9,
         1,
         1,
         {1000, -300, 10},
         0,
         "You don't have enough money for: Portland Docks (Portland)"},
    };
    std::uint32_t clock = 0;
    for (const Case& c : cases) {
        host.stauntonOpen = c.staunton;
        host.shoresideOpen = c.shoreside;
        host.SetPosition(cab, c.cabAt);
        host.SetMoney(c.money);
        Select(c.index);
        // A refusal leaves the menu open, so without this the next menu key would close it and the
        // ASSERT in OpenMenu would fail.
        state.destinationLabel.visible = false;
        // The steps of 1000 and 300 ms clear both gates, 350 ms for the menu key and 250 ms for
        // the confirm.
        OpenMenu(clock += 1000);
        // Drops the opening sound, so the help text must be the sole call made by the confirm.
        host.TakeCalls();
        FrameWithKey(clock += 300, key::confirmDown);
        EXPECT_THAT(host.TakeCalls(),
                    ElementsAre("HostHelpText(\"" + std::string(c.message) + "\", 1)"))
            << c.why;
        // A refusal counts as input: its time is stamped and holds back the next confirm.
        EXPECT_EQ(state.lastInputTime, clock) << c.why;
        EXPECT_TRUE(state.destinationLabel.visible) << c.why;
        EXPECT_FALSE(state.tripActive) << c.why;
        EXPECT_EQ(host.Money(), c.money) << c.why;
        EXPECT_EQ(host.Peek(cab, vehicle::cruiseSetting), 0) << c.why;
    }
}

// A distance of exactly 20 is still too close. The third position pins the arithmetic to single
// precision: its offsets of about 14.279 and 14.004 give a hair over 20 in exact terms, so a wider
// type would start the trip.
TEST_F(RidingTest, TheCabMustBeMoreThanTwentyUnitsFromTheDestination) {
    const Destination& e = catalogue[6];
    struct Case {
        Vec3 cabAt;
        bool starts;
    };
    const Case cases[] = {
        {{e.x, e.y + 20.0f, e.z}, false},
        {{e.x, e.y - 20.01f, e.z}, true},
        // Exactly 20.0 in single precision, just above it in exact arithmetic.
        {{1187.0907f, -96.1036301f, 12.88f}, false},
    };
    std::uint32_t clock = 0;
    for (const Case& c : cases) {
        host.SetPosition(cab, c.cabAt);
        Select(6);
        // The second case starts a trip. Left active, it would make the third case look started
        // even though its confirm is refused.
        state.tripActive = false;
        state.destinationLabel.visible = false;
        OpenMenu(clock += 1000);
        FrameWithKey(clock += 300, key::confirmS);
        EXPECT_EQ(state.tripActive, c.starts) << c.cabAt.x << ", " << c.cabAt.y;
    }
}

// The fare is one unit of money for every ten of distance, so 300 units cost 30: 29 is refused and
// 30 is enough. The balance must be the same after the start as before it.
TEST_F(RidingTest, MoneyEqualToTheFareIsEnoughAndNothingIsTakenYet) {
    const Destination& e = catalogue[2];
    // Moving along x alone makes the distance the plain difference of 300.
    host.SetPosition(cab, {e.x - 300.0f, e.y, e.z});  // 300 units: a fare of 30
    for (const auto& [money, starts] : {std::pair{29, false}, std::pair{30, true}}) {
        host.SetMoney(money);
        Select(2);
        state.destinationLabel.visible = false;
        // Times are taken from the last stamped input, so both passes clear the gates without a
        // clock of their own.
        OpenMenu(state.lastInputTime + 1000);
        FrameWithKey(state.lastInputTime + 300, key::confirmS);
        EXPECT_EQ(state.tripActive, starts) << money;
        EXPECT_EQ(host.Money(), money);
    }
}

TEST_F(RidingTest, StartingATripHandsTheCabItsDrive) {
    Select(6);
    // With every bit set beforehand, the result 0xBF shows that the start clears bit 0x40 and
    // keeps the other seven.
    host.Poke(cab, vehicle::flags, std::uint8_t{0xFF});
    // A value other than the expected 2, so the check below proves that the start writes the mode.
    host.Poke(cab, vehicle::driveMode, std::uint8_t{7});
    OpenMenu(1000);
    host.TakeCalls();
    FrameWithKey(1300, key::confirmS);

    EXPECT_TRUE(state.tripActive);
    EXPECT_TRUE(state.taxiOnMission);
    EXPECT_EQ(state.tripDestinationIndex, 6);
    EXPECT_EQ(state.tripStart, (Vec3{1000, -300, 10}));
    EXPECT_EQ(state.tripTarget, (Vec3{1201.37f, -82.1f, 12.88f}));
    EXPECT_STREQ(Label(), "Capital Autos (Portland)");
    EXPECT_EQ(state.destinationLabel.colour, confirmTextColour);
    // Half the ten seconds of a browsing label; its expiry is what closes the menu after a start.
    EXPECT_EQ(state.destinationLabel.durationMs, 5000u);
    EXPECT_TRUE(state.destinationLabel.visible);
    EXPECT_EQ(host.Peek(cab, vehicle::targetX), 1201.37f);
    EXPECT_EQ(host.Peek(cab, vehicle::targetY), -82.1f);
    EXPECT_EQ(host.Peek(cab, vehicle::targetZ), 12.88f);
    EXPECT_EQ(host.Peek(cab, vehicle::flags), 0xBF);
    EXPECT_EQ(host.Peek(cab, vehicle::cruiseSetting), 25);
    EXPECT_EQ(host.Peek(cab, vehicle::driveMode), 2);
    EXPECT_EQ(host.Money(), 1000);
    // The script bytes below spell out handle 1, so a different handle must stop the test here.
    ASSERT_EQ(host.HandleOf(cab), 1);
    // The order matters as well as the content: sound, prepare, drive, mission flag. The target is
    // packed in sixteenths, for example 1201.37 * 16 = 19221.92, cut to 19221 = 0x4B15 and written
    // 15 4B.
    EXPECT_THAT(host.calls,
                ElementsAre(menuSound, "ScriptCommand(66 04 01 01 00 00 00 01 01 00 00 00)",
                            "ScriptCommand(C2 02 01 01 00 00 00 06 15 4B 06 DF FA 06 CE 00)",
                            "HostVehicleSetMissionFlag(cab, 1)"));
}

// A confirm during a trip asks for the fare carried so far, the leg just driven and the new route
// together: 4 + 10 + 30 = 44. The leg of 105 units gives 10 because the fraction is dropped.
TEST_F(RidingTest, AReRouteCarriesTheDrivenLegIntoTheFare) {
    // Started at S = (0, -300, 10); the cab has driven 105 units to P; B is entry 2.
    state.tripActive = true;
    state.tripStart = {0, -300, 10};
    state.accumulatedFare = 4;
    host.SetPosition(cab, {105, -300, 10});
    const Destination& b = catalogue[2];
    const Vec3 p{b.x - 300.0f, b.y, b.z};  // 300 units from B
    host.SetPosition(cab, p);
    state.tripStart = {p.x - 105.0f, p.y, p.z};  // 105 units driven: a leg of 10

    // At 43 the player could pay for the new route alone but not for the sum, so the refusal
    // proves that the earlier parts are counted.
    host.SetMoney(4 + 10 + 30 - 1);
    Select(2);
    OpenMenu(1000);
    FrameWithKey(1300, key::confirmS);
    EXPECT_EQ(state.accumulatedFare, 4) << "refused: the old trip goes on as it was";
    EXPECT_EQ(state.tripStart, (Vec3{p.x - 105.0f, p.y, p.z}));
    EXPECT_EQ(state.tripDestinationIndex, 0);

    host.SetMoney(4 + 10 + 30);
    // The menu is still open after the refusal, so a second confirm is enough; 1551 is 251 ms
    // after the first and just clears its gate.
    FrameWithKey(1551, key::confirmS);
    // The driven leg moves into the carried fare, 4 + 10. The 30 for the new route is not added
    // yet.
    EXPECT_EQ(state.accumulatedFare, 14);
    // The start moves to the cab's position, or the leg already carried would be counted a second
    // time.
    EXPECT_EQ(state.tripStart, p);
    EXPECT_EQ(state.tripDestinationIndex, 2);
    EXPECT_EQ(state.tripTarget, (Vec3{b.x, b.y, b.z}));
    // The money was compared with the sum but not taken.
    EXPECT_EQ(host.Money(), 44);
}

TEST_F(RidingTest, TheTripLabelClosesTheMenuAfterFiveSecondsUnlessACursorKeyShowsAnother) {
    Select(6);
    OpenMenu(1000);
    FrameWithKey(1300, key::confirmS);
    // The label lasts through its final millisecond: started at 1300 for 5000 ms, it still shows
    // at 6300 and is gone at 6301.
    Frame(6300);
    EXPECT_TRUE(state.destinationLabel.visible);
    Frame(6301);
    EXPECT_FALSE(state.destinationLabel.visible);

    state.tripActive = false;
    OpenMenu(7000);
    FrameWithKey(7300, key::confirmS);
    // The step to the right replaces the trip label with a browsing label of ten seconds from
    // 7600, so it outlives 12300, when the trip label would have ended, and still shows at 17600.
    FrameWithKey(7600, key::right);
    EXPECT_STREQ(Label(), "Sweeney General Hospital (Portland)");
    EXPECT_EQ(state.destinationLabel.colour, defaultTextColour);
    Frame(17600);
    EXPECT_TRUE(state.destinationLabel.visible);
}

TEST_F(RidingTest, ARefusedConfirmShutsTheGateForTheNextConfirm) {
    // The cab stands on entry 0, where the cursor also is, so each confirm that gets through is
    // refused as too close.
    host.SetPosition(cab, {catalogue[0].x, catalogue[0].y, catalogue[0].z});
    OpenMenu(1000);
    // The key stays down over all three frames, so the gate alone decides which of them confirm.
    host.SetKey(key::confirmS, true);
    Frame(1251);
    Frame(1501);
    EXPECT_EQ(host.TakeCalls().size(), 2u);  // the sound, one message: 1501 is 250 after 1251
    Frame(1502);
    EXPECT_EQ(host.TakeCalls().size(), 1u);
}

TEST_F(RidingTest, WithoutACabAndACabDriverAtTheWheelNoMenuKeyActs) {
    struct Case {
        const char* what;
        // A plain function pointer suffices, since the lambdas below capture nothing and get what
        // they change as arguments.
        void (*spoil)(sim::SimHost&, HostAddress cab, TaxiState&);
    };
    const Case cases[] = {
        {"no cab", [](sim::SimHost&, HostAddress, TaxiState& s) { s.taxi = host::none; }},
        {"no driver", [](sim::SimHost& h, HostAddress c,
                         TaxiState&) { h.Poke(c, vehicle::driver, host::none); }},
        {"driver of another model",
         [](sim::SimHost& h, HostAddress c, TaxiState&) {
             h.Poke(h.DriverOf(c), host::ped::modelId, std::uint16_t{9});
         }},
        {"driver not driving",
         [](sim::SimHost& h, HostAddress c, TaxiState&) {
             h.Poke(h.DriverOf(c), host::ped::pedState, std::int32_t{1});
         }},
    };
    for (const Case& c : cases) {
        // A fresh cab for every case, so damage done to the driver or the cab in one does not
        // reach the next.
        const HostAddress spoiled = host.AddCab(1, "spoiled", {1000, -300, 10});
        Held(spoiled);
        state.destinationLabel.visible = true;
        // The label is set by hand to run from 0 for 10000 ms. At 10000 the menu key's gate is
        // wide open, so a key that worked would close the label; at 10001 it ends by age alone.
        state.destinationLabel.startTime = 0;
        state.destinationLabel.durationMs = 10000;
        c.spoil(host, spoiled, state);
        FrameWithKey(10000, key::menuW);
        EXPECT_TRUE(state.destinationLabel.visible) << c.what;
        FrameWithKey(10001, key::menuW);
        EXPECT_FALSE(state.destinationLabel.visible) << c.what << ": the label still expires";
        EXPECT_THAT(host.TakeCalls(), IsEmpty()) << c.what;
        // An ignored key leaves no stamp, so it does not delay later input.
        EXPECT_EQ(state.lastInputTime, 0u) << c.what;
    }
}

// Builds a place in Portland whatever its position. A name longer than maxOwnNameLength is cut at
// that length.
OwnDestination OwnPlace(const char* name, Vec3 at) {
    OwnDestination place;
    for (std::size_t i = 0; name[i] != '\0' && i < maxOwnNameLength; ++i) place.name[i] = name[i];
    place.x = at.x;
    place.y = at.y;
    place.z = at.z;
    place.island = Island::Portland;
    return place;
}

// Kept at namespace scope because the fixture passes it on as a span, which does not own its
// elements; the array must outlive every test that uses it.
const OwnDestination ownPlaces[] = {OwnPlace("Lighthouse", {1500, -250, 12})};

// The service on a catalogue with a place of one's own, which ends Portland's block: index 10.
class OwnPlaceRidingTest : public RidingTest {
  protected:
    // The base constructor hands the span on to TaxiTest, so the cab, money and open islands are
    // the same as in the other riding tests.
    OwnPlaceRidingTest() : RidingTest(ownPlaces) {}
};

TEST_F(OwnPlaceRidingTest, TheCursorAndTheTripTakeTheCatalogueTheServiceIsGiven) {
    // With both other islands locked, the cursor has Portland's block alone, so its wrap shows
    // where that block ends.
    host.stauntonOpen = 0;
    host.shoresideOpen = 0;
    OpenMenu(1000);
    FrameWithKey(1300, key::left);
    EXPECT_EQ(state.selectedIndex, 10) << "left from the first place: the block's last";
    EXPECT_STREQ(Label(), "Lighthouse (Portland)");
    FrameWithKey(1600, key::right);
    EXPECT_EQ(state.selectedIndex, 0) << "Staunton Island locked: the ring is 0..10";
    FrameWithKey(1900, key::left);
    host.TakeCalls();
    // The cursor is back on 10 after the step at 1900. The new place is about 502 units away, so
    // the 1000 in hand covers the fare and the start goes through like that of a built-in entry.
    FrameWithKey(2200, key::confirmS);
    EXPECT_TRUE(state.tripActive);
    EXPECT_EQ(state.tripDestinationIndex, 10);
    EXPECT_EQ(state.tripTarget, (Vec3{1500, -250, 12}));
    EXPECT_EQ(host.Peek(cab, vehicle::targetX), 1500.0f);
    EXPECT_EQ(host.Peek(cab, vehicle::targetY), -250.0f);
    EXPECT_EQ(host.Peek(cab, vehicle::targetZ), 12.0f);
    EXPECT_STREQ(Label(), "Lighthouse (Portland)");
}

}  // namespace
}  // namespace taxi
