// The service against the host as it really runs its frame: controller buttons that the
// capture leaves in the controls manager, a player's record that a load moves, pool slots
// given to other vehicles, a wanted cap that a mission set, a saved clock past 2^31 ms, money
// at its bottom.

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
using host::HostAddress;
using Calls = std::vector<std::string>;

const Calls fadeIn = {"HostSetFadeColour(0, 0, 0)", "HostFade(2, 1)",
                      "ScriptCommand(B4 01 01 00 00 00 00 01 01 00 00 00)"};
const Calls hailed = {"HostPedPrepareOrder(player)", "HostSetPedObjective(player, 14, cab)"};

// The player on foot beside a cab in slot 1 of a pool of three.
class RealHostTest : public sim::TaxiTest {
  protected:
    RealHostTest() {
        host.AddPlayer(1000, pedstate::onFoot);
        host.MakePool(3);
        cab = host.AddCab(1, "cab", {3, 4, 0});
    }
    void SetPlayerState(std::int32_t pedState) {
        host.Poke(host.playerPed, ped::pedState, pedState);
    }
    void Hail(std::uint32_t clock) {
        FrameWithKey(clock, key::hail);
        ASSERT_EQ(state.taxi, cab);
        host.calls.clear();
    }
    // The host gives the cab's slot to a parked car of the city somewhere else.
    HostAddress ReuseCabSlot() {
        host.ReuseSlot(1, "parked car");
        host.Poke(cab, vehicle::modelId, std::uint16_t{90});
        host.SetPosition(cab, {2000, 2000, 0});
        return cab;
    }
    std::vector<std::uint8_t> SlotBytes() { return host.PeekBytes(cab, vehicle::size); }

    HostAddress cab = host::none;
};

// --- The controller's buttons.

TEST_F(RealHostTest, ControllerButtonsAreTheDeviceStateTheCaptureLeftInTheControlsManager) {
    // The hail's button 7 down in the state the capture wrote last, at 0x114.
    host.SetButton(7, true);
    Frame(1000);
    EXPECT_EQ(state.taxi, cab) << "the hail button of the state the capture wrote";
    host.SetButton(7, false);
    Frame(1500);

    // Down in the state before it only, at 0x4 (as after a capture that let it go): no press.
    state.taxi = host::none;
    const host::Field<std::uint8_t> previousButton7{host::controls::previousDeviceState +
                                                    host::device::buttons + 6};
    host.Poke(host.controls, previousButton7, host::device::buttonDown);
    host.clock = 2000;
    events.Raise(host::HostEvent::PadCapture, 0);
    events.Raise(host::HostEvent::Process);
    EXPECT_EQ(state.taxi, host::none) << "the state before the last one is not read";

    // Down in the state, but no capture since the last process event (the host skipped its
    // pad update): nothing fires.
    const host::Field<std::uint8_t> button7{host::controls::deviceState + host::device::buttons +
                                            6};
    host.Poke(host.controls, button7, host::device::buttonDown);
    host.clock = 3000;
    events.Raise(host::HostEvent::Process);
    EXPECT_EQ(state.taxi, host::none) << "no capture, no input";
    // A capture that could not read the device leaves the same state there: nothing either.
    host.clock = 4000;
    events.Raise(host::HostEvent::PadCapture, sim::SimHost::inputLost);
    events.Raise(host::HostEvent::Process);
    EXPECT_EQ(state.taxi, host::none) << "a failed capture, no input";
    // Read once a capture says it read the device.
    host.clock = 5000;
    events.Raise(host::HostEvent::PadCapture, 0);
    events.Raise(host::HostEvent::Process);
    EXPECT_EQ(state.taxi, cab) << "the press, once a capture succeeds";
}

// --- The player's record.

TEST_F(RealHostTest, ALoadThatMovesThePlayersRecordIsFollowedAtTheNextFrame) {
    events.Raise(host::HostEvent::PedCache);  // the game's start
    const HostAddress before = host.playerPed;
    // A saved game is loaded: every ped deleted, the player rebuilt at another address, and
    // the old address given to a ped of the street, which stands in the riding state.
    const HostAddress after = host.AddPlayer(500, pedstate::onFoot);
    host.SetPosition(after, {3, 3, 0});
    host.Name(before, "street ped");
    host.Poke(before, ped::pedState, pedstate::riding);

    FrameWithKey(1000, key::hail);
    EXPECT_EQ(state.playerPed, after);
    EXPECT_EQ(state.taxi, cab);
    EXPECT_THAT(host.calls, ElementsAreArray(hailed));
}

// --- The held cab.

TEST_F(RealHostTest, AHeldCabIsStillTheCabOnlyWhileItsSlotHoldsItUnchanged) {
    struct Case {
        const char* what;
        void (*change)(sim::SimHost&, TaxiState&);
        bool still;
    };
    const Case cases[] = {
        {"nothing changed", [](sim::SimHost&, TaxiState&) {}, true},
        {"the slot freed", [](sim::SimHost& h, TaxiState&) { h.FreeSlot(1); }, false},
        {"the slot given to a new vehicle",
         [](sim::SimHost& h, TaxiState&) { h.ReuseSlot(1, "new"); }, false},
        {"the pool shrunk below the slot",
         [](sim::SimHost& h, TaxiState&) {
             h.Poke(h.HostVehiclePool(), host::pool::slotCount, std::int32_t{1});
         },
         false},
        {"a negative slot count",
         [](sim::SimHost& h, TaxiState&) {
             h.Poke(h.HostVehiclePool(), host::pool::slotCount, std::int32_t{-1});
         },
         false},
        {"the cab's address not the slot's",
         [](sim::SimHost& h, TaxiState& s) { s.taxi = h.SlotAddress(2); }, false},
    };
    for (const Case& c : cases) {
        sim::SimHost fresh;
        fresh.onFault = host.onFault;
        fresh.AddPlayer(100);
        fresh.MakePool(3);
        const HostAddress held = fresh.AddCab(1, "cab", {0, 0, 0});
        fresh.AddCab(2, "other", {0, 0, 0});
        TaxiState s;
        sim::RecordingSeam seam;
        TaxiManager manager(fresh, s, seam, catalogue);
        sim::HoldInState(fresh, s, held);
        c.change(fresh, s);
        EXPECT_EQ(manager.CabStillThere(), c.still) << c.what;
    }
}

TEST_F(RealHostTest, ACabGoneBeforeBoardingIsForgottenWithoutATouch) {
    Hail(1000);
    ReuseCabSlot();
    const std::vector<std::uint8_t> bytes = SlotBytes();
    Frame(20000);  // on foot, long past the on-foot timeout
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_THAT(host.calls, IsEmpty()) << "no release, no mission flag for the new vehicle";
    EXPECT_EQ(SlotBytes(), bytes);
}

TEST_F(RealHostTest, ACabGoneDuringATripEndsItUnpaid) {
    Hail(1000);
    state.tripActive = true;
    state.accumulatedFare = 40;
    state.taxiOnMission = true;
    state.tripStart = {3, 4, 0};
    ReuseCabSlot();
    const std::vector<std::uint8_t> bytes = SlotBytes();
    // Killed in the cab: seen on foot again at the next frame.
    Frame(5000);
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_FALSE(state.tripActive);
    EXPECT_EQ(state.accumulatedFare, 0);
    EXPECT_FALSE(state.taxiOnMission);
    EXPECT_EQ(host.Money(), 1000);
    EXPECT_FALSE(state.fareNotice.visible);
    EXPECT_THAT(host.calls, IsEmpty());
    EXPECT_EQ(SlotBytes(), bytes);
}

TEST_F(RealHostTest, ACabGoneDuringASkipFadesTheScreenBackInAndGivesTheControlsBack) {
    for (const bool moved : {false, true}) {
        state = TaxiState{};
        host.ReuseSlot(1, "cab");
        host.Poke(cab, vehicle::modelId, std::uint16_t{110});
        host.AddCab(1, "cab", {3, 4, 0});
        SetPlayerState(pedstate::onFoot);
        Hail(1000);
        SetPlayerState(pedstate::riding);
        state.tripActive = true;
        state.skipActive = !moved;
        state.fadeInPending = true;
        state.skipStartTime = 2000;
        ReuseCabSlot();
        const std::vector<std::uint8_t> bytes = SlotBytes();
        Frame(moved ? 4000 : 2100);
        EXPECT_THAT(host.calls, ElementsAreArray(fadeIn)) << (moved ? "moved" : "fading out");
        EXPECT_FALSE(state.fadeInPending);
        EXPECT_FALSE(state.skipActive);
        EXPECT_EQ(state.taxi, host::none);
        EXPECT_EQ(SlotBytes(), bytes);
        host.calls.clear();
        Frame(9000);
        EXPECT_THAT(host.calls, IsEmpty()) << "finished once";
    }
}

// --- The wanted cap.

TEST_F(RealHostTest, EnteringThenWalkingAwayPutsTheCapBack) {
    host.maxWantedLevel = 4;
    Hail(1000);
    SetPlayerState(pedstate::signal);
    host.Poke(host.playerPed, ped::currentVehicle, cab);
    Frame(1100);
    Frame(1200);
    EXPECT_THAT(host.calls, ElementsAre("HostRideModeSignal(0)", "HostRideModeSignal(0)"));
    EXPECT_EQ(host.maxWantedLevel, 0);
    host.calls.clear();

    SetPlayerState(pedstate::onFoot);  // walked away
    Frame(9500);                       // the on-foot timeout lets the cab go
    EXPECT_EQ(state.taxi, host::none);
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "HostRideModeSignal(4)");
    EXPECT_EQ(host.maxWantedLevel, 4) << "the level before the ride";
}

TEST_F(RealHostTest, AMissionsCapSurvivesARideAndAnUnknownOneBecomesSix) {
    struct Case {
        std::int32_t before;
        const char* sent;
    };
    for (const Case& c : {Case{2, "HostRideModeSignal(2)"}, Case{0, "HostRideModeSignal(0)"},
                          Case{6, "HostRideModeSignal(6)"}, Case{9, "HostRideModeSignal(6)"},
                          Case{-1, "HostRideModeSignal(6)"}}) {
        state = TaxiState{};
        host.calls.clear();
        SetPlayerState(pedstate::onFoot);
        host.maxWantedLevel = c.before;
        Hail(1000);
        SetPlayerState(pedstate::signal);
        host.Poke(host.playerPed, ped::currentVehicle, cab);
        Frame(1100);
        SetPlayerState(pedstate::leavingA);
        host.calls.clear();
        Frame(1200);
        ASSERT_FALSE(host.calls.empty());
        EXPECT_EQ(host.calls.front(), c.sent) << "cap " << c.before;
    }
    // Without a 0 sent the ride's end sends 6, as before.
    state = TaxiState{};
    SetPlayerState(pedstate::onFoot);
    host.maxWantedLevel = 2;
    Hail(1000);
    SetPlayerState(pedstate::leavingB);
    Frame(1200);
    EXPECT_EQ(host.calls.front(), "HostRideModeSignal(6)");
}

TEST_F(RealHostTest, ACapLoweredIsPutBackWhenTheCabIsForgottenOrReplacedOrTheGameStartsAnew) {
    // Forgotten: its slot given away.
    host.maxWantedLevel = 3;
    Hail(1000);
    SetPlayerState(pedstate::signal);
    host.Poke(host.playerPed, ped::currentVehicle, cab);
    Frame(1100);
    ReuseCabSlot();
    host.calls.clear();
    Frame(1200);
    EXPECT_THAT(host.calls, ElementsAre("HostRideModeSignal(3)"));

    // Replaced: a second hail while the first cab is still held.
    const HostAddress second = host.AddCab(2, "second", {1, 0, 0});
    host.maxWantedLevel = 5;
    SetPlayerState(pedstate::onFoot);
    FrameWithKey(2000, key::hail);
    ASSERT_EQ(state.taxi, second);
    SetPlayerState(pedstate::signal);
    host.Poke(host.playerPed, ped::currentVehicle, second);
    Frame(2100);
    SetPlayerState(pedstate::onFoot);
    host.Poke(second, vehicle::modelId, std::uint16_t{128});
    host.calls.clear();
    FrameWithKey(2500, key::hail);
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.front(), "HostRideModeSignal(5)");

    // A new game in the middle of a hold: the host never resets its maximum wanted level, so
    // the reset sends the cap remembered, once; nothing is sent after it.
    SetPlayerState(pedstate::signal);
    host.calls.clear();
    Frame(2600);
    ASSERT_THAT(host.calls, ElementsAre("HostRideModeSignal(0)"));
    host.calls.clear();
    Reset();
    EXPECT_THAT(host.calls, ElementsAre("HostRideModeSignal(5)"));
    EXPECT_EQ(host.maxWantedLevel, 5);
    host.calls.clear();
    Reset();
    SetPlayerState(pedstate::onFoot);
    Frame(20000);
    EXPECT_THAT(host.calls, IsEmpty());
}

// --- The clock and the money.

TEST_F(RealHostTest, AfterAResetTheGateReadsALateClockAsLongDue) {
    Reset();
    const std::uint32_t late = 0x80000100u;  // a saved game with 596 hours of play
    FrameWithKey(late, key::hail);
    EXPECT_EQ(state.taxi, cab) << "refused until the clock wrapped, before";
    EXPECT_EQ(state.lastInputTime, late);
    state.taxi = host::none;
    // Stamped, the gate measures from the stamp again.
    FrameWithKey(late + 250, key::hail);
    EXPECT_EQ(state.taxi, host::none);
    FrameWithKey(late + 251, key::hail);
    EXPECT_EQ(state.taxi, cab);

    struct Case {
        std::uint32_t now;
        bool due;
    };
    for (const Case& c : {Case{250, false}, Case{251, true}, Case{0x7FFFFFFFu, true},
                          Case{0x80000000u, true}, Case{0xFFFFFFFFu, true}}) {
        Reset();
        host.clock = c.now;
        EXPECT_EQ(taxi.InputDue(250), c.due) << c.now;
    }
}

TEST_F(RealHostTest, MoneyAtTheBottomStaysThereAndAnEndlessLegCostsNothing) {
    struct Case {
        std::int32_t money;
        host::Vec3 cabAt;
        std::int32_t accumulated;
        std::int32_t after;
    };
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr float endless = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {-2147483638, {450, 0, 0}, 0, lowest},  // a fare of 45 would wrap to +2147483613
        {lowest, {450, 0, 0}, 0, lowest},
        {1000, {endless, 0, 0}, 7, 993},   // only the earlier legs are charged
        {1000, {3.0e38f, 0, 0}, 0, 1000},  // a fare past the int32 range: none
    };
    for (const Case& c : cases) {
        host.SetMoney(c.money);
        host.SetPosition(cab, c.cabAt);
        state.tripStart = {0, 0, 0};
        state.accumulatedFare = c.accumulated;
        state.tripActive = true;
        taxi.ChargeFare(host.playerPed, cab);
        EXPECT_EQ(host.Money(), c.after) << c.money << " at " << c.cabAt.x;
        EXPECT_FALSE(state.tripActive);
    }
}

}  // namespace
}  // namespace taxi
