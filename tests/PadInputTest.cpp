// The controller as the service reads it: the device state that the host's capture leaves in
// its controls manager, after a capture that read the device. The hat's directions (a
// diagonal is two of them), a hat that counts only once seen centred, captures that fail, and
// a press between two captures of one frame. What acts is seen at the host: the menu's sound,
// a label, a hail, the cab held.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using host::HostAddress;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace vehicle = host::vehicle;

constexpr const char* menuSound = "HostPlaySound(160, 0)";
constexpr std::uint32_t centred = 0xFFFFFFFFu;

// The player riding a held cab; the menu closed.
class PadInputTest : public sim::TaxiTest {
  protected:
    PadInputTest() {
        host.AddPlayer(1000, pedstate::riding);
        host.MakePool(1);
        cab = host.AddCab(0, "cab", {1000, -300, 10});
        host.Poke(cab, vehicle::driveStatus, std::uint8_t{11});
        state.playerPed = host.playerPed;
        Held(cab);
    }
    void OpenMenu(std::uint32_t clock) {
        FrameWithKey(clock, key::menuW);
        ASSERT_TRUE(state.destinationLabel.visible);
        host.TakeCalls();
    }
    // Which of the four d-pad actions the inputs of the last capture trigger.
    std::string Directions() {
        std::string found;
        if (taxi.PadDown(Action::Menu)) found += "up ";
        if (taxi.PadDown(Action::CursorRight)) found += "right ";
        if (taxi.PadDown(Action::Confirm)) found += "down ";
        if (taxi.PadDown(Action::CursorLeft)) found += "left ";
        return found;
    }

    HostAddress cab = host::none;
};

TEST_F(PadInputTest, TheHatGivesItsDirectionsAndADiagonalBothOfItsOwn) {
    struct Case {
        std::uint32_t hat;
        const char* directions;
    };
    const Case cases[] = {
        {0, "up "},
        {1, "up right "},
        {4500, "up right "},
        {8999, "up right "},
        {9000, "right "},
        {9001, "right down "},
        {13500, "right down "},
        {17999, "right down "},
        {18000, "down "},
        {18001, "down left "},
        {22500, "down left "},
        {26999, "down left "},
        {27000, "left "},
        {27001, "up left "},
        {31500, "up left "},
        {35999, "up left "},
        // Centred: its low 16 bits all set, whatever the high ones say.
        {0xFFFFFFFFu, ""},
        {0x0000FFFFu, ""},
        {0x0001FFFFu, ""},
    };
    for (const Case& c : cases) {
        // Centred between two cases, so that each direction is a press of its own.
        host.device.hat = centred;
        PadUpdate();
        host.device.hat = c.hat;
        PadUpdate();
        EXPECT_EQ(Directions(), c.directions) << c.hat;
        Frame(0);  // the process event uses up the frame's input
    }
}

// A frame of the menu over the hat: what the host hears and sees of it.
TEST_F(PadInputTest, ADiagonalWorksBothOfItsActions) {
    host.device.hat = 31500;  // up and left
    Frame(1000);
    EXPECT_TRUE(state.destinationLabel.visible) << "up opens the menu";
    EXPECT_THAT(host.TakeCalls(), ElementsAre(menuSound));
    Frame(1300);
    EXPECT_EQ(state.selectedIndex, 9) << "left, held, steps the cursor (to Portland's last)";
    EXPECT_THAT(host.TakeCalls(), ElementsAre(menuSound));
    EXPECT_TRUE(state.destinationLabel.visible) << "up, still held, is no new press";
}

// No controller at all: the capture returns at once and never writes, so the state reads as
// the process began, all zero, and its hat as up. Nor does a hat held from the start count
// until it has been centred once.
TEST(PadInputGate, TheHatCountsOnlyOnceSeenCentred) {
    struct Case {
        const char* what;
        bool present;
        std::uint32_t hatAtStart;
    };
    const Case cases[] = {
        {"no controller", false, 0},
        {"held up from the start", true, 0},
        {"held right from the start", true, 9000},
    };
    for (const Case& c : cases) {
        sim::SimHost host;
        sim::RecordingSeam events;
        TaxiState state;
        const DestinationCatalogue catalogue;
        TaxiManager taxi(host, state, events, catalogue);
        host.AddPlayer(1000, pedstate::riding);
        host.MakePool(1);
        const HostAddress cab = host.AddCab(0, "cab", {1000, -300, 10});
        events.Raise(host::HostEvent::Reset);
        sim::HoldInState(host, state, cab);
        state.destinationLabel.visible = true;  // the menu open: up closes it, right steps
        state.destinationLabel.durationMs = 1000000;
        host.device.present = c.present;
        host.device.hat = c.hatAtStart;
        for (std::uint32_t clock = 1000; clock < 6000; clock += 300) {
            host.clock = clock;
            events.Raise(host::HostEvent::PadCapture, host.CaptureDevice());
            events.Raise(host::HostEvent::Process);
        }
        EXPECT_THAT(host.TakeCalls(), IsEmpty()) << c.what;
        EXPECT_TRUE(state.destinationLabel.visible) << c.what;
        EXPECT_EQ(state.selectedIndex, 0) << c.what;
        if (!c.present) continue;
        // Centred once, the same direction counts from the next capture on.
        host.device.hat = centred;
        host.clock = 6000;
        events.Raise(host::HostEvent::PadCapture, host.CaptureDevice());
        events.Raise(host::HostEvent::Process);
        host.device.hat = c.hatAtStart;
        host.clock = 6300;
        events.Raise(host::HostEvent::PadCapture, host.CaptureDevice());
        events.Raise(host::HostEvent::Process);
        EXPECT_THAT(host.TakeCalls(), ElementsAre(menuSound)) << c.what;
    }
}

// A device that cannot be read: the capture returns an error and writes nothing, so the state
// the host keeps still shows the hat held right. The service takes no input from it.
TEST_F(PadInputTest, AFailedCaptureIsAFrameWithoutControllerInput) {
    OpenMenu(1000);
    host.device.hat = 9000;
    Frame(1300);
    EXPECT_EQ(state.selectedIndex, 1) << "held right steps";
    host.TakeCalls();
    host.device.readable = false;
    for (std::uint32_t clock = 1600; clock <= 3100; clock += 300) Frame(clock);
    EXPECT_THAT(host.TakeCalls(), IsEmpty()) << "no step, no repeat";
    EXPECT_EQ(state.selectedIndex, 1);

    // Meanwhile the player let go of the hat and pressed d-pad down, the confirm; the state
    // read once the device answers again shows it, and it was not down in the last good
    // capture: a press.
    host.device.readable = true;
    host.device.hat = 18000;
    host.SetMoney(0);
    Frame(3400);
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostHelpText(\"You don't have enough money for: Luigi's Strip Club 7 "
                            "(Portland)\", 1)"));
}

TEST_F(PadInputTest, AButtonHeldThroughFailedCapturesIsNoNewPress) {
    host.Poke(cab, vehicle::holdMode, std::uint8_t{0});
    host.SetButton(1, true);  // the hold
    Frame(1000);
    EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 5);
    host.Poke(cab, vehicle::holdMode, std::uint8_t{0});
    host.device.readable = false;
    Frame(1500);
    Frame(2000);
    host.device.readable = true;
    Frame(2500);
    EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 0)
        << "down in the last capture that read the device, and down now: held";
    EXPECT_EQ(state.lastInputTime, 1000u);
}

// The host may run its pad update twice before one process event: a press in either counts
// (the hold, button 1), what is held is what the later one found (the cursor, the hat right).
TEST_F(PadInputTest, TwoCapturesBeforeOneProcessEvent) {
    struct Case {
        const char* what;
        bool first;   // down in the first capture
        bool second;  // down in the second
        bool pressed;
        bool held;
    };
    const Case cases[] = {
        {"down in the first only", true, false, true, false},
        {"down in the second only", false, true, true, true},
        {"down in both", true, true, true, true},
        {"down in neither", false, false, false, false},
    };
    std::uint32_t clock = 1000;
    for (const bool cursor : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(cursor ? "the cursor, " : "the hold, ") + c.what;
            state.destinationLabel.visible = cursor;
            state.destinationLabel.startTime = clock;
            state.destinationLabel.durationMs = 100000;
            state.selectedIndex = 0;
            host.Poke(cab, vehicle::holdMode, std::uint8_t{0});
            const auto down = [&](bool d) {
                if (cursor) {
                    host.device.hat = d ? 9000 : centred;
                } else {
                    host.SetButton(1, d);
                }
            };
            down(c.first);
            PadUpdate();
            down(c.second);
            PadUpdate();
            host.clock = clock += 1000;
            events.Raise(host::HostEvent::Process);
            if (cursor) {
                EXPECT_EQ(state.selectedIndex, c.held ? 1 : 0) << what;
            } else {
                EXPECT_EQ(host.Peek(cab, vehicle::holdMode), c.pressed ? 5 : 0) << what;
            }
            // Let go, seen by a frame of its own.
            down(false);
            Frame(clock += 1000);
            host.TakeCalls();
        }
    }
}

// A capture whose process event never came (a skipped or paused frame) leaves nothing for the
// next one: presses are used up by the process event that follows them.
TEST_F(PadInputTest, APressCountsOnceAndAPausedFrameUsesItUp) {
    host.Poke(cab, vehicle::holdMode, std::uint8_t{0});
    host.SetButton(1, true);
    PausedFrame(1000);
    host.SetButton(1, false);
    Frame(1500);
    EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 0) << "the press fell in a paused frame";
    host.SetButton(1, true);
    Frame(2000);
    EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 5);
    host.Poke(cab, vehicle::holdMode, std::uint8_t{0});
    Frame(2500);
    Frame(3000);
    EXPECT_EQ(host.Peek(cab, vehicle::holdMode), 0) << "held, no second press";
}

}  // namespace
}  // namespace taxi
