// Whole rides, told frame by frame as a player lives them, with what the host sees.

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace vehicle = host::vehicle;
using host::HostAddress;
using host::Vec3;

// Entry 2, Ammu-Nation in Portland, lies at (1061, -398.75, 15.43); its drive command:
constexpr const char* driveToAmmuNation =
    "ScriptCommand(C2 02 01 01 00 00 00 06 50 42 06 14 E7 06 F6 00)";
// Drives complete rides through the service by setting keys, ped states and cab positions and
// running single frames at chosen clock times. After each stage it compares the log of host calls,
// the shared taxi state and the player's money. TakeCalls empties the log, so each expectation
// covers only what happened since the previous one. The distances are round numbers because the
// fare works out at one dollar per ten units driven.
constexpr const char* prepareDrive = "ScriptCommand(66 04 01 01 00 00 00 01 01 00 00 00)";

// Each ride starts with the player on foot, 3 units from the cab and holding $1000. A test hails
// with a key, calls Board, and then carries one rising clock through the rest of the ride.
class RideStoryTest : public sim::TaxiTest {
  protected:
    RideStoryTest() {
        host.AddPlayer(1000, pedstate::onFoot);
        host.SetPosition(host.playerPed, {761, -395.75f, 15.43f});
        host.MakePool(3);
        cab = host.AddCab(1, "cab", {761, -398.75f, 15.43f});  // 300 units west of entry 2
        host.stauntonOpen = 1;
        Reset();  // the host starts a game
    }
    // Boarding needs no key: the ped state is changed in host memory and the next frame finds the
    // player riding.
    void Board(std::uint32_t clock) {
        host.Poke(host.playerPed, host::ped::pedState, pedstate::riding);
        Frame(clock);
    }
    // Menu open, two steps right to entry 2, confirm.
    void PickAmmuNation(std::uint32_t& clock) {
        FrameWithKey(clock += 400, key::menuW);
        FrameWithKey(clock += 300, key::right);
        FrameWithKey(clock += 300, key::right);
        FrameWithKey(clock += 300, key::confirmDown);
    }
    // Both changes are in place before the single frame runs, so the trip is seen to end with the
    // cab already at its destination.
    void Arrive(std::uint32_t clock, Vec3 at) {
        host.SetPosition(cab, at);
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{0});  // the host ends the drive
        Frame(clock);
    }

    HostAddress cab;
};

TEST_F(RideStoryTest, HailRideArriveAndPay) {
    FrameWithKey(1000, key::hail);
    EXPECT_EQ(state.taxi, cab);
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostPedPrepareOrder(player)", "HostSetPedObjective(player, 14, cab)"));

    Board(1500);
    std::uint32_t clock = 1500;
    PickAmmuNation(clock);
    // Four sounds: the menu opening, two cursor steps and the accepted confirm. The drive's reals
    // are sixteenths, low byte first: 1061 * 16 = 16976 = 0x4250, written 50 42.
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostPlaySound(160, 0)", "HostPlaySound(160, 0)",
                            "HostPlaySound(160, 0)", "HostPlaySound(160, 0)", prepareDrive,
                            driveToAmmuNation, "HostVehicleSetMissionFlag(cab, 1)"));
    EXPECT_TRUE(state.tripActive);
    Draw();
    EXPECT_EQ(host.TakeCalls().back(), "HostPrintText(30, 762, \"Ammu-Nation (Portland)\")");

    Frame(clock += 1000);  // still driving
    EXPECT_TRUE(state.tripActive);
    Arrive(clock += 20000, {1061, -398.75f, 15.43f});
    EXPECT_FALSE(state.tripActive);
    // 300 units make a fare of 30, taken from 1000 only now that the drive has ended.
    EXPECT_EQ(host.Money(), 970);
    EXPECT_EQ(state.taxi, cab) << "the player stays in the cab";
    EXPECT_TRUE(state.taxiOnMission);
    Draw();
    const std::vector<std::string> drawn = host.TakeCalls();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), "HostPrintText(960, 864, \"Cab fare $30\")");
    // The ten calls just before the final print set the style of the fare notice, and they are
    // checked in order.
    EXPECT_THAT(
        std::vector(drawn.end() - 11, drawn.end() - 1),
        ElementsAre("TextStyle CentreA()", "TextStyle CentreB()", "TextStyle CentreWidth(1920)",
                    "TextStyle Begin()", "TextStyle Scale(1.2, 2.025)", "TextStyle CommonA()",
                    "TextStyle CommonFlag(1)", "TextStyle BackColour(0, 0, 0, 255)",
                    "TextStyle StyleValue(0)", "TextStyle Colour(232, 156, 38, 255)"));

    Frame(clock += 100);
    EXPECT_EQ(host.Money(), 970) << "a trip is charged once";

    // The trip is already paid, so getting out only releases the cab and leaves the money at 970.
    host.Poke(host.playerPed, host::ped::pedState, pedstate::leavingA);
    Frame(clock += 100);
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostRideModeSignal(6)", "HostVehicleSetMissionFlag(cab, 0)",
                            "HostVehicleRelease(cab)"));
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_EQ(host.Money(), 970);
}

TEST_F(RideStoryTest, AReRouteCarriesTheDrivenLeg) {
    FrameWithKey(1000, key::hail);
    Board(1500);
    std::uint32_t clock = 1500;
    // First to entry 5, Salvatore's, far to the east.
    FrameWithKey(clock += 400, key::menuW);
    for (int i = 0; i < 5; ++i) FrameWithKey(clock += 300, key::right);
    FrameWithKey(clock += 300, key::confirmS);
    ASSERT_EQ(state.tripDestinationIndex, 5);

    // 150 units driven east, then the player changes their mind: back left to entry 2.
    host.SetPosition(cab, {911, -398.75f, 15.43f});
    // The label from the confirm stays up for 5000 ms, so the cursor keys still work without
    // opening the menu again.
    for (int i = 0; i < 3; ++i) FrameWithKey(clock += 300, key::left);
    host.TakeCalls();
    FrameWithKey(clock += 300, key::confirmS);
    EXPECT_EQ(state.tripDestinationIndex, 2);
    // The 150 units from x = 761 to x = 911 are worth 15. That sum is set aside and the trip start
    // moves to the cab's present position, so the leg is not counted twice.
    EXPECT_EQ(state.accumulatedFare, 15);
    EXPECT_EQ(state.tripStart, (Vec3{911, -398.75f, 15.43f}));
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostPlaySound(160, 0)", prepareDrive, driveToAmmuNation,
                            "HostVehicleSetMissionFlag(cab, 1)"));

    Arrive(clock += 15000, {1061, -398.75f, 15.43f});  // 150 more units
    // The carried 15 and the new leg's 15 are charged together on arrival, and the notice shows
    // the sum, 30.
    EXPECT_EQ(host.Money(), 1000 - 15 - 15);
    EXPECT_EQ(state.accumulatedFare, 0);
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $30");
}

// The skip runs in three timed stages: control off and fade out, the move while the screen is
// dark, then fade in, control back and the charge.
TEST_F(RideStoryTest, ASkipFromKeyToFadeInAndCharge) {
    FrameWithKey(1000, key::hail);
    Board(1500);
    std::uint32_t clock = 1500;
    PickAmmuNation(clock);
    host.TakeCalls();

    const std::uint32_t skipAt = clock += 600;
    FrameWithKey(skipAt, key::skip);
    EXPECT_THAT(host.TakeCalls(), ElementsAre("ScriptCommand(B4 01 01 00 00 00 00 01 00 00 00 00)",
                                              "HostSetFadeColour(0, 0, 0)", "HostFade(0.5, 0)"));
    host.SetKey(key::hold, true);  // ignored while the screen is dark
    // Exactly 1500 ms is still too early; the cab is moved in the first frame after more than
    // 1500.
    Frame(skipAt + 1500);
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    host.SetKey(key::hold, false);

    Frame(skipAt + 1501);
    // The order matters here: the island is loaded and the scene prepared at the target before the
    // vehicle is placed, all between the begin and end calls.
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostTeleportBegin(cab)", "ScriptCommand(F7 03 01 01 00 00 00)",
                            "HostSceneStepA((1061, -398.75, 15.43))",
                            "HostSceneStepB((1061, -398.75, 15.43), cab)",
                            "HostPlaceVehicle(cab, 1061, -398.75, 15.43)",
                            "HostSetHeading(cab, 6.27)", "HostTeleportEnd()"));
    EXPECT_EQ(host.Money(), 1000) << "not charged before the fade-in";

    Frame(skipAt + 2501);
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostSetFadeColour(0, 0, 0)", "HostFade(2, 1)",
                            "ScriptCommand(B4 01 01 00 00 00 00 01 01 00 00 00)"));
    // The cab is stamped with the clock of the fade-in frame, not with that of the key press or
    // the move.
    EXPECT_EQ(host.Peek(cab, vehicle::stampTime), skipAt + 2501);
    EXPECT_EQ(host.Money(), 970);
    EXPECT_FALSE(state.tripActive || state.skipActive || state.fadeInPending);
}

TEST_F(RideStoryTest, LeavingTheCabMidTripPaysTheLegSoFar) {
    FrameWithKey(1000, key::hail);
    Board(1500);
    std::uint32_t clock = 1500;
    PickAmmuNation(clock);
    host.SetPosition(cab, {861, -398.75f, 15.43f});  // 100 units driven
    host.Poke(cab, vehicle::flags, std::uint8_t{0x81});
    host.TakeCalls();

    // The frame goes straight from riding to on foot with no leaving state between, and the ride
    // must still be settled.
    host.Poke(host.playerPed, host::ped::pedState, pedstate::onFoot);  // seen on foot
    const std::uint32_t now = clock += 2000;
    Frame(now);
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostRideModeSignal(6)", "HostVehicleSetMissionFlag(cab, 0)",
                            "HostVehicleRelease(cab)"));
    // 100 units driven cost 10, though the cab never reached its destination.
    EXPECT_EQ(host.Money(), 990);
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_FALSE(state.destinationLabel.visible);
    EXPECT_TRUE(state.fareNotice.visible);
    EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 5);
    EXPECT_EQ(host.Peek(cab, vehicle::driveStatus), 1);
    EXPECT_EQ(host.Peek(cab, vehicle::driveMode), 0);
    EXPECT_EQ(host.Peek(cab, vehicle::holdUntil), now + 2500);
    EXPECT_EQ(host.Peek(cab, vehicle::stampTime), now + 5000);
    EXPECT_EQ(host.Peek(cab, vehicle::cruiseSetting), 10);
    EXPECT_EQ(host.Peek(cab, vehicle::rideSetting), 1);
    // Release sets bit 0x40 and keeps the others: 0x81 becomes 0xC1. Starting a trip clears the
    // same bit.
    EXPECT_EQ(host.Peek(cab, vehicle::flags), 0xC1);
}

}  // namespace
}  // namespace taxi
