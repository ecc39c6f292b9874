// The dark second of a skip: after the cab has been placed and before the screen fades back
// in, the player has no control and sees nothing, so no key and no pad button may act.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using host::HostAddress;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

constexpr std::int8_t kenjisCasino = 14;
constexpr std::int8_t capitalAutos = 6;
constexpr std::uint32_t vehicleRecordSize = 0x5A8;

const Calls fadeIn = {"HostSetFadeColour(0, 0, 0)", "HostFade(2, 1)",
                      "ScriptCommand(B4 01 01 00 00 00 00 01 01 00 00 00)"};

// Every trigger of the riding step, by virtual-key code or by the controller's default input
// (a button by number, 17 to 20 the d-pad up, down, left, right).
struct Trigger {
    const char* what;
    int key;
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
class DarkSecondTest : public sim::TaxiTest {
  protected:
    DarkSecondTest() {
        host.AddPlayer(10000, pedstate::riding);
        host.MakePool(1);
        cab = host.AddCab(0, "cab", {0, 0, 0});
        state.playerPed = host.playerPed;
        Held(cab);
        // The host's drive command gives the cab its drive mission, 0x15A = 12 (go to the
        // coordinates, accurately), before it returns; the host sets 0 when the drive is over.
        host.onCommand = [this](const std::uint8_t* bytes, std::size_t size) {
            if (size >= 2 && bytes[0] == 0xC2 && bytes[1] == 0x02) {
                host.Poke(cab, host::Field<std::uint8_t>{0x15A}, std::uint8_t{12});
            }
        };
    }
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

TEST_F(DarkSecondTest, BetweenTheMoveAndTheFadeInNoKeyOrPadButtonActs) {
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
        const std::vector<std::uint8_t> cabBefore = CabBytes();

        Press(trigger, true);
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
        host.Poke(cab, host::Field<std::int32_t>{0x224}, std::int32_t{-7});
        const std::vector<std::uint8_t> cabFadedIn = CabBytes();
        if (trigger.padInput != 0) {
            Press(trigger, false);
            PadUpdate();
            Press(trigger, true);
        }
        Frame(t + 2502);
        const bool acted =
            !host.TakeCalls().empty() || CabBytes() != cabFadedIn || state.lastInputTime != t;
        EXPECT_TRUE(acted) << trigger.what << " acts after the fade-in";
        Press(trigger, false);

        state.skipActive = state.fadeInPending = false;
        state.destinationLabel.visible = false;
    }
}

TEST_F(DarkSecondTest, ASkipThenAConfirmToASecondDestinationChargesBothLegs) {
    StartTripToCasino();
    FrameWithKey(10000, 0x47);  // G
    Frame(11501);               // the cab is placed at the casino; the screen is still dark
    EXPECT_EQ(host.PositionOf(cab), (host::Vec3{391.17f, -1386.56f, 26.62f}));

    // A confirm of Capital Autos in the dark second is passed over.
    OpenMenuOn(capitalAutos, 11501);
    host.TakeCalls();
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
    EXPECT_TRUE(state.tripActive);
    Frame(13000);
    EXPECT_TRUE(state.tripActive) << "no arrival before the host ends the drive";
    EXPECT_EQ(host.Money(), 10000 - 144);

    // The host drives the cab to Capital Autos and ends the drive: the second leg is charged.
    host.SetPosition(cab, {1201.37f, -82.1f, 12.88f});
    host.Poke(cab, host::Field<std::uint8_t>{0x15A}, std::uint8_t{0});
    Frame(60000);
    EXPECT_FALSE(state.tripActive);
    EXPECT_EQ(host.Money(), 10000 - 144 - 153);
    EXPECT_STREQ(state.fareNotice.text.CStr(), "Cab fare $153");
}

}  // namespace
}  // namespace taxi
