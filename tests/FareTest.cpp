// The fare and the end of a ride: the charge and its notice, EndRide's cab record, and the
// four steps that call them (on foot, arrival, out of the cab, the signal state).

#include <limits>
#include <string>
#include <vector>

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
namespace ped = host::ped;
namespace vehicle = host::vehicle;
using host::Field;
using host::HostAddress;
using Calls = std::vector<std::string>;

// Checks how a ride is paid for and how its cab is given back. ChargeFare measures from the trip's
// start to where the cab stands, adds the fare of earlier legs, takes the sum from the player's
// money, ends the trip and shows a notice. EndRide rewrites the cab's record and clears the
// mission, but leaves the held cab for its caller to drop. The later tests reach both through
// whole frames, where the ped state and the cab's drive status select the step. This list is in
// call order: the signal comes first, and the release follows the clearing of the mission flag.
const Calls rideEndOnMission = {"HostRideModeSignal(6)", "HostVehicleSetMissionFlag(cab, 0)",
                                "HostVehicleRelease(cab)"};

// The player with 1000 in the account, a cab held at the origin, a trip started there.
class FareTest : public sim::TaxiTest {
  protected:
    FareTest() {
        host.AddPlayer(1000, pedstate::riding);
        host.MakePool(3);
        cab = host.AddCab(0, "cab", {0, 0, 0});
        // A trip counts as arrived when this status is 0, so the 2 keeps a riding frame from
        // charging until a test sets 0 itself.
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{2});
        state.playerPed = host.playerPed;
        Held(cab);
    }
    // Sets no target, because the fare does not depend on one: it is measured to the cab's actual
    // position, wherever the ride stops.
    void StartTripAtOrigin() {
        state.tripActive = true;
        state.taxiOnMission = true;
        state.tripStart = {0, 0, 0};
    }
    void SetPlayerState(std::int32_t pedState) {
        host.Poke(host.playerPed, ped::pedState, pedState);
    }
    // Takes the clock value at which EndRide ran, since both times in the record are set ahead of
    // it: for 20000 the hold lasts until 22500 and the stamp is 25000. The flags are tested for
    // the released bit alone, as the other bits belong to the host.
    void ExpectEndRideRecord(std::uint32_t now) {
        EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 5);
        EXPECT_EQ(host.Peek(cab, vehicle::driveStatus), 1);
        EXPECT_EQ(host.Peek(cab, vehicle::driveMode), 0);
        EXPECT_EQ(host.Peek(cab, vehicle::holdUntil), now + 2500);
        EXPECT_EQ(host.Peek(cab, vehicle::stampTime), now + 5000);
        EXPECT_EQ(host.Peek(cab, vehicle::cruiseSetting), 10);
        EXPECT_EQ(host.Peek(cab, vehicle::rideSetting), 1);
        EXPECT_NE(host.Peek(cab, vehicle::flags) & vehicle::flagsReleased, 0);
    }

    HostAddress cab = host::none;
};

TEST_F(FareTest, TheFareIsATenthOfTheWholeUnitsPlusEarlierLegs) {
    struct Case {
        const char* what;
        std::int32_t accumulated;
        float leg;
        std::int32_t money;
        const char* notice;  // none: nothing shown
        std::int32_t moneyAfter;
    };
    // The leg is cut to whole units and then divided by ten, again dropping the rest: 19.99 gives
    // 19 and $1. Earlier legs are already in dollars and are added afterwards, so 7 with a leg of
    // 25.5 gives 7 + 2 = 9. A sum of zero shows no notice, and a fare above the balance is still
    // taken in full: 3 - 12 = -9.
    const Case cases[] = {
        {"9.99 units", 0, 9.99f, 1000, nullptr, 1000},
        {"10.0 units", 0, 10.0f, 1000, "Cab fare $1", 999},
        {"19.99 units", 0, 19.99f, 1000, "Cab fare $1", 999},
        {"20.0 units", 0, 20.0f, 1000, "Cab fare $2", 998},
        {"1234.7 units", 0, 1234.7f, 1000, "Cab fare $123", 877},
        {"a re-routed trip", 7, 25.5f, 1000, "Cab fare $9", 991},
        {"earlier legs alone", 4, 0.0f, 1000, "Cab fare $4", 996},
        {"more than the player has", 0, 125.0f, 3, "Cab fare $12", -9},
    };
    const Rgba colour{1, 2, 3, 4};
    std::uint32_t now = 10000;
    for (const Case& c : cases) {
        state.tripActive = true;
        state.tripStart = {0, 0, 0};
        state.accumulatedFare = c.accumulated;
        // These values could not come from a charge, so a case without a notice can prove that the
        // text, start time and duration were left alone.
        state.fareNotice.text.Assign("before");
        state.fareNotice.visible = false;
        state.fareNotice.startTime = 1;
        state.fareNotice.durationMs = 1;
        state.fareNotice.colour = colour;
        host.SetMoney(c.money);
        host.SetPosition(cab, {0, c.leg, 0});
        // Advances the clock first and then hands it to the host, so each case has its own start
        // time to match.
        host.clock = now += 1000;

        taxi.ChargeFare(host.playerPed, cab);

        EXPECT_EQ(host.Money(), c.moneyAfter) << c.what;
        EXPECT_EQ(state.accumulatedFare, 0) << c.what;
        // The trip ends even when the fare is zero; otherwise a very short trip would stay active
        // after its charge.
        EXPECT_FALSE(state.tripActive) << c.what;
        const TimedText& notice = state.fareNotice;
        EXPECT_EQ(notice.visible, c.notice != nullptr) << c.what;
        EXPECT_STREQ(notice.text.CStr(), c.notice != nullptr ? c.notice : "before") << c.what;
        EXPECT_EQ(notice.startTime, c.notice != nullptr ? now : 1u) << c.what;
        EXPECT_EQ(notice.durationMs, c.notice != nullptr ? 5000u : 1u) << c.what;
        // A charge sets the text, the times and the visibility, but not the colour or layout,
        // which keep whatever the record held.
        EXPECT_EQ(notice.colour, colour) << c.what;
        EXPECT_EQ(notice.layout, TextLayout::Centre) << c.what;
    }
    EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(FareTest, ASecondChargeReplacesTheNoticeAndRestartsItsTime) {
    SetPlayerState(0);  // frames only let the texts expire
    host.SetPosition(cab, {10, 0, 0});
    host.clock = 10000;
    taxi.ChargeFare(host.playerPed, cab);
    // The first charge left the trip's start where it was, so this leg is again measured from the
    // origin: 20 units make $2, and both charges together take 1000 down to 997.
    host.SetPosition(cab, {20, 0, 0});
    host.clock = 12000;
    taxi.ChargeFare(host.playerPed, cab);
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $2");
    EXPECT_EQ(host.Money(), 997);

    // The first notice would have run out after 15000. The second charge moved the start to 12000,
    // so the limit is now 17000.
    Frame(15001);
    EXPECT_TRUE(state.fareNotice.visible) << "the first charge's time no longer counts";
    Frame(17000);
    EXPECT_TRUE(state.fareNotice.visible);
    Frame(17001);
    EXPECT_FALSE(state.fareNotice.visible);
    // Expiry only hides the notice; the text stays in the record, so visible must be checked
    // before the text is taken as current.
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $2");
}

TEST_F(FareTest, ACabOfNoKnownPositionAddsNothingToTheFare) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One coordinate that is not a number makes the whole distance not a number. Converting that
    // to an integer is undefined in C++, so it has to be caught before the fare is worked out.
    host.SetPosition(cab, {nan, 0, 0});
    state.tripActive = true;
    host.clock = 10000;
    taxi.ChargeFare(host.playerPed, cab);
    EXPECT_EQ(host.Money(), 1000);
    EXPECT_FALSE(state.fareNotice.visible);
    EXPECT_FALSE(state.tripActive);

    // Only the unmeasurable leg counts as zero. The fare of earlier legs is known and is still
    // charged, 1000 - 5 = 995.
    state.accumulatedFare = 5;
    taxi.ChargeFare(host.playerPed, cab);
    EXPECT_EQ(host.Money(), 995);
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $5");
}

TEST_F(FareTest, EndRideLeavesTheCabReleasedAsTheHostExpectsIt) {
    struct Case {
        bool onMission;
        Calls calls;
    };
    // The release depends on the mission flag in the state, which EndRide also clears, so it must
    // be read before it is cleared. The host's own mission flag is set to 0 in both cases.
    const Case cases[] = {
        {true, {"HostVehicleSetMissionFlag(cab, 0)", "HostVehicleRelease(cab)"}},
        {false, {"HostVehicleSetMissionFlag(cab, 0)"}},
    };
    // The bytes next to the flags and the drive mode are filled with a marker, so a write wider
    // than one byte would show.
    const Field<std::uint8_t> beforeFlags{0x1F6}, afterFlags{0x1F8}, beforeDriveMode{0x158};
    for (const Case& c : cases) {
        // The record starts with values that differ from those EndRide leaves, so an omitted write
        // cannot pass unnoticed. For the flags, 0x85 with 0x40 added gives 0xC5; an assignment in
        // place of the OR would lose the host's bits.
        host.Poke(cab, vehicle::flags, std::uint8_t{0x85});
        host.Poke(cab, beforeFlags, std::uint8_t{0xAA});
        host.Poke(cab, afterFlags, std::uint8_t{0xAA});
        host.Poke(cab, beforeDriveMode, std::uint8_t{0xAA});
        host.Poke(cab, vehicle::driveMode, std::uint8_t{3});
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{0});
        host.Poke(cab, vehicle::cruiseSetting, std::uint8_t{25});
        host.Poke(cab, vehicle::rideSetting, std::int32_t{2});
        state.taxiOnMission = c.onMission;
        state.destinationLabel.visible = true;
        // Empties the log, so that the second case is compared with its own calls only.
        host.TakeCalls();
        host.clock = 30000;

        taxi.EndRide();

        ExpectEndRideRecord(30000);
        EXPECT_EQ(host.Peek(cab, vehicle::flags), 0xC5) << "only bit 0x40 is added";
        EXPECT_EQ(host.Peek(cab, beforeFlags), 0xAA);
        EXPECT_EQ(host.Peek(cab, afterFlags), 0xAA);
        EXPECT_EQ(host.Peek(cab, beforeDriveMode), 0xAA);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_FALSE(state.taxiOnMission);
        EXPECT_FALSE(state.destinationLabel.visible);
        EXPECT_EQ(state.taxi, cab) << "the caller lets go of the cab";
        EXPECT_EQ(host.Money(), 1000) << "no trip, no charge";
    }
}

TEST_F(FareTest, OnFootDuringATripTheRideEndsWithTheSignalAndTheFare) {
    SetPlayerState(pedstate::onFoot);
    StartTripAtOrigin();
    host.SetPosition(cab, {0, 50, 0});
    // With a trip active, one frame on foot is enough to end the ride; the eight-second wait of
    // the next test is for a cab without a trip. The 50 units make $5.
    Frame(20000);
    EXPECT_THAT(host.calls, ElementsAreArray(rideEndOnMission));
    EXPECT_EQ(host.Money(), 995);
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $5");
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_FALSE(state.tripActive || state.taxiOnMission);
    ExpectEndRideRecord(20000);
}

TEST_F(FareTest, OnFootWithAnIdleCabItIsLetGoMoreThanEightSecondsAfterTheHail) {
    struct Case {
        bool onMission;  // a trip that arrived leaves the mission set
        Calls released;
    };
    // Neither list begins with the ride mode signal, unlike the end of an active trip. The release
    // again appears only where the mission was still set.
    const Case cases[] = {
        {false, {"HostVehicleSetMissionFlag(cab, 0)"}},
        {true, {"HostVehicleSetMissionFlag(cab, 0)", "HostVehicleRelease(cab)"}},
    };
    SetPlayerState(pedstate::onFoot);
    const HostAddress near = host.AddCab(1, "near", {1, 0, 0});
    std::uint32_t hail = 100000;
    for (const Case& c : cases) {
        host.SetPosition(cab, {50, 0, 0});  // out of the hail's reach
        Held(cab);
        state.taxiOnMission = c.onMission;
        // Moves the hail on by 100000 for each case, which also puts the second key press far
        // beyond the input stamp left by the first.
        state.hailTime = hail += 100000;
        host.TakeCalls();

        Frame(hail + 8000);
        EXPECT_EQ(state.taxi, cab);
        EXPECT_THAT(host.TakeCalls(), IsEmpty());

        // The hail of the same frame finds the next cab once the old one is let go.
        FrameWithKey(hail + 8001, key::hail);
        // The order matters: letting go comes before the hail within the frame. The other way
        // round, the hail would still meet a held cab, and the calls for the new one could not
        // follow those for the old.
        Calls expected = c.released;
        expected.push_back("HostPedPrepareOrder(player)");
        expected.push_back("HostSetPedObjective(player, 14, near)");
        EXPECT_EQ(host.calls, expected);
        EXPECT_EQ(state.taxi, near);
        // The old cab's stamp is counted from the frame that let it go, not from the hail, which
        // shows that EndRide ran at 8001 ms.
        EXPECT_EQ(host.Peek(cab, vehicle::stampTime), hail + 8001 + 5000);
        EXPECT_EQ(host.Money(), 1000);
        EXPECT_FALSE(state.fareNotice.visible);
    }
}

TEST_F(FareTest, AnArrivedTripIsChargedOnceAndTheCabKept) {
    StartTripAtOrigin();
    host.SetPosition(cab, {30, 0, 0});
    Frame(20000);
    EXPECT_TRUE(state.tripActive) << "the drive is not over yet";
    EXPECT_EQ(host.Money(), 1000);

    // This alone turns the next frame into an arrival. The cab has not moved since the last one,
    // so the fare is 30 / 10 = 3.
    host.Poke(cab, vehicle::driveStatus, std::uint8_t{0});
    Frame(20001);
    EXPECT_EQ(host.Money(), 997);
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $3");
    EXPECT_EQ(state.fareNotice.startTime, 20001u);
    EXPECT_FALSE(state.tripActive);
    EXPECT_EQ(state.taxi, cab);
    // Arrival ends the trip but not the ride, so the mission stays set. EndRide relies on that
    // later to release the cab when the player gets out.
    EXPECT_TRUE(state.taxiOnMission);
    EXPECT_EQ(host.Peek(cab, vehicle::driveStatus), 0) << "the cab is not touched";

    // The drive status is still 0 in these frames, so only the cleared tripActive prevents a
    // second charge. The long wait does not cost the player the cab either, because the
    // eight-second limit does not apply while riding.
    for (std::uint32_t clock : {20002u, 30000u, 1'000'000u}) Frame(clock);
    EXPECT_EQ(host.Money(), 997);
    EXPECT_THAT(host.calls, IsEmpty());
    EXPECT_EQ(state.taxi, cab);
}

TEST_F(FareTest, NoArrivalIsCheckedWhileTheCabFailsTheRidingTest) {
    struct Case {
        const char* what;
        std::int32_t driverState;
        bool driver;
    };
    const Case cases[] = {
        {"no driver", pedstate::riding, false},
        {"driver not at the wheel", 43, true},
    };
    StartTripAtOrigin();
    host.SetPosition(cab, {30, 0, 0});
    host.Poke(cab, vehicle::driveStatus, std::uint8_t{0});
    // Kept in a variable because the first case removes the driver from the cab's record, and the
    // later steps need the address to put it back.
    const HostAddress driver = host.DriverOf(cab);
    std::uint32_t clock = 20000;
    for (const Case& c : cases) {
        host.Poke(cab, vehicle::driver, c.driver ? driver : host::none);
        host.Poke(driver, ped::pedState, c.driverState);
        Frame(clock += 1000);
        EXPECT_TRUE(state.tripActive) << c.what;
        EXPECT_EQ(host.Money(), 1000) << c.what;
    }
    // Restores the driver and the riding state first, so that the model is the only thing left to
    // fail the test.
    host.Poke(cab, vehicle::driver, driver);
    host.Poke(driver, ped::pedState, pedstate::riding);
    host.Poke(driver, ped::modelId, std::uint16_t{9});
    Frame(clock += 1000);
    EXPECT_TRUE(state.tripActive) << "driver of another model";

    host.Poke(driver, ped::modelId, std::uint16_t{8});
    // The arrival was put off, not lost: the trip stayed active with a drive status of 0, and the
    // first frame that passes the riding test charges it.
    Frame(clock += 1000);
    EXPECT_FALSE(state.tripActive) << "with the driver back the arrival is charged";
    EXPECT_EQ(host.Money(), 997);
}

TEST_F(FareTest, OutOfTheCabTheRideEnds) {
    for (const std::int32_t leaving : {pedstate::leavingA, pedstate::leavingB}) {
        // Each pass rebuilds the whole ride, since the one before has dropped the cab, cleared the
        // trip and taken $4 from the money.
        SetPlayerState(pedstate::riding);
        Held(cab);
        StartTripAtOrigin();
        state.destinationLabel.visible = true;
        host.SetMoney(1000);
        // The cab has moved only in height, so the $4 shows that the fare uses the distance in all
        // three axes.
        host.SetPosition(cab, {0, 0, 40});
        host.TakeCalls();

        SetPlayerState(leaving);
        Frame(20000);
        EXPECT_THAT(host.calls, ElementsAreArray(rideEndOnMission)) << leaving;
        EXPECT_EQ(host.Money(), 996) << leaving;
        EXPECT_EQ(state.taxi, host::none) << leaving;
        EXPECT_FALSE(state.destinationLabel.visible) << leaving;
        ExpectEndRideRecord(20000);

        // The player is still leaving, but the held cab is gone, so the step has nothing to act
        // on. Without that, the ride would be ended again in each frame until the ped state
        // changed.
        Frame(20001);
        EXPECT_EQ(host.calls.size(), rideEndOnMission.size()) << "no cab: nothing at all";
    }
}

TEST_F(FareTest, TheSignalStepSignalsWhileBothAreCabsWithCabDrivers) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing and get all they
        // change as arguments.
        void (*arrange)(sim::SimHost&, TaxiState&, HostAddress cab, HostAddress other);
        bool signals;
    };
    using S = sim::SimHost;
    // The first case is the arrangement that signals as it stands. Each failing case spoils one
    // condition of it, so a failure points to a single check: a cab held, a vehicle under the
    // player, and for both of these a cab model with a cab driver.
    const Case cases[] = {
        {"another cab", [](S&, TaxiState&, HostAddress, HostAddress) {}, true},
        {"the held cab itself",
         [](S& h, TaxiState&, HostAddress cab, HostAddress) {
             h.Poke(h.playerPed, ped::currentVehicle, cab);
         },
         true},
        {"model 128 with driver 8",
         [](S& h, TaxiState&, HostAddress, HostAddress other) {
             h.Poke(other, vehicle::modelId, std::uint16_t{128});
             h.Poke(h.DriverOf(other), ped::modelId, std::uint16_t{8});
         },
         true},
        {"no cab held", [](S&, TaxiState& s, HostAddress, HostAddress) { s.taxi = host::none; },
         false},
        {"the player in no vehicle",
         [](S& h, TaxiState&, HostAddress, HostAddress) {
             h.Poke(h.playerPed, ped::currentVehicle, host::none);
         },
         false},
        {"the player's vehicle no cab",
         [](S& h, TaxiState&, HostAddress, HostAddress other) {
             h.Poke(other, vehicle::modelId, std::uint16_t{111});
         },
         false},
        {"the player's vehicle without a cab driver",
         [](S& h, TaxiState&, HostAddress, HostAddress other) {
             h.Poke(h.DriverOf(other), ped::modelId, std::uint16_t{9});
         },
         false},
        {"the held cab without a driver",
         [](S& h, TaxiState&, HostAddress cab, HostAddress) {
             h.Poke(cab, vehicle::driver, host::none);
         },
         false},
        {"the held cab no cab model",
         [](S& h, TaxiState&, HostAddress cab, HostAddress) {
             h.Poke(cab, vehicle::modelId, std::uint16_t{90});
         },
         false},
    };
    std::uint32_t clock = 10000;
    for (const Case& c : cases) {
        // Each case gets its own host and state, because the arrangements overwrite models and
        // drivers that the next case needs intact. The fixture's fault handler is passed on so
        // that faults here are reported in the same way.
        sim::SimHost fresh;
        fresh.onFault = host.onFault;
        fresh.AddPlayer(1000, pedstate::signal);
        fresh.MakePool(2);
        const HostAddress held = fresh.AddCab(0, "cab", {0, 0, 0});
        const HostAddress other = fresh.AddCab(1, "other", {5, 0, 0});
        fresh.Poke(fresh.DriverOf(other), ped::pedState, std::int32_t{0});  // models only
        fresh.Poke(fresh.playerPed, ped::currentVehicle, other);
        TaxiState s;
        s.playerPed = fresh.playerPed;
        sim::HoldInState(fresh, s, held);
        s.tripActive = true;
        sim::RecordingSeam seam;
        // Declared after the host, the state and the seam, so it is destroyed before the objects
        // it works on.
        TaxiManager manager(fresh, s, seam, catalogue);
        // Runs after the manager has been built and still takes effect, because the manager works
        // on this same state and host, not on copies.
        c.arrange(fresh, s, held, other);
        // Read after the arrangement, since one case sets the held cab to none and the frames must
        // leave that as it is too.
        const HostAddress taxiBefore = s.taxi;

        // Two frames show that the signal is repeated in each frame while the conditions hold, not
        // sent once on entering the state.
        for (int frame = 0; frame < 2; ++frame) {
            fresh.clock = clock += 1000;
            manager.ProcessFrame();
        }
        const Calls expected =
            c.signals ? Calls{"HostRideModeSignal(0)", "HostRideModeSignal(0)"} : Calls{};
        EXPECT_EQ(fresh.calls, expected) << c.what;
        EXPECT_EQ(s.taxi, taxiBefore) << c.what;
        // The signal step neither ends the trip nor charges it; a charge would clear this flag
        // even for a fare of zero.
        EXPECT_TRUE(s.tripActive) << c.what;
        EXPECT_EQ(fresh.Money(), 1000) << c.what;
    }
}

}  // namespace
}  // namespace taxi
