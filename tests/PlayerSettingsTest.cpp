// What a player's settings change in the ride: the controller's buttons of each action, and
// the fare's rate. The keys are the input map's throughout; the catalogue's places of one's
// own are the catalogue's business.

#include <string>
#include <vector>

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using host::HostAddress;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace vehicle = host::vehicle;

// Inputs by number, as a PlayStation pad's buttons are numbered, and the d-pad.
constexpr std::uint8_t cross = 2, triangle = 4, r1 = 6, l2 = 7, l3 = 11;
constexpr std::uint8_t dpadUp = padinput::dpadUp;

// A service built with the maps and rate given, riding a held cab at the origin with 1000 in
// the player's account.
struct Ride {
    explicit Ride(const PadMap& buttons, std::int32_t rate = defaultFarePerTenUnits)
        : service(host, state, events, catalogue, DefaultKeyMap(), buttons, rate) {
        host.onFault = [](const std::string& fault) { ADD_FAILURE() << "host fault: " << fault; };
        host.AddPlayer(1000, pedstate::riding);
        host.MakePool(1);
        cab = host.AddCab(0, "cab", {0, 0, 0});
        host.Poke(cab, host::Field<std::uint8_t>{0x15A}, std::uint8_t{11});
        events.Raise(host::HostEvent::Reset);
        Capture();  // the controller at rest
        state.playerPed = host.playerPed;
        sim::HoldInState(host, state, cab);
        host.TakeCalls();
    }
    void Capture() { events.Raise(host::HostEvent::PadCapture, host.CaptureDevice()); }
    // One host frame with the controller's input down or up, and down or up in the frame
    // before (which the game spent paused, so that the service read no input in it).
    void Frame(std::uint32_t clock, std::uint8_t input = 0, bool down = false,
               bool downBefore = false) {
        if (input != 0) {
            host.SetPadInput(input, downBefore);
            host.clock = clock - 1;
            host.paused = 1;
            Capture();
            events.Raise(host::HostEvent::Process);
            host.paused = 0;
            host.SetPadInput(input, down);
        }
        host.clock = clock;
        Capture();
        events.Raise(host::HostEvent::Process);
        if (input != 0) host.SetPadInput(input, false);
    }

    sim::SimHost host;
    sim::RecordingSeam events;
    TaxiState state;
    const DestinationCatalogue catalogue;
    TaxiManager service;
    HostAddress cab = host::none;
};

PadMap Remapped() {
    PadMap buttons = DefaultPadMap();
    buttons[Action::Menu] = {};
    buttons[Action::Menu].Add(triangle);
    buttons[Action::CursorRight] = {};
    buttons[Action::CursorRight].Add(l2);
    buttons[Action::CursorRight].Add(r1);
    buttons[Action::RideKey1].Add(l3);
    return buttons;
}

// The input map's buttons are the game's slots; its defaults set them from these buttons in
// a car, with the d-pad from the hat.
TEST(PlayerSettingsTest, TheDefaultButtonsAreTheOnesThatSetTheInputMapsSlots) {
    const PadMap buttons = DefaultPadMap();
    const struct {
        Action action;
        std::vector<std::uint8_t> inputs;
    } cases[] = {
        {Action::Hail, {7}},         {Action::Menu, {17}},    {Action::CursorLeft, {19}},
        {Action::CursorRight, {20}}, {Action::Confirm, {18}}, {Action::Skip, {3}},
        {Action::Hold, {1}},         {Action::RideKey1, {}},  {Action::RideKey2, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::vector<std::uint8_t>(buttons[c.action].begin(), buttons[c.action].end()),
                  c.inputs)
            << static_cast<int>(c.action);
    }
    EXPECT_TRUE(ActsWhileHeld(Action::CursorLeft));
    EXPECT_TRUE(ActsWhileHeld(Action::CursorRight));
    EXPECT_FALSE(ActsWhileHeld(Action::Hail));
    EXPECT_FALSE(ActsWhileHeld(Action::RideKey1));
}

TEST(PlayerSettingsTest, AButtonOfOnesOwnActsAndTheOldOneNoLonger) {
    Ride ride(Remapped());
    ride.Frame(1000, dpadUp, true);
    EXPECT_FALSE(ride.state.destinationLabel.visible) << "the menu's default button is not its own";
    EXPECT_THAT(ride.host.TakeCalls(), IsEmpty());
    ride.Frame(2000, triangle, true);
    EXPECT_TRUE(ride.state.destinationLabel.visible) << "Triangle opens the menu";
    EXPECT_THAT(ride.host.TakeCalls(), ElementsAre("HostPlaySound(160, 0)"));
    // Pressed, not held: Triangle still down in the next frame does not close it.
    ride.Frame(2400, triangle, true, true);
    EXPECT_TRUE(ride.state.destinationLabel.visible);
}

TEST(PlayerSettingsTest, TheCursorsButtonsRepeatWhileHeldTheOthersActAsTheyGoDown) {
    Ride ride(Remapped());
    TaxiState& state = ride.state;
    state.destinationLabel.visible = true;
    state.destinationLabel.durationMs = 100000;
    state.destinationLabel.startTime = 0;
    // Either of CursorRight's two buttons, held: one step per gate.
    ride.Frame(1000, l2, true, true);
    EXPECT_EQ(state.selectedIndex, 1);
    ride.Frame(1100, l2, true, true);
    EXPECT_EQ(state.selectedIndex, 1) << "within the gate";
    ride.Frame(1251, r1, true, true);
    EXPECT_EQ(state.selectedIndex, 2) << "the second button, held, past the gate";
    // The ride key's button acts on the frame it goes down, not while held.
    const host::Field<std::int32_t> rideSetting{0x224};
    ride.host.Poke(ride.cab, rideSetting, 0);
    ride.Frame(5000, l3, true, true);
    EXPECT_EQ(ride.host.Peek(ride.cab, rideSetting), 0);
    ride.Frame(6000, l3, true, false);
    EXPECT_EQ(ride.host.Peek(ride.cab, rideSetting), 2) << "RideKey1 by L3";
}

TEST(PlayerSettingsTest, AnActionWithNoButtonIsLeftToItsKeys) {
    PadMap buttons = DefaultPadMap();
    buttons[Action::Hold] = {};
    Ride ride(buttons);
    ride.host.Poke(ride.cab, vehicle::holdMode, std::uint8_t{0});
    ride.Frame(1000, 1, true);  // button 1, the hold's default
    EXPECT_EQ(ride.host.Peek(ride.cab, vehicle::holdMode), 0);
    EXPECT_THAT(ride.host.TakeCalls(), IsEmpty());
    ride.host.SetKey(0x20, true);  // Space
    ride.Frame(2000);
    EXPECT_EQ(ride.host.Peek(ride.cab, vehicle::holdMode), 5);
}

TEST(PlayerSettingsTest, ButtonsAreNotAddedTwiceNorBeyondTwoNorOutsideTheInputs) {
    ActionButtons b;
    EXPECT_TRUE(b.Add(l2));
    EXPECT_FALSE(b.Add(l2));
    EXPECT_TRUE(b.Add(padinput::dpadRight));
    EXPECT_FALSE(b.Add(cross)) << "two at most";
    ActionButtons c;
    for (int input : {0, 21, 0x20, 0x7E, 0xFF}) {
        EXPECT_FALSE(c.Add(static_cast<std::uint8_t>(input))) << input;
    }
    EXPECT_EQ(c.Count(), 0u);
    for (int input : {1, 16, 17, 20}) {
        ActionButtons d;
        EXPECT_TRUE(d.Add(static_cast<std::uint8_t>(input))) << input;
    }
}

// The rate multiplies every leg; free rides ask nothing of the money and say so.
TEST(PlayerSettingsTest, TheFaresRateScalesEveryLegAndZeroMakesTheRideFree) {
    struct Case {
        std::int32_t rate;
        std::int32_t money;
        float distance;
        std::int32_t earlier;
        std::int32_t moneyAfter;
        const char* notice;  // nullptr: none
    };
    const Case cases[] = {
        {1, 1000, 19.99f, 0, 999, "Cab fare $1"},
        {3, 1000, 19.99f, 0, 997, "Cab fare $3"},
        {3, 1000, 1234.7f, 2, 1000 - 2 - 369, "Cab fare $371"},
        {100, 1000, 9.99f, 0, 1000, nullptr},  // a leg of nothing costs nothing at any rate
        {100, 0, 2000.0f, 0, -20000, "Cab fare $20000"},
        {0, 1000, 1234.7f, 0, 1000, "Cab fare $0"},
        {0, -50, 9.0f, 0, -50, "Cab fare $0"},
    };
    for (const Case& c : cases) {
        Ride ride(DefaultPadMap(), c.rate);
        ride.host.SetMoney(c.money);
        ride.host.SetPosition(ride.cab, {c.distance, 0, 0});
        ride.state.tripActive = true;
        ride.state.tripStart = {0, 0, 0};
        ride.state.accumulatedFare = c.earlier;
        ride.service.ChargeFare(ride.host.playerPed, ride.cab);
        EXPECT_EQ(ride.host.Money(), c.moneyAfter) << c.rate << " " << c.distance;
        EXPECT_EQ(ride.state.fareNotice.visible, c.notice != nullptr)
            << c.rate << " " << c.distance;
        if (c.notice != nullptr) {
            EXPECT_STREQ(ride.state.fareNotice.text.CStr(), c.notice) << c.rate;
        }
        EXPECT_FALSE(ride.state.tripActive);
    }
}

TEST(PlayerSettingsTest, AFreeRideStartsWhateverTheMoneyAndAPaidOneChecksTheScaledFare) {
    struct Case {
        std::int32_t rate;
        std::int32_t money;
        bool starts;
    };
    // Portland Safehouse is 892.2 units from the origin: 89 at the input map's rate.
    const Case cases[] = {
        {1, 89, true},   {1, 88, false}, {3, 267, true},
        {3, 266, false}, {0, 0, true},   {0, -1000, true},
    };
    for (const Case& c : cases) {
        Ride ride(DefaultPadMap(), c.rate);
        ride.host.SetMoney(c.money);
        ride.state.selectedIndex = 0;
        ride.service.ConfirmDestination();
        EXPECT_EQ(ride.state.tripActive, c.starts) << c.rate << " " << c.money;
        EXPECT_EQ(ride.host.Money(), c.money) << "nothing is taken at the confirm";
    }
}

}  // namespace
}  // namespace taxi
