// The controller as the player holds it, against the real plug-in: the device's own buttons
// and hat as the host's capture leaves them, while the game's own bindings set its action
// slots from the same buttons, differently on foot and in a car. No controller at all, a
// controller that cannot be read, the buttons that are the game's d-pad, a diagonal of the
// hat, and two trips in a row by the controller alone.

#include <algorithm>

#include "World.h"

namespace {

using namespace e2e;

constexpr const char* sound = "HostPlaySound(audio, 160, 0)";
const std::vector<std::string> hailed{"HostEntityPosition(player)", "HostEntityPosition(cab)",
                                      "HostSetPedObjective(passenger, 13, cab)",
                                      "HostPedPrepareOrder(player)",
                                      "HostSetPedObjective(player, 14, cab)"};
const std::vector<std::string> portland{
    "Portland Safehouse (Portland)",   "Luigi's Strip Club 7 (Portland)",
    "Ammu-Nation (Portland)",          "Hepburn Heights (Portland)",
    "Momma's Restaurante (Portland)",  "Salvatore's Gentlemen's Club (Portland)",
    "Capital Autos (Portland)",        "Sweeney General Hospital (Portland)",
    "Joey's Auto Painting (Portland)", "Portland Docks (Portland)"};
constexpr Position capitalAutosAt{1201.37f, -82.1f, 12.88f};
constexpr Position sweeneyAt{1131.44f, -596.82f, 15.38f};

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

std::vector<std::string> Step(const std::string& shown) {
    return Join({{sound}, LabelDrawn(shown, defaultColour)});
}

void SetPlayerState(Run& run, std::int32_t pedState) {
    Poke<std::int32_t>(run.host.playerPed + at::pedState, pedState);
}

// The scene loaded, a game started, the controller at rest for a frame.
World Street(Run& run, std::uint32_t& clock) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(clock);
    run.GameStart();
    FrameAt(run, clock += 500);
    return world;
}

// Hailed by its key and boarded.
void Board(Run& run, std::uint32_t& clock) {
    FrameAt(run, clock += 1000, vk::hail);
    run.Require(Seen(run) == hailed, "the cab is hailed");
    SetPlayerState(run, 44);
    FrameAt(run, clock += 500);
    CheckSeen(run, {}, "the player sits in the cab");
}

std::uint32_t DeviceHat(Run& run) {
    return Peek<std::uint32_t>(run.host.Addresses().controls + controlsState + deviceHat);
}

}  // namespace

// No controller: the host found none at the game's start, so its capture returns at once and
// never writes the device state, which stays all zero, its hat word 0 ("up"). Over many frames
// on foot and in the cab, with the menu closed and open, nothing of the controller acts; the
// keys do.
E2E_CASE(no_controller_100, fullImage) {
    std::uint32_t clock = 1000;
    HostProcess& host = run.host;
    StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    host.device.present = false;
    run.LoadPlugin();
    host.SetClock(clock);
    run.GameStart();
    for (int frame = 0; frame < 20; ++frame) {
        FrameAt(run, clock += 300);
        CheckSeen(run, {}, "on foot, nothing acts");
    }
    Board(run, clock);
    for (int frame = 0; frame < 20; ++frame) {
        FrameAt(run, clock += 300);
        CheckSeen(run, {}, "in the cab, the menu stays closed");
    }
    FrameAt(run, clock += 300, vk::menu);
    CheckSeen(run, Step(portland[0]), "the menu key opens the menu");
    for (int frame = 0; frame < 20; ++frame) {
        FrameAt(run, clock += 300);
        CheckSeen(run, LabelDrawn(portland[0], defaultColour),
                  "the menu stays open and the cursor where it is");
    }
    run.CheckEqual(host.Captures(), 63u, "the host's capture ran in every frame");
    run.CheckEqual(DeviceHat(run), 0u, "the device state was never written: its hat reads 0");
    run.UnloadPlugin();
}

// The controller cannot be read for a while (lost, or the game in the background): the host's
// capture returns an error and writes nothing, so the device state it keeps still shows the
// hat held right. No cursor step, no repeat; once captures succeed again, a new press counts.
E2E_CASE(capture_fails_100, fullImage) {
    std::uint32_t clock = 1000;
    HostProcess& host = run.host;
    Street(run, clock);
    Board(run, clock);
    HatFrameAt(run, clock += 500, hat::up);
    CheckSeen(run, Step(portland[0]), "d-pad up opens the menu");
    host.device.hat = hat::right;
    FrameAt(run, clock += 300);
    CheckSeen(run, Step(portland[1]), "the hat held right steps");

    host.device.readable = false;
    for (int frame = 0; frame < 8; ++frame) {
        FrameAt(run, clock += 300);
        CheckSeen(run, LabelDrawn(portland[1], defaultColour), "a failed capture: no step");
        run.CheckEqual(DeviceHat(run), hat::right, "the host's state still shows the hat right");
    }
    // Meanwhile the player let go and pressed d-pad down; the first capture that reads the
    // device again sees it: a press, as it was not down in the last good one.
    host.device.readable = true;
    host.device.hat = hat::down;
    FrameAt(run, clock += 300);
    run.Check(Has(Seen(run), "HostVehicleSetMissionFlag(cab, 1)"),
              "once captures succeed, d-pad down's press starts the trip");
    FrameAt(run, clock += 300);
    CheckSeen(run, LabelDrawn(portland[1], confirmColour), "held, nothing more");
    host.device.hat = hat::centred;
    run.UnloadPlugin();
}

// On foot the game's default bindings turn buttons 13 to 16 into its d-pad slots (menu and
// confirm of the input map among them); in a car 14 and 16 still set the d-pad's left and
// right slots, the cursor's. They are not the d-pad the plug-in reads, which is the hat: on
// foot and in the cab, with the menu open, they do nothing.
E2E_CASE(dpad_slot_buttons_do_nothing_100, fullImage) {
    std::uint32_t clock = 1000;
    HostProcess& host = run.host;
    Street(run, clock);
    for (int button : {13, 16, 13, 16}) {
        ButtonFrameAt(run, clock += 400, button);
        CheckSeen(run, {}, "on foot, button " + std::to_string(button) + " does nothing");
        FrameAt(run, clock += 100);
    }
    host.SetButton(13, true);
    host.SetButton(16, true);
    FrameAt(run, clock += 400);
    CheckSeen(run, {}, "nor both");
    run.CheckEqual(Peek<std::uint16_t>(host.pad0 + 0x10), std::uint16_t{0xFF},
                   "the game's d-pad up slot is set");
    run.CheckEqual(Peek<std::uint16_t>(host.pad0 + 0x16), std::uint16_t{0xFF},
                   "the game's d-pad right slot is set");
    host.SetButton(13, false);
    host.SetButton(16, false);
    FrameAt(run, clock += 100);

    Board(run, clock);
    FrameAt(run, clock += 400, vk::menu);
    CheckSeen(run, Step(portland[0]), "the menu key opens the menu");
    host.SetButton(16, true);
    for (int frame = 0; frame < 5; ++frame) {
        FrameAt(run, clock += 300);
        CheckSeen(run, LabelDrawn(portland[0], defaultColour), "button 16 held steps nothing");
    }
    run.CheckEqual(Peek<std::uint16_t>(host.pad0 + 0x16), std::uint16_t{0xFF},
                   "in the car the game's d-pad right slot is set");
    host.SetButton(16, false);
    FrameAt(run, clock += 300);
    ButtonFrameAt(run, clock += 400, 13);
    CheckSeen(run, LabelDrawn(portland[0], defaultColour), "button 13 does not close the menu");
    FrameAt(run, clock += 400, vk::right);
    CheckSeen(run, Step(portland[1]), "the key still steps");
    run.UnloadPlugin();
}

// A diagonal of the hat is both of its directions: up and left opens the menu, then, held,
// steps the cursor left; up and right, held on a closed menu, opens it and steps right.
E2E_CASE(hat_diagonal_100, fullImage) {
    std::uint32_t clock = 1000;
    HostProcess& host = run.host;
    Street(run, clock);
    Board(run, clock);
    host.device.hat = hat::upLeft;
    FrameAt(run, clock += 500);
    CheckSeen(run, Step(portland[0]), "up: the menu opens");
    FrameAt(run, clock += 300);
    CheckSeen(run, Step(portland[9]), "left, held: the cursor steps left");
    FrameAt(run, clock += 300);
    CheckSeen(run, Step(portland[8]), "and again; up, held, is no new press");
    host.device.hat = hat::centred;
    FrameAt(run, clock += 300);
    FrameAt(run, clock += 400, vk::menu);
    CheckSeen(run, {sound}, "the menu key closes the menu");

    host.device.hat = hat::upRight;
    FrameAt(run, clock += 400);
    CheckSeen(run, Step(portland[0]), "up: the menu opens again");
    FrameAt(run, clock += 300);
    CheckSeen(run, Step(portland[9]), "right, held: the cursor steps right");
    host.device.hat = hat::centred;
    run.UnloadPlugin();
}

// Two trips by the controller's defaults alone: the second confirmed right after the first
// one's arrival. The host's drive command gives the cab its mission at once (0x15A = 12), so
// the second trip is not taken for arrived; it is charged at its own end, for its own leg.
E2E_CASE(second_trip_after_arrival_100, fullImage) {
    std::uint32_t clock = 1000;
    HostProcess& host = run.host;
    const World world = Street(run, clock);
    ButtonFrameAt(run, clock += 500, 7);
    run.Require(Seen(run) == hailed, "button 7 hails the cab");
    SetPlayerState(run, 44);
    FrameAt(run, clock += 500);

    HatFrameAt(run, clock += 500, hat::up);
    CheckSeen(run, Step(portland[0]), "d-pad up opens the menu");
    host.device.hat = hat::right;
    for (std::size_t i = 1; i <= 6; ++i) FrameAt(run, clock += 300);
    host.device.hat = hat::centred;
    FrameAt(run, clock += 300);
    CheckSeen(run, LabelDrawn(portland[6], defaultColour), "on Capital Autos");
    HatFrameAt(run, clock += 300, hat::down);
    run.Require(Has(Seen(run), "HostVehicleSetMissionFlag(cab, 1)"), "the first trip starts");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::driveStatus), std::uint8_t{12},
                   "the cab is under way");
    for (int frame = 0; frame < 20; ++frame) FrameAt(run, clock += 300);
    run.CheckEqual(Money(run), 1000, "nothing charged while the drive goes on");

    // The trip's label has gone: the menu is closed when the cab arrives.
    EndDrive(run, world, capitalAutosAt);
    FrameAt(run, clock += 300);
    run.Check(Has(Seen(run), "HostPrintText(960, 864, \"Cab fare $120\")"),
              "the arrival charges the first trip");
    run.CheckEqual(Money(run), 880, "the first fare");

    // At once the next: the menu on the trip's destination, one step right, confirm.
    HatFrameAt(run, clock += 400, hat::up);
    run.Check(Has(Seen(run), sound), "d-pad up opens the menu again");
    HatFrameAt(run, clock += 300, hat::right);
    run.Check(Has(Seen(run), "HostPrintText(30, 762, \"" + portland[7] + "\")"),
              "the cursor on Sweeney General Hospital");
    HatFrameAt(run, clock += 300, hat::down);
    run.Require(Has(Seen(run), "HostVehicleSetMissionFlag(cab, 1)"), "the second trip starts");
    run.CheckEqual(Money(run), 880, "not charged as it starts");
    for (int frame = 0; frame < 20; ++frame) {
        FrameAt(run, clock += 300);
        run.Check(!Has(Seen(run), "HostPlayerAccount(player)"), "nor while it goes on");
    }
    run.CheckEqual(Money(run), 880, "the second trip is not taken for arrived");

    EndDrive(run, world, sweeneyAt);
    FrameAt(run, clock += 300);
    run.Check(Has(Seen(run), "HostPrintText(960, 864, \"Cab fare $51\")"),
              "its own end charges the second trip, its own leg");
    run.CheckEqual(Money(run), 880 - 51, "the second fare");
    run.UnloadPlugin();
}
