// The service record, the frame's dispatch and pause rule, the input gate and text expiry.

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using host::HostEvent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the service on a simulated host and judges it by the shared state record and the host's log
// of calls. A test sets up both, then raises an event or runs a frame at a chosen clock value.
// Writes to host records do not show in the log, so they are checked with Peek. The parts of a
// frame are tested apart: a pause stops the frame's work, text expiry needs no player, and keys
// act only in certain ped states and once the input gate has opened. InputDue and KeyDown are also
// called directly, without a frame.
class CoreTest : public sim::TaxiTest {};

TEST_F(CoreTest, ConstructionSubscribesTheHandlersInOrderThePadCaptureLast) {
    // The count is asserted, not just expected, because the lines below index the list and would
    // read past its end if a subscription were lacking.
    ASSERT_EQ(events.subscriptions.size(), 5u);
    EXPECT_EQ(events.subscriptions[0].first, HostEvent::PedCache);
    EXPECT_EQ(events.subscriptions[1].first, HostEvent::Reset);
    EXPECT_EQ(events.subscriptions[2].first, HostEvent::Draw);
    EXPECT_EQ(events.subscriptions[3].first, HostEvent::Process);
    EXPECT_EQ(events.subscriptions[4].first, HostEvent::PadCapture);
    for (const auto& [event, handler] : events.subscriptions) EXPECT_FALSE(handler.IsPlain());
    EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(CoreTest, TheRecordAtLoad) {
    const TaxiState s;
    EXPECT_EQ(s.playerPed, host::none);
    EXPECT_EQ(s.taxi, host::none);
    EXPECT_FALSE(s.tripActive || s.skipActive || s.taxiOnMission || s.fadeInPending);
    EXPECT_EQ(s.accumulatedFare, 0);
    EXPECT_EQ(s.hailTime, 0u);
    EXPECT_EQ(s.tripDestinationIndex, 0);
    EXPECT_EQ(s.tripStart, host::Vec3{});
    EXPECT_EQ(s.tripTarget, host::Vec3{});
    EXPECT_EQ(s.lastInputTime, 0u);
    EXPECT_EQ(s.skipStartTime, 0u);
    EXPECT_EQ(s.selectedIndex, 0);
    EXPECT_EQ(s.referenceHeight, 1080.0f);
    EXPECT_EQ(s.destinationLabel.layout, TextLayout::LeftMargin);
    EXPECT_EQ(s.fareNotice.layout, TextLayout::Centre);
    for (const TimedText* t : {&s.destinationLabel, &s.fareNotice}) {
        EXPECT_STREQ(t->text.CStr(), "");
        EXPECT_EQ(t->colour, defaultTextColour);
        EXPECT_FALSE(t->visible);
        EXPECT_EQ(t->styleValue, 0);
    }
}

TEST_F(CoreTest, ResetClearsTheRideButKeepsCursorPlayerAndHostRecords) {
    const host::HostAddress player = host.AddPlayer(100);
    host.MakePool(1);
    const host::HostAddress cab = host.AddCab(0, "cab", {1, 1, 0});
    // Starts from the load values, whatever the fixture has put in the record. The player and the
    // held cab must be set after this line, as the assignment would wipe them.
    state = TaxiState{};
    state.playerPed = player;
    Held(cab);
    state.tripActive = state.skipActive = state.taxiOnMission = state.fadeInPending = true;
    state.accumulatedFare = 7;
    state.hailTime = state.lastInputTime = state.skipStartTime = 1234;
    state.inputStamped = true;
    state.tripDestinationIndex = 5;
    state.selectedIndex = 12;
    state.tripStart = state.tripTarget = {1, 2, 3};
    state.destinationLabel.visible = state.fareNotice.visible = true;
    state.destinationLabel.colour = state.fareNotice.colour = confirmTextColour;
    // EndRide would turn this status into 1, so the 11 found later shows that a reset drops the
    // cab without ending the ride on its record.
    host.Poke(cab, host::vehicle::driveStatus, std::uint8_t{11});

    Reset();

    EXPECT_EQ(state.playerPed, player);
    EXPECT_EQ(state.selectedIndex, 12);
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_FALSE(state.tripActive || state.skipActive || state.taxiOnMission ||
                 state.fadeInPending);
    EXPECT_EQ(state.accumulatedFare, 0);
    EXPECT_EQ(state.hailTime, 0u);
    EXPECT_EQ(state.lastInputTime, 0u);
    EXPECT_EQ(state.skipStartTime, 0u);
    EXPECT_EQ(state.tripDestinationIndex, 0);
    EXPECT_EQ(state.tripStart, host::Vec3{});
    EXPECT_EQ(state.tripTarget, host::Vec3{});
    // A reset does not go back to the load value of 1080 but sets 900, so replacing Reset with a
    // plain assignment of TaxiState{} would fail here, as it would on the kept cursor and player.
    EXPECT_EQ(state.referenceHeight, 900.0f);
    EXPECT_FALSE(state.destinationLabel.visible || state.fareNotice.visible);
    EXPECT_EQ(state.destinationLabel.colour, defaultTextColour);
    EXPECT_EQ(state.fareNotice.colour, defaultTextColour);
    EXPECT_EQ(host.Peek(cab, host::vehicle::driveStatus), 11) << "reset touches no host record";
    EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(CoreTest, PedCacheStoresWhateverTheHostReturns) {
    host.AddPlayer(0);
    events.Raise(HostEvent::PedCache);
    EXPECT_EQ(state.playerPed, host.playerPed);
    // A lost ped must overwrite the cached one too; keeping the old address would leave later
    // frames reading a record the host no longer gives.
    host.playerPed = host::none;
    events.Raise(HostEvent::PedCache);
    EXPECT_EQ(state.playerPed, host::none);
}

TEST_F(CoreTest, WhilePausedNothingRunsAndNothingExpiresButDrawingGoesOn) {
    host.AddPlayer(0, 1);
    // With no vehicle in the pool the hail can find no cab, but it still stamps the input time,
    // and that stamp is how this test sees whether the hail ran.
    host.MakePool(0);
    state.fareNotice.text.Assign("Cab fare $1");
    state.fareNotice.visible = true;
    state.fareNotice.durationMs = 5000;
    host.paused = 1;
    host.SetKey(key::hail, true);
    Frame(1'000'000);
    EXPECT_TRUE(state.fareNotice.visible);
    EXPECT_EQ(state.lastInputTime, 0u) << "the hail did not run";
    Draw();
    EXPECT_EQ(host.calls.back(), "HostPrintText(960, 864, \"Cab fare $1\")");

    // The clock is not held back by the pause: the notice has long outlived its 5000 ms, so the
    // first frame that runs hides it. The hail key is still down and acts in that same frame.
    host.paused = 0;
    Frame(1'000'001);
    EXPECT_FALSE(state.fareNotice.visible);
    EXPECT_EQ(state.lastInputTime, 1'000'001u);
}

TEST_F(CoreTest, TextsExpireOnlyOnceMoreThanTheirDurationHasPassed) {
    host.AddPlayer(0, 0);  // a ped state the frame ignores
    state.destinationLabel.visible = state.fareNotice.visible = true;
    state.destinationLabel.startTime = 1000;
    state.destinationLabel.durationMs = 10000;
    state.fareNotice.startTime = 3000;
    state.fareNotice.durationMs = 5000;
    // The notice started at 3000 and lasts 5000 ms, so at 8000 exactly its time has passed but not
    // been exceeded, and it stays for one more millisecond. The label, 1000 plus 10000, follows
    // the same rule at 11000 and 11001, on its own time.
    Frame(8000);
    EXPECT_TRUE(state.destinationLabel.visible && state.fareNotice.visible);
    Frame(8001);
    EXPECT_TRUE(state.destinationLabel.visible);
    EXPECT_FALSE(state.fareNotice.visible);
    Frame(11000);
    EXPECT_TRUE(state.destinationLabel.visible);
    Frame(11001);
    EXPECT_FALSE(state.destinationLabel.visible);
}

TEST_F(CoreTest, AFrameWithoutAPlayerPedStillExpiresTheTexts) {
    state.fareNotice.visible = true;
    state.fareNotice.durationMs = 5000;
    Frame(5001);  // HostPlayerPed gives none: nothing of the player is read
    EXPECT_FALSE(state.fareNotice.visible);
}

TEST_F(CoreTest, PedStatesOutsideTheRideOnlyExpireTexts) {
    host.AddPlayer(0);
    host.MakePool(1);
    Held(host.AddCab(0, "cab", {1, 0, 0}));
    // With a cab held and these keys down, the ped state alone keeps the frame from acting. The
    // clock of 100000 is far past the zero stamp, so the input gate is not what stops them.
    for (int key : {key::hail, key::menuW, key::skip, key::hold, key::ride1}) {
        host.SetKey(key, true);
    }
    for (std::int32_t pedState : {0, 2, 43, 45, 50, 53, 55, -1}) {
        host.Poke(host.playerPed, host::ped::pedState, pedState);
        Frame(100000);
    }
    EXPECT_THAT(host.calls, IsEmpty());
    EXPECT_EQ(state.lastInputTime, 0u);
    // Reading through state.taxi also relies on the cab still being held: these states neither let
    // it go nor change its ride setting.
    EXPECT_EQ(host.Peek(state.taxi, host::vehicle::rideSetting), 0);
}

TEST_F(CoreTest, TheGateOpensOnlyPastItsThresholdMeasuredFromTheStamp) {
    struct Case {
        std::uint32_t stamp;
        std::uint32_t now;
        std::int32_t threshold;
        bool due;
    };
    // Due means strictly more than the threshold. Across the wrap, 0xFFFFFF00 to 0xF4 is 256 + 244
    // = 500 ms, not yet due, and 0xF5 makes 501. In the last case the plain unsigned difference
    // would be about 4.29 billion and look long overdue, so the gate has to tell a difference of
    // -1000 from a large one.
    const Case cases[] = {
        {0, 250, 250, false},
        {0, 251, 250, true},
        {1000, 1350, 350, false},
        {1000, 1351, 350, true},
        {0xFFFFFF00u, 0xF4, 500, false},  // 500 ms across the wrap of the clock
        {0xFFFFFF00u, 0xF5, 500, true},
        {5000, 4000, 250, false},  // a stamp ahead of the clock is not due
    };
    for (const Case& c : cases) {
        state.lastInputTime = c.stamp;
        state.inputStamped = true;
        host.clock = c.now;
        EXPECT_EQ(taxi.InputDue(c.threshold), c.due) << c.stamp << " -> " << c.now;
    }
}

TEST_F(CoreTest, KeysCountWhileDown) {
    host.SetKey(key::hail, true);
    EXPECT_TRUE(taxi.KeyDown(key::hail));
    EXPECT_FALSE(taxi.KeyDown(key::skip));
    // KeyDown reports the key as it is at the moment of asking. It needs no frame in between and
    // remembers no earlier press, so limiting repeats is left to the input gate.
    host.SetKey(key::hail, false);
    EXPECT_FALSE(taxi.KeyDown(key::hail));
}

}  // namespace
}  // namespace taxi
