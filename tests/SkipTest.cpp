// The ride's keys: the skip with its fade-out, move and fade-in, the dark second between the
// move and the fade-in, the hold, the ride keys.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
namespace vehicle = host::vehicle;
using host::HostAddress;
using Calls = std::vector<std::string>;

constexpr std::int8_t kenjisCasino = 14;  // Staunton Island, heading 1.58
// The straight line from the origin to (391.17, -1386.56, 26.62) is about 1440.9 units; a tenth of
// that with the fraction dropped is 144. The figure depends on the constructor's tripStart of (0,
// 0, 0) and on the catalogue entry, so changing either one changes the fare.
constexpr std::int32_t casinoFareFromOrigin = 144;

// The three call lists are matched element by element, so the order of the calls is checked as
// well as their arguments. This one is the complete output of an accepted skip's first frame;
// nothing moves the cab yet.
const Calls skipStart = {"ScriptCommand(B4 01 01 00 00 00 00 01 00 00 00 00)",
                         "HostSetFadeColour(0, 0, 0)", "HostFade(0.5, 0)"};
// Placing and heading lie between the teleport's begin and end, and both scene steps come before
// the cab is placed. A list that held the same calls in another order would fail.
const Calls moveToCasino = {"HostTeleportBegin(cab)",
                            "ScriptCommand(F7 03 01 02 00 00 00)",
                            "HostSceneStepA((391.17, -1386.56, 26.62))",
                            "HostSceneStepB((391.17, -1386.56, 26.62), cab)",
                            "HostPlaceVehicle(cab, 391.17, -1386.56, 26.62)",
                            "HostSetHeading(cab, 1.58)",
                            "HostTeleportEnd()"};
const Calls fadeIn = {"HostSetFadeColour(0, 0, 0)", "HostFade(2, 1)",
                      "ScriptCommand(B4 01 01 00 00 00 00 01 01 00 00 00)"};

// Works on a copy of a, so the shared constant lists stay unchanged. The result keeps a before b,
// which lets a test demand that the move comes before the fade-in when both fall in one frame.
Calls Join(const Calls& a, const Calls& b) {
    Calls joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

// The player rides a cab at the origin on a trip to Kenji's Casino, the drive under way.
class SkipTest : public sim::TaxiTest {
  protected:
    // The drive status of 2 matters: an active trip whose cab shows 0 there is taken as arrived
    // and charged, so leaving it at 0 would end the trip before a test begins. AddPlayer comes
    // before playerPed is copied, and the 1000 it is given is the money the fares are taken from.
    SkipTest() {
        host.AddPlayer(1000, pedstate::riding);
        host.MakePool(2);
        cab = host.AddCab(0, "cab", {0, 0, 0});
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{2});
        state.playerPed = host.playerPed;
        Held(cab);
        state.tripActive = true;
        state.taxiOnMission = true;
        state.tripDestinationIndex = kenjisCasino;
        const Destination& e = catalogue[kenjisCasino];
        state.tripTarget = {e.x, e.y, e.z};
        state.tripStart = {0, 0, 0};
    }
    // Gives the skip its start time. The later steps count from it: with a start of 10000 the cab
    // moves in the first frame after 11500 and the screen fades in with the first frame after
    // 12500.
    void SkipAt(std::uint32_t clock) { FrameWithKey(clock, key::skip); }
    // A hold lasts 2500 ms from the frame that sets it, so one made at 11501 runs until 14001. The
    // skip's move leaves the cab in this same state as the hold key does, which is why both tests
    // use this check.
    void ExpectHeldAt(std::uint32_t now) {
        EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 5);
        EXPECT_EQ(host.Peek(cab, vehicle::driveStatus), 11);
        EXPECT_EQ(host.Peek(cab, vehicle::holdUntil), now + 2500);
        EXPECT_EQ(host.Peek(cab, vehicle::stampTime), now);
        EXPECT_EQ(host.Peek(cab, vehicle::cruiseSetting), 0);
    }
    // An accepted skip sets both flags together; the move clears skipActive and the fade-in clears
    // fadeInPending. The skip is over when both are down, so testing skipActive alone would miss
    // the dark second after the move.
    bool Skipping() const { return state.skipActive || state.fadeInPending; }

    HostAddress cab = host::none;
};

// Walks one skip through each boundary: the last millisecond at which nothing may happen, then the
// first at which the step must. TakeCalls empties the record, so each check sees the calls made
// since the one before it.
TEST_F(SkipTest, TheSkipFadesOutMovesTheCabThenFadesInAndTheTripIsCharged) {
    host.Poke(cab, vehicle::cruiseSetting, std::uint8_t{25});
    SkipAt(10000);
    EXPECT_THAT(host.TakeCalls(), ElementsAreArray(skipStart));
    EXPECT_EQ(state.lastInputTime, 10000u);
    EXPECT_EQ(state.skipStartTime, 10000u);
    EXPECT_TRUE(state.skipActive && state.fadeInPending);
    EXPECT_EQ(host.Peek(cab, vehicle::cruiseSetting), 25) << "the move waits";

    // Exactly 1500 ms have passed, and the move needs more than that, so 11500 still waits and
    // 11501 acts.
    Frame(11500);
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    EXPECT_TRUE(state.skipActive);

    Frame(11501);
    EXPECT_THAT(host.TakeCalls(), ElementsAreArray(moveToCasino));
    ExpectHeldAt(11501);
    EXPECT_FALSE(state.skipActive);
    EXPECT_TRUE(state.fadeInPending);
    EXPECT_TRUE(state.tripActive) << "the hold's 11 at 0x15A is no arrival";

    // The fade-in counts from the key as well, not from the move: 12500 is exactly 2500 ms after
    // 10000, which is not yet enough.
    Frame(12500);
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    EXPECT_TRUE(state.fadeInPending);

    Frame(12501);
    EXPECT_THAT(host.TakeCalls(), ElementsAreArray(fadeIn));
    // The fade-in replaces the hold's 11 with 0, and 0 is what the arrival check takes as the end
    // of the drive. Without this write the skipped trip would stay open and uncharged.
    EXPECT_EQ(host.Peek(cab, vehicle::driveStatus), 0);
    EXPECT_EQ(host.Peek(cab, vehicle::stampTime), 12501u);
    EXPECT_FALSE(Skipping());
    // The arrival check of the same frame charges the trip to where the cab now stands.
    EXPECT_FALSE(state.tripActive);
    EXPECT_EQ(host.Money(), 1000 - casinoFareFromOrigin);
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $144");
    EXPECT_EQ(state.taxi, cab);

    // The trip was closed when it was charged, so a further frame with the cab still at its target
    // takes no second fare.
    Frame(13000);
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    EXPECT_EQ(host.Money(), 1000 - casinoFareFromOrigin);
}

// At 13000 the skip is 3000 ms old, past both the 1500 and the 2500 ms limit. Both steps must then
// run in one frame, move first, and the charge must still follow.
TEST_F(SkipTest, AFirstRidingFrameLongAfterTheKeyMovesAndFadesInAtOnce) {
    SkipAt(10000);
    host.TakeCalls();
    Frame(13000);
    EXPECT_THAT(host.calls, ElementsAreArray(Join(moveToCasino, fadeIn)));
    EXPECT_FALSE(Skipping());
    EXPECT_EQ(host.Money(), 1000 - casinoFareFromOrigin);
}

// A key counts while it is down, but a pad button counts only in the frame where it is down after
// having been up. The pad cases therefore need two captures, one for each of padBefore and padNow.
TEST_F(SkipTest, TheSkipTriggersOnTheKeyOrOnThePadButtonsFirstFrame) {
    struct Case {
        const char* what;
        bool key;
        std::uint16_t padNow;
        std::uint16_t padBefore;
        bool skips;
    };
    const Case cases[] = {
        {"key G", true, 0, 0, true},      {"pad pressed", false, 1, 0, true},
        {"pad held", false, 1, 1, false}, {"pad released", false, 0, 1, false},
        {"nothing", false, 0, 0, false},
    };
    std::uint32_t clock = 10000;
    for (const Case& c : cases) {
        // Each case may leave a skip running. Clearing both flags and the stamp gives the next
        // case an idle state with its input gate open.
        state.skipActive = state.fadeInPending = false;
        state.lastInputTime = 0;
        host.TakeCalls();
        host.SetKey(key::skip, c.key);
        host.SetButton(3, c.padBefore != 0);
        // The paused frame records the button's earlier state without acting on input. If it acted
        // on the held key, the stamp would carry its clock and not that of the frame one
        // millisecond later, and the check below would fail.
        PausedFrame(clock += 10000);
        host.SetButton(3, c.padNow != 0);
        Frame(clock += 1);
        EXPECT_EQ(state.skipActive, c.skips) << c.what;
        EXPECT_EQ(state.lastInputTime, c.skips ? clock : 0u) << c.what;
        EXPECT_EQ(host.calls, c.skips ? skipStart : Calls{}) << c.what;
    }
}

// The skip's gate is 500 ms wide and exclusive: 10500 - 10000 = 500 is refused, 501 is accepted.
// The refused frame leaves the stamp alone, so holding the key down does not push the wait further
// out.
TEST_F(SkipTest, TheSkipWaitsMoreThanHalfASecondAfterTheLastStamp) {
    state.lastInputTime = 10000;
    state.inputStamped = true;
    host.SetKey(key::skip, true);
    Frame(10500);
    EXPECT_FALSE(Skipping());
    EXPECT_EQ(state.lastInputTime, 10000u);
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    Frame(10501);
    EXPECT_TRUE(state.skipActive);
    EXPECT_THAT(host.calls, ElementsAreArray(skipStart));
}

// The limit itself is refused. The offset (12, 16, 0) is exactly 20 in a straight line, though its
// axes add up to 28, so a sum of axes would wrongly accept it. The nextafter case is the smallest
// float above 20, and a NaN position must be refused too.
TEST_F(SkipTest, TheCabMustBeMoreThanTwentyUnitsFromTheTarget) {
    struct Case {
        host::Vec3 cab;
        bool skips;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{20.0f, 0, 0}, false},     {{0, 0, -20.0f}, false},
        {{12.0f, 16.0f, 0}, false}, {{5.0f, 0, 0}, false},
        {{nan, 0, 0}, false},       {{std::nextafter(20.0f, 30.0f), 0, 0}, true},
        {{0, -20.5f, 0}, true},
    };
    state.tripTarget = {0, 0, 0};
    // Both keys stay down through all cases. Which of the two acted then shows in the cab's hold
    // mode, because the stamp ends at the current clock either way.
    host.SetKey(key::skip, true);
    host.SetKey(key::hold, true);
    std::uint32_t clock = 10000;
    for (const Case& c : cases) {
        state.skipActive = state.fadeInPending = false;
        state.lastInputTime = 0;
        // A refused skip leaves hold mode 5 behind. Unless it is cleared, the next case could not
        // tell an old hold from a new one.
        host.Poke(cab, vehicle::holdMode, std::uint8_t{0});
        host.SetPosition(cab, c.cab);
        host.TakeCalls();
        Frame(clock += 10000);
        const std::string where = std::to_string(c.cab.x) + ", " + std::to_string(c.cab.y) + ", " +
                                  std::to_string(c.cab.z);
        EXPECT_EQ(state.skipActive, c.skips) << where;
        EXPECT_EQ(host.calls, c.skips ? skipStart : Calls{}) << where;
        // A refused skip stamps nothing, so the hold of the same frame acts; an accepted
        // skip's stamp shuts the hold's gate.
        EXPECT_EQ(state.lastInputTime, clock) << where;
        EXPECT_EQ(host.Peek(cab, vehicle::holdMode), c.skips ? 0 : 5) << where;
    }
}

TEST_F(SkipTest, WhileTheScreenIsDarkNoKeyActsOnceFadedInTheyActAgain) {
    SkipAt(10000);
    host.TakeCalls();
    // The keys stay down from here until after the fade-in, so every frame between has a reason to
    // act. By 11000 the skip's stamp is 1000 ms old, so the input gates are open and cannot be
    // what stops the keys.
    for (int k : {key::hold, key::ride1, key::ride2Numpad, key::menuW, key::skip}) {
        host.SetKey(k, true);
    }
    host.SetButton(1, true);
    Frame(11000);
    Frame(11500);
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    EXPECT_EQ(state.lastInputTime, 10000u);
    EXPECT_EQ(host.Peek(cab, vehicle::rideSetting), 0);
    EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 0);
    EXPECT_FALSE(state.destinationLabel.visible);

    // Neither the frame of the move nor those up to the fade-in read input: the screen is
    // still dark. The fade-in's frame does not either; the next one does.
    Frame(11501);
    EXPECT_THAT(host.TakeCalls(), ElementsAreArray(moveToCasino));
    // The move itself puts the cab on hold with mode 5. Clearing it here means that a nonzero mode
    // found later could come only from the hold key.
    host.Poke(cab, vehicle::holdMode, std::uint8_t{0});
    Frame(11502);
    Frame(12500);
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    Frame(12501);
    EXPECT_THAT(host.TakeCalls(), ElementsAreArray(fadeIn));
    EXPECT_EQ(state.lastInputTime, 10000u);
    EXPECT_EQ(host.Peek(cab, vehicle::rideSetting), 0);
    EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 0);
    EXPECT_FALSE(state.destinationLabel.visible);

    // The skip key must be up before input is read again, and the menu and hold keys too, so that
    // the next frame shows the ride keys alone. With both ride keys down the value written is 1.
    host.ReleaseAllKeys();
    host.SetButton(1, false);
    host.SetKey(key::ride1, true);
    host.SetKey(key::ride2Numpad, true);
    Frame(12502);
    EXPECT_EQ(host.Peek(cab, vehicle::rideSetting), 1) << "the ride keys act again";
    host.SetKey(key::hold, true);
    Frame(12503);
    EXPECT_EQ(state.lastInputTime, 12503u) << "the hold acts again";
}

// The ride keys obey the 500 ms gate but do not renew it. That is why they can write again in the
// very next frame, and why no other key has to wait because of them.
TEST_F(SkipTest, RideKeysWriteEveryFrameOnceTheGateIsOpenAndNeverStamp) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::int32_t written;
    };
    // The digit and the value run crosswise: key 1 writes 2 and key 2 writes 1. When both are down
    // the result is key 2's value, whichever of the two keyboard positions is used.
    const Case cases[] = {
        {"key 1", {key::ride1}, 2},
        {"keypad 1", {key::ride1Numpad}, 2},
        {"key 2", {key::ride2}, 1},
        {"keypad 2", {key::ride2Numpad}, 1},
        {"keys 1 and 2", {key::ride1, key::ride2}, 1},
        {"keypad 1 and key 2", {key::ride1Numpad, key::ride2}, 1},
    };
    for (const Case& c : cases) {
        host.ReleaseAllKeys();
        for (int k : c.keys) host.SetKey(k, true);
        state.lastInputTime = 10000;
        state.inputStamped = true;
        // Neither key writes -7, so finding it unchanged proves that nothing was written. It is
        // put back before the third frame to show that a held key writes anew and does not merely
        // leave its earlier value standing.
        host.Poke(cab, vehicle::rideSetting, std::int32_t{-7});
        Frame(10500);
        EXPECT_EQ(host.Peek(cab, vehicle::rideSetting), -7) << c.what;
        Frame(10501);
        EXPECT_EQ(host.Peek(cab, vehicle::rideSetting), c.written) << c.what;
        host.Poke(cab, vehicle::rideSetting, std::int32_t{-7});
        Frame(10502);
        EXPECT_EQ(host.Peek(cab, vehicle::rideSetting), c.written) << c.what << ", held";
        EXPECT_EQ(state.lastInputTime, 10000u) << c.what;
    }
    EXPECT_THAT(host.calls, IsEmpty());
}

// The hold has a shorter gate than the skip: 250 ms after the stamp is refused and 251 accepted.
// Unlike the ride keys, an accepted hold stamps the time.
TEST_F(SkipTest, TheHoldKeyStopsTheCabWhereItIs) {
    struct Case {
        const char* what;
        bool key;
        std::uint16_t padNow;
        std::uint16_t padBefore;
        bool holds;
    };
    const Case cases[] = {
        {"Space", true, 0, 0, true},
        {"pad pressed", false, 1, 0, true},
        {"pad held", false, 1, 1, false},
    };
    for (const Case& c : cases) {
        host.SetKey(key::hold, c.key);
        // The frame at 10250 serves twice: it checks the shut gate and it captures the button's
        // earlier state. In the held case the button is already down then, so 10251 sees no new
        // press although the gate has opened.
        host.SetButton(1, c.padBefore != 0);
        host.Poke(cab, vehicle::holdMode, std::uint8_t{0});
        state.lastInputTime = 10000;
        state.inputStamped = true;
        Frame(10250);
        EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 0) << c.what << ": the gate is shut";
        EXPECT_EQ(state.lastInputTime, 10000u) << c.what;
        host.SetButton(1, c.padNow != 0);
        Frame(10251);
        if (c.holds) {
            ExpectHeldAt(10251);
            EXPECT_EQ(state.lastInputTime, 10251u) << c.what;
        } else {
            EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 0) << c.what;
            EXPECT_EQ(state.lastInputTime, 10000u) << c.what;
        }
    }
    EXPECT_THAT(host.calls, IsEmpty());
}

// After a reset there is no trip, yet the distance test still runs against a target at the origin.
// The cab goes to (840.85, -298.32, 4.62), and although the fade-in leaves the drive status at 0,
// no trip is active, so there is nothing to charge.
TEST_F(SkipTest, WithNoTripTheSkipStillCarriesTheCabToTheFirstEntryFree) {
    Reset();
    Held(cab);
    host.SetPosition(cab, {100, 0, 0});  // more than 20 from the target left at the origin
    host.Poke(cab, vehicle::driveStatus, std::uint8_t{0});
    SkipAt(1000);
    EXPECT_THAT(host.TakeCalls(), ElementsAreArray(skipStart));
    // 2501 ms after the key, one frame passes both limits, so the move and the fade-in appear
    // together in the list.
    Frame(3501);
    EXPECT_THAT(
        host.calls,
        ElementsAre("HostTeleportBegin(cab)", "ScriptCommand(F7 03 01 01 00 00 00)",
                    "HostSceneStepA((840.85, -298.32, 4.62))",
                    "HostSceneStepB((840.85, -298.32, 4.62), cab)",
                    "HostPlaceVehicle(cab, 840.85, -298.32, 4.62)", "HostSetHeading(cab, 0.01)",
                    "HostTeleportEnd()", "HostSetFadeColour(0, 0, 0)", "HostFade(2, 1)",
                    "ScriptCommand(B4 01 01 00 00 00 00 01 01 00 00 00)"));
    EXPECT_EQ(host.Money(), 1000);
    EXPECT_FALSE(state.fareNotice.visible);
}

// The clocks tried afterwards include the exact first frames of the move and of the fade-in for a
// skip begun at 10000. Had either flag survived the reset, its step would show among the calls.
TEST_F(SkipTest, AResetWhileFadingOutEndsTheSkipWithoutItsFadeIn) {
    SkipAt(10000);
    host.TakeCalls();
    Reset();
    EXPECT_FALSE(Skipping());
    EXPECT_EQ(state.skipStartTime, 0u);
    // Even with a cab held again, neither timed step runs later.
    Held(cab);
    for (std::uint32_t clock : {11501u, 12501u, 20000u}) Frame(clock);
    EXPECT_THAT(host.calls, IsEmpty());
}

// The two timed steps must not depend on the riding test, or a driver lost in mid-skip would leave
// the screen dark. Input and the arrival check do depend on it, so the held hold key stamps
// nothing and the trip stays open although the fade-in has run.
TEST_F(SkipTest, ASkipWhoseCabFailsTheRidingTestStillFinishesButIsNotCharged) {
    struct Case {
        const char* what;
        void (*spoil)(sim::SimHost&, HostAddress cab);
    };
    const Case cases[] = {
        {"driver leaves the wheel",
         [](sim::SimHost& h, HostAddress c) {
             h.Poke(h.DriverOf(c), host::ped::pedState, std::int32_t{0});
         }},
        {"driver of another model",
         [](sim::SimHost& h, HostAddress c) {
             h.Poke(h.DriverOf(c), host::ped::modelId, std::uint16_t{9});
         }},
        {"no driver",
         [](sim::SimHost& h, HostAddress c) { h.Poke(c, vehicle::driver, host::none); }},
    };
    for (const Case& c : cases) {
        // The driver is read before the cab is spoiled, because the last case overwrites the cab's
        // link to it and the repair at the end of the loop needs the address.
        const HostAddress driver = host.DriverOf(cab);
        state.skipActive = state.fadeInPending = false;
        state.tripActive = true;
        state.lastInputTime = 0;
        host.SetPosition(cab, {0, 0, 0});
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{2});
        host.TakeCalls();

        SkipAt(10000);
        host.TakeCalls();
        // The spoiling comes after the key's frame: the skip key is itself input and would not be
        // read from a cab that already fails the test.
        c.spoil(host, cab);
        host.SetKey(key::hold, true);  // input is not read while the cab fails the test
        Frame(11501);
        EXPECT_THAT(host.TakeCalls(), ElementsAreArray(moveToCasino)) << c.what;
        Frame(12501);
        EXPECT_THAT(host.TakeCalls(), ElementsAreArray(fadeIn)) << c.what;
        EXPECT_FALSE(Skipping()) << c.what;
        EXPECT_EQ(state.lastInputTime, 10000u) << c.what;
        EXPECT_TRUE(state.tripActive) << c.what << ": the arrival check needs the riding test";
        EXPECT_EQ(host.Money(), 1000) << c.what;
        host.SetKey(key::hold, false);

        // Undoes all three kinds of damage whichever case ran, the link first and then the
        // driver's state and model. The next round needs a cab that passes the riding test to
        // start its skip.
        host.Poke(cab, vehicle::driver, driver);
        host.Poke(driver, host::ped::pedState, pedstate::riding);
        host.Poke(driver, host::ped::modelId, std::uint16_t{7});
    }
}

// Leaving ends the skip early by bringing the screen back at once, 1000 or 2000 ms after the key
// instead of at 2501. The list holds no teleport, so a move still waiting is dropped. The fare
// follows where the cab stands: 0 at the origin, 144 at the casino.
TEST_F(SkipTest, LeavingTheCabDuringASkipFadesBackInBeforeTheRideEnds) {
    struct Case {
        const char* what;
        std::uint32_t leaveAt;
        std::int32_t fare;
    };
    const Case cases[] = {
        {"still fading out, the cab not moved", 11000, 0},
        {"moved, not yet faded in", 12000, casinoFareFromOrigin},
    };
    for (const Case& c : cases) {
        // The round before ended the ride and left state.taxi at none, so the cab has to be held
        // again, and the player put back to riding, before a skip can start.
        Held(cab);
        state.tripActive = state.taxiOnMission = true;
        state.skipActive = state.fadeInPending = false;
        state.lastInputTime = 0;
        host.SetMoney(1000);
        host.SetPosition(cab, {0, 0, 0});
        host.Poke(host.playerPed, host::ped::pedState, pedstate::riding);
        SkipAt(10000);
        // Runs for the second case only, since 12000 is later than 11501 and 11000 is not.
        // TakeCalls then discards the move's calls, so both cases are compared with the same list.
        if (c.leaveAt > 11501) Frame(11501);  // the move
        host.TakeCalls();

        host.Poke(host.playerPed, host::ped::pedState, pedstate::leavingA);
        Frame(c.leaveAt);
        EXPECT_THAT(
            host.calls,
            ElementsAre("HostRideModeSignal(6)", "HostSetFadeColour(0, 0, 0)", "HostFade(2, 1)",
                        "ScriptCommand(B4 01 01 00 00 00 00 01 01 00 00 00)",
                        "HostVehicleSetMissionFlag(cab, 0)", "HostVehicleRelease(cab)"))
            << c.what;
        EXPECT_FALSE(Skipping()) << c.what;
        EXPECT_EQ(state.taxi, host::none) << c.what;
        EXPECT_EQ(host.Money(), 1000 - c.fare) << c.what;
        EXPECT_EQ(host.Peek(cab, vehicle::driveStatus), 1) << c.what << ": EndRide's own value";
    }
}

// --- The dark second of a skip: after the cab has been placed and before the screen fades
// back in, the player has no control and sees nothing, so no key and no pad button may act.

constexpr std::int8_t capitalAutos = 6;
// 0x5A8 is 1448 bytes, the span that CabBytes copies. A write to the cab shows up if it falls
// inside this span, whichever field it hits.
constexpr std::uint32_t vehicleRecordSize = 0x5A8;

// Every trigger of the riding step, by virtual-key code or by the controller's default input
// (a button by number, 17 to 20 the d-pad up, down, left, right).
struct Trigger {
    const char* what;
    int key;
    // A row uses either key or padInput and leaves the other at 0, which Press reads as nothing to
    // set.
    std::uint8_t padInput;
};
const Trigger triggers[] = {
    {"Up", 0x26, 0},      {"W", 0x57, 0},         {"pad menu", 0, 17}, {"Left", 0x25, 0},
    {"A", 0x41, 0},       {"pad left", 0, 19},    {"Right", 0x27, 0},  {"D", 0x44, 0},
    {"pad right", 0, 20}, {"Down", 0x28, 0},      {"S", 0x53, 0},      {"pad confirm", 0, 18},
    {"G", 0x47, 0},       {"pad skip", 0, 3},     {"Space", 0x20, 0},  {"pad hold", 0, 1},
    {"1", 0x31, 0},       {"numeric 1", 0x61, 0}, {"2", 0x32, 0},      {"numeric 2", 0x62, 0},
};

// The player rides a cab at the origin to Kenji's Casino; the menu is open on Capital Autos,
// so that a confirm, a cursor step or the menu key would each show at once.
class SkipDarkSecondTest : public sim::TaxiTest {
  protected:
    // The command hook keeps a confirmed trip open. The fade-in has left the drive status at 0, so
    // without the 12 written here the next frame would take the new trip as arrived and charge it.
    SkipDarkSecondTest() {
        host.AddPlayer(10000, pedstate::riding);
        host.MakePool(1);
        cab = host.AddCab(0, "cab", {0, 0, 0});
        state.playerPed = host.playerPed;
        Held(cab);
        // The host's drive command gives the cab its drive mission, 0x15A = 12 (go to the
        // coordinates, accurately), before it returns; the host sets 0 when the drive is over.
        host.onCommand = [this](const std::uint8_t* bytes, std::size_t size) {
            // The size is checked before the first two bytes are read, so a shorter command is
            // passed over.
            if (size >= 2 && bytes[0] == 0xC2 && bytes[1] == 0x02) {
                host.Poke(cab, host::Field<std::uint8_t>{0x15A}, std::uint8_t{12});
            }
        };
    }
    // Can be called again for each trigger. It moves the cab back from the casino and replaces the
    // leftover drive status of 0, which would otherwise close the new trip at once.
    void StartTripToCasino() {
        host.SetPosition(cab, {0, 0, 0});
        host.Poke(cab, host::vehicle::driveStatus, std::uint8_t{2});
        state.tripActive = true;
        state.taxiOnMission = true;
        state.tripDestinationIndex = kenjisCasino;
        const Destination& e = catalogue[kenjisCasino];
        state.tripTarget = {e.x, e.y, e.z};
        state.tripStart = {0, 0, 0};
    }
    // Writes the label directly and presses no key, so it causes no host call and no stamp. The
    // 100000 ms duration outlasts the frames of a round, so a label that vanishes was closed by a
    // key, and a changed start time means it was shown anew.
    void OpenMenuOn(std::int8_t index, std::uint32_t clock) {
        state.selectedIndex = index;
        state.destinationLabel.text.Assign(catalogue[index].name);
        state.destinationLabel.startTime = clock;
        state.destinationLabel.durationMs = 100000;
        state.destinationLabel.visible = true;
    }
    void Press(const Trigger& t, bool down) {
        if (t.key != 0) host.SetKey(t.key, down);
        if (t.padInput != 0) host.SetPadInput(t.padInput, down);
    }
    std::vector<std::uint8_t> CabBytes() { return host.PeekBytes(cab, vehicleRecordSize); }

    HostAddress cab = host::none;
};

// One full skip per trigger, 20000 ms apart. The stamp is already 1502 ms old at the first dark
// frame, so the input gates are open and only the darkness can hold the trigger back.
TEST_F(SkipDarkSecondTest, BetweenTheMoveAndTheFadeInNoKeyOrPadButtonActs) {
    std::uint32_t t = 0;
    for (const Trigger& trigger : triggers) {
        t += 20000;
        StartTripToCasino();
        host.SetMoney(10000);
        state.lastInputTime = 0;
        FrameWithKey(t, 0x47);  // G: the skip
        ASSERT_TRUE(state.skipActive) << trigger.what;
        Frame(t + 1501);  // the move
        ASSERT_FALSE(state.skipActive) << trigger.what;
        ASSERT_TRUE(state.fadeInPending) << trigger.what;
        OpenMenuOn(capitalAutos, t + 1501);
        host.TakeCalls();
        // Taken after the move, which itself writes the hold into the cab. An earlier copy would
        // differ whatever the trigger did.
        const std::vector<std::uint8_t> cabBefore = CabBytes();

        Press(trigger, true);
        // The first millisecond after the move, one in between, and the last at which the fade-in
        // still waits.
        for (std::uint32_t at : {t + 1502, t + 2000, t + 2500}) {
            Frame(at);
            EXPECT_THAT(host.TakeCalls(), IsEmpty()) << trigger.what << " at +" << at - t;
        }
        EXPECT_EQ(CabBytes(), cabBefore) << trigger.what << ": nothing written to the cab";
        EXPECT_EQ(state.lastInputTime, t) << trigger.what << ": no stamp";
        EXPECT_TRUE(state.destinationLabel.visible) << trigger.what;
        EXPECT_STREQ(state.destinationLabel.text.CStr(), "Capital Autos (Portland)")
            << trigger.what;
        EXPECT_EQ(state.destinationLabel.startTime, t + 1501) << trigger.what << ": no label";
        EXPECT_EQ(state.selectedIndex, capitalAutos) << trigger.what;
        EXPECT_FALSE(state.skipActive) << trigger.what;
        EXPECT_EQ(host.Money(), 10000) << trigger.what;

        // Nor in the frame of the fade-in, which reads the keys before it fades in: only the
        // fade-in and the skipped trip's charge happen.
        Frame(t + 2501);
        EXPECT_THAT(host.TakeCalls(), ElementsAreArray(fadeIn)) << trigger.what;
        EXPECT_EQ(state.lastInputTime, t) << trigger.what;
        EXPECT_EQ(host.Money(), 10000 - 144) << trigger.what;
        EXPECT_FALSE(state.tripActive) << trigger.what;

        // Once faded in, the same trigger acts again: a key held, a button pressed anew (let
        // go in one capture, down in the next). The host has driven the cab off, so a skip is
        // far enough from its target too.
        host.SetPosition(cab, {0, 0, 0});
        // Ride keys write 1 or 2, so -7 makes sure that their write changes the bytes, even if the
        // round before wrote the same value. It must be in place before the copy below is taken.
        host.Poke(cab, host::Field<std::int32_t>{0x224}, std::int32_t{-7});
        const std::vector<std::uint8_t> cabFadedIn = CabBytes();
        if (trigger.padInput != 0) {
            Press(trigger, false);
            PadUpdate();
            Press(trigger, true);
        }
        Frame(t + 2502);
        // No single sign covers every trigger: a skip or a confirm makes host calls, a hold stamps
        // the time, and a ride key does neither and shows only in the cab's bytes. One of the
        // three is enough.
        const bool acted =
            !host.TakeCalls().empty() || CabBytes() != cabFadedIn || state.lastInputTime != t;
        EXPECT_TRUE(acted) << trigger.what << " acts after the fade-in";
        Press(trigger, false);

        // The skip triggers have just begun a new skip, and others may have changed the menu. Both
        // are cleared so that the next round starts from the same state.
        state.skipActive = state.fadeInPending = false;
        state.destinationLabel.visible = false;
    }
}

// Follows the money through two trips: 10000 - 144 - 153 = 9703. The second fare shows that the
// new trip starts where the skip put the cab: casino to Capital Autos is about 1535.7 units, hence
// 153, while from the origin it would be about 1204, hence 120.
TEST_F(SkipDarkSecondTest, ASkipThenAConfirmToASecondDestinationChargesBothLegs) {
    StartTripToCasino();
    FrameWithKey(10000, 0x47);  // G
    Frame(11501);               // the cab is placed at the casino; the screen is still dark
    EXPECT_EQ(host.PositionOf(cab), (host::Vec3{391.17f, -1386.56f, 26.62f}));

    // A confirm of Capital Autos in the dark second is passed over.
    OpenMenuOn(capitalAutos, 11501);
    host.TakeCalls();
    // The confirm comes 2000 ms after the skip key, between the move and the fade-in. If it acted,
    // it would replace the casino trip before that one had been charged.
    FrameWithKey(12000, 0x28);  // Down
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    EXPECT_TRUE(state.tripActive) << "still the skipped trip";
    EXPECT_EQ(state.tripDestinationIndex, kenjisCasino);

    Frame(12501);  // the fade-in; the skipped trip is charged from the origin to the casino
    EXPECT_THAT(host.TakeCalls(), ElementsAreArray(fadeIn));
    EXPECT_EQ(host.Money(), 10000 - 144);
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $144");
    EXPECT_FALSE(state.tripActive);

    // Faded in, the same confirm starts the second trip, and it stays under way.
    FrameWithKey(12600, 0x28);
    EXPECT_THAT(
        host.TakeCalls(),
        ElementsAre("HostPlaySound(160, 0)", "ScriptCommand(66 04 01 01 00 00 00 01 01 00 00 00)",
                    "ScriptCommand(C2 02 01 01 00 00 00 06 15 4B 06 DF FA 06 CE 00)",
                    "HostVehicleSetMissionFlag(cab, 1)"));
    // The drive command among these calls has set the drive status to 12 through the hook, and
    // that keeps this trip open in the frame at 13000.
    EXPECT_TRUE(state.tripActive);
    Frame(13000);
    EXPECT_TRUE(state.tripActive) << "no arrival before the host ends the drive";
    EXPECT_EQ(host.Money(), 10000 - 144);

    // The host drives the cab to Capital Autos and ends the drive: the second leg is charged.
    host.SetPosition(cab, {1201.37f, -82.1f, 12.88f});
    // Position and status are set together before the frame runs, because the status of 0 triggers
    // the charge and the cab's position at that moment determines the fare.
    host.Poke(cab, host::Field<std::uint8_t>{0x15A}, std::uint8_t{0});
    Frame(60000);
    EXPECT_FALSE(state.tripActive);
    EXPECT_EQ(host.Money(), 10000 - 144 - 153);
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $153");
}

}  // namespace
}  // namespace taxi
