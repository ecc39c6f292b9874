// Hailing: the pool walk, the driver tests, the hold written into the cab, the objectives.

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace vehicle = host::vehicle;
using host::HostAddress;

// Each test puts cabs at chosen distances from the player in a simulated host, runs a frame with
// the hail input down, then checks the chosen cab in the state, the fields written into that cab
// and the host calls in order. A hail passes only when more than 250 has gone by since the last
// stamp, so tests that hail repeatedly move the clock on by more than that. The pool has six
// slots, 0 to 5, and most tests share the host and state that the fixture sets up.
class HailTest : public sim::TaxiTest {
  protected:
    HailTest() {
        host.AddPlayer(100, pedstate::onFoot);
        host.MakePool(6);
    }
    void HailAt(std::uint32_t clock) { FrameWithKey(clock, key::hail); }
};

TEST_F(HailTest, TheNearestCabIsHeldAndEveryoneIsToldToBoard) {
    // The farther cab takes the lower slot, so a walk that stopped at the first cab in range would
    // pick it and fail.
    host.AddCab(0, "far cab", {8, 0, 0});
    const HostAddress cab = host.AddCab(2, "cab", {0, 5, 0});
    const HostAddress first = host.AddPed("first passenger", 20, 0);
    const HostAddress last = host.AddPed("last passenger", 21, 0);
    // Only slots 1 and 7 are filled, so the walk over the occupants has to carry on past empty
    // slots to reach the last passenger.
    host.Poke(cab, vehicle::OccupantSlot(1), first);
    host.Poke(cab, vehicle::OccupantSlot(7), last);
    // A value other than zero, so that the zero expected below proves the hail wrote the field.
    host.Poke(cab, vehicle::cruiseSetting, std::uint8_t{99});

    HailAt(20000);

    EXPECT_EQ(state.taxi, cab);
    EXPECT_EQ(state.lastInputTime, 20000u);
    EXPECT_EQ(state.hailTime, 20000u) << "the on-foot timeout runs from the hail";
    EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 5);
    EXPECT_EQ(host.Peek(cab, vehicle::driveStatus), 11);
    // The hold ends 2500 after the hail: 20000 + 2500.
    EXPECT_EQ(host.Peek(cab, vehicle::holdUntil), 22500u);
    EXPECT_EQ(host.Peek(cab, vehicle::stampTime), 20000u);
    EXPECT_EQ(host.Peek(cab, vehicle::cruiseSetting), 0);
    // The match is exact and ordered: the passengers get objective 13 in slot order, then the
    // player is prepared and given 14. A further call would fail it too.
    EXPECT_THAT(host.calls,
                ElementsAre("HostSetPedObjective(first passenger, 13, cab)",
                            "HostSetPedObjective(last passenger, 13, cab)",
                            "HostPedPrepareOrder(player)", "HostSetPedObjective(player, 14, cab)"));

    // A cab held at 20000 is not timed out on the next frame on foot.
    Frame(20100);
    EXPECT_EQ(state.taxi, cab);
}

TEST_F(HailTest, OnlyCabsStrictlyWithinTenUnitsAreFound) {
    struct Case {
        host::Vec3 cab;
        bool found;
    };
    // In the fourth row the squares add up to about 99.999994, whose root is about 9.9999997.
    // Floats just below 10 lie about 0.00000095 apart, so the root rounds to 10.0 and the cab is
    // out. Comparing in double would let it in. The fifth row's root, about 9.9999988, stays below
    // 10.
    const Case cases[] = {
        {{9.99f, 0, 0}, true},
        {{10.0f, 0, 0}, false},
        {{0, 0, -10.0f}, false},
        // Exactly 10.0 in single precision, just below it in exact arithmetic.
        {{7.99861813f, 6.00184155f, 0}, false},
        {{7.99861813f, 6.00184f, 0}, true},
    };
    std::uint32_t clock = 1000;
    for (const Case& c : cases) {
        // Reusing slot 3 replaces the previous cab, so one row's cab cannot be found in the next.
        host.AddCab(3, "cab", c.cab);
        HailAt(clock += 1000);
        EXPECT_EQ(state.taxi != host::none, c.found)
            << "cab at " << c.cab.x << ", " << c.cab.y << ", " << c.cab.z;
        // Cleared so that a hail that did nothing cannot pass on the previous row's cab.
        state.taxi = host::none;
    }
}

TEST_F(HailTest, CabsWhoseDriverCannotTakeAFareArePassedOver) {
    struct Case {
        const char* what;
        std::uint16_t cabModel;
        std::uint16_t driverModel;
        float readiness;
        std::int32_t driverState;
        bool found;
    };
    // Each refused row differs from the first row in one value, so a failure points at a single
    // test of the driver or cab.
    const Case cases[] = {
        {"cab 110, driver 7", 110, 7, 2.0f, 44, true},
        {"cab 128, driver 8", 128, 8, 1.01f, 44, true},
        {"not a cab model", 111, 7, 2.0f, 44, false},
        {"not a cab driver", 110, 9, 2.0f, 44, false},
        {"readiness exactly 1.0", 110, 7, 1.0f, 44, false},
        {"driver not at the wheel", 110, 7, 2.0f, 43, false},
    };
    std::uint32_t clock = 1000;
    for (const Case& c : cases) {
        const HostAddress cab = host.AddCab(1, "cab", {3, 0, 0});
        host.Poke(cab, vehicle::modelId, c.cabModel);
        const HostAddress driver = host.DriverOf(cab);
        host.Poke(driver, host::ped::modelId, c.driverModel);
        host.Poke(driver, host::ped::driverReadiness, c.readiness);
        host.Poke(driver, host::ped::pedState, c.driverState);
        HailAt(clock += 1000);
        EXPECT_EQ(state.taxi == cab, c.found) << c.what;
        state.taxi = host::none;
    }
    // At distance 1 this is the nearest vehicle and has a cab's model, so only the lack of a
    // driver rules it out.
    const HostAddress driverless = host.AddVehicle(4, "driverless", 110, {1, 0, 0});
    HailAt(clock += 1000);
    EXPECT_NE(state.taxi, driverless);
}

// Both cabs are 4 units away, so a later slot has to be strictly nearer to replace an earlier one.
TEST_F(HailTest, OfTwoCabsAtTheSameDistanceTheLowerSlotWins) {
    const HostAddress lower = host.AddCab(1, "lower", {0, 4, 0});
    host.AddCab(4, "upper", {0, -4, 0});
    HailAt(1000);
    EXPECT_EQ(state.taxi, lower);

    // Slot 5 is the pool's last, so this also shows that the walk reaches the end.
    const HostAddress nearer = host.AddCab(5, "nearer", {3.9f, 0, 0});
    HailAt(2000);
    EXPECT_EQ(state.taxi, nearer);
}

TEST_F(HailTest, FreeSlotsArePassedOverWhateverTheyHold) {
    host.AddCab(2, "stale", {1, 0, 0});
    host.FreeSlot(2);
    HailAt(1000);
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_EQ(host.Peek(host.SlotAddress(2), vehicle::driveStatus), 0) << "nothing written";
}

TEST_F(HailTest, AFailedSearchStampsSetsNoCabAndRepeatsWhileTheKeyIsHeld) {
    // Starting with a cab already set shows that a failed search clears the field and does not
    // merely leave it alone.
    state.taxi = host.AddCab(0, "out of range", {50, 0, 0});
    host.SetKey(key::hail, true);
    Frame(1000);
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_EQ(state.lastInputTime, 1000u);
    EXPECT_THAT(host.calls, IsEmpty());

    const HostAddress cab = host.AddCab(1, "cab", {1, 0, 0});
    // 1250 - 1000 is exactly 250, and the gate needs more; 1251 is the first clock that passes.
    Frame(1250);
    EXPECT_EQ(state.taxi, host::none) << "the gate is still shut";
    Frame(1251);
    EXPECT_EQ(state.taxi, cab);
}

TEST_F(HailTest, EmptyPoolsFindNothing) {
    for (std::int32_t slots : {0, 3}) {
        sim::SimHost fresh;
        fresh.onFault = host.onFault;
        fresh.AddPlayer(0);
        fresh.MakePool(slots);  // every slot free
        sim::RecordingSeam seam;
        TaxiState s;
        // ProcessFrame is called directly here, with no PedCache event raised before it, so the
        // player has to be filled in by hand.
        s.playerPed = fresh.playerPed;
        TaxiManager manager(fresh, s, seam, catalogue);
        fresh.clock = 1000;
        fresh.SetKey(key::hail, true);
        manager.ProcessFrame();
        EXPECT_EQ(s.taxi, host::none);
        EXPECT_EQ(s.lastInputTime, 1000u);
        EXPECT_THAT(fresh.calls, IsEmpty());
    }
}

TEST_F(HailTest, ThePadButtonHailsOncePerPress) {
    host.AddCab(0, "cab", {1, 0, 0});
    host.SetButton(7, true);
    Frame(1000);
    EXPECT_NE(state.taxi, host::none);
    state.taxi = host::none;
    Frame(2000);  // still held
    EXPECT_EQ(state.taxi, host::none);
    host.SetButton(7, false);
    // This frame sees the button up. Without it the button would be down in two successive frames
    // and would count as still held.
    Frame(2500);
    host.SetButton(7, true);  // pressed again
    Frame(3000);
    EXPECT_NE(state.taxi, host::none);
}

TEST_F(HailTest, ABusyPlayerIsRefusedWithoutAStampUntilTheValueDrops) {
    const HostAddress cab = host.AddCab(0, "cab", {1, 0, 0});
    host.Poke(host.playerSubRecord, host::ped::subRecordBusy, std::int32_t{1});
    host.SetKey(key::hail, true);
    Frame(1000);
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_EQ(state.lastInputTime, 0u);
    host.Poke(host.playerSubRecord, host::ped::subRecordBusy, std::int32_t{0});
    // Only 1 after the refusal: had the refusal stamped 1000, the gate would stay shut until 1251.
    Frame(1001);
    EXPECT_EQ(state.taxi, cab);
    EXPECT_EQ(state.lastInputTime, 1001u);
}

TEST_F(HailTest, APlayerWithoutASubRecordCannotHail) {
    host.AddCab(0, "cab", {1, 0, 0});
    host.Poke(host.playerPed, host::ped::subRecord, host::none);
    // A missing sub-record is refused just as a busy one is, before the stamp.
    HailAt(1000);
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_EQ(state.lastInputTime, 0u);
    EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(HailTest, AnEmptyCabStillTakesThePlayer) {
    const HostAddress cab = host.AddCab(0, "cab", {1, 0, 0});
    HailAt(1000);
    EXPECT_EQ(state.taxi, cab);
    EXPECT_THAT(host.calls,
                ElementsAre("HostPedPrepareOrder(player)", "HostSetPedObjective(player, 14, cab)"));
}

TEST_F(HailTest, ASecondHailReplacesTheHeldCabWithoutReleasingIt) {
    const HostAddress first = host.AddCab(0, "first", {1, 0, 0});
    HailAt(1000);
    ASSERT_EQ(state.taxi, first);
    // Left at distance 1, the first cab would beat the second at distance 2 and be chosen again.
    host.SetPosition(first, {60, 0, 0});
    const HostAddress second = host.AddCab(1, "second", {2, 0, 0});
    // Drops the first hail's calls, so the list below holds the second hail's alone and would show
    // any order sent to release the first cab.
    host.TakeCalls();
    HailAt(2000);
    EXPECT_EQ(state.taxi, second);
    EXPECT_EQ(host.Peek(first, vehicle::stampTime), 1000u) << "the first cab keeps its hold";
    EXPECT_THAT(host.calls, ElementsAre("HostPedPrepareOrder(player)",
                                        "HostSetPedObjective(player, 14, second)"));
}

TEST_F(HailTest, IsCabWithCabDriverLooksAtModelsOnly) {
    const HostAddress cab = host.AddCab(0, "cab", {1, 0, 0});
    // A driver state of 0 and a readiness of 0 would each make a hail pass this cab over, yet the
    // model check must still accept it.
    host.Poke(host.DriverOf(cab), host::ped::pedState, std::int32_t{0});
    host.Poke(host.DriverOf(cab), host::ped::driverReadiness, 0.0f);
    EXPECT_TRUE(taxi.IsCabWithCabDriver(cab));
    host.Poke(host.DriverOf(cab), host::ped::modelId, std::uint16_t{8});
    host.Poke(cab, vehicle::modelId, std::uint16_t{128});
    EXPECT_TRUE(taxi.IsCabWithCabDriver(cab));
    // Model 6 is just below the accepted 7 and 8; the driver test above tries 9, just past them.
    host.Poke(host.DriverOf(cab), host::ped::modelId, std::uint16_t{6});
    EXPECT_FALSE(taxi.IsCabWithCabDriver(cab));
    host.Poke(cab, vehicle::driver, host::none);
    EXPECT_FALSE(taxi.IsCabWithCabDriver(cab));
}

}  // namespace
}  // namespace taxi
