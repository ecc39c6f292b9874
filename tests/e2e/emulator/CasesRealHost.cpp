// The real plug-in against the host's frame as the host runs it: the game's own bindings in
// the pad record, a pad update whose capture call cannot be told, a frame without a pad
// update, a load that moves the player's record, a held cab whose slot the pool gives to
// another vehicle, the maximum wanted level a ride lowers, a saved clock past 2^31 ms and
// money at the bottom of its range.

#include <algorithm>
#include <cstdio>
#include <limits>

#include "World.h"

namespace {

using namespace e2e;

// Words of the pad record's new state that the game's brake and fire bindings set in a car:
// the slots the input map names for the skip and the hold.
constexpr std::uint32_t skipWord = 0x1C;
constexpr std::uint32_t holdWord = 0x22;

const std::vector<std::string> hailed{"HostEntityPosition(player)", "HostEntityPosition(cab)",
                                      "HostSetPedObjective(passenger, 13, cab)",
                                      "HostPedPrepareOrder(player)",
                                      "HostSetPedObjective(player, 14, cab)"};
const std::vector<std::string> fadedBackIn{"HostSetFadeColour(camera, 0, 0, 0)",
                                           "HostFade(camera, 2, 1)",
                                           "HostRunCommand(B4 01 01 00 00 00 00 01 01 00 00 00)"};

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

void SetPlayerState(Run& run, std::int32_t pedState) {
    Poke<std::int32_t>(run.host.playerPed + at::pedState, pedState);
}

// The scene loaded, a game started, the cab hailed by its key and boarded.
World Boarded(Run& run, std::uint32_t& clock, Build build = Build::v100) {
    const World world = StreetScene(run, build, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(clock);
    run.GameStart();
    FrameAt(run, clock += 1000, vk::hail);
    run.Require(Seen(run) == hailed, "the cab is hailed");
    SetPlayerState(run, 44);
    FrameAt(run, clock += 500);
    CheckSeen(run, {}, "the player sits in the cab");
    return world;
}

// Up, six times Right and Down: a trip to Capital Autos, 120 from the cab's place.
void TripToCapitalAutos(Run& run, std::uint32_t& clock) {
    FrameAt(run, clock += 500, vk::menu);
    for (int i = 0; i < 6; ++i) FrameAt(run, clock += 300, vk::right);
    FrameAt(run, clock += 300, vk::confirm);
    run.Require(Has(Seen(run), "HostVehicleSetMissionFlag(cab, 1)"), "the trip starts");
}

// The cab is destroyed and the pool gives its slot to a parked car of the city, elsewhere.
std::uint32_t SlotGivenAway(Run& run, const World& world) {
    run.host.FreeSlot(world.cab);
    const std::uint32_t slot = run.host.VehicleSlot(world.cab);
    const std::uint32_t car = run.host.ReuseSlot(slot, "parked car", 90);
    run.host.SetPosition(car, {600, -80, 10});
    run.CheckEqual(Peek<std::uint8_t>(run.host.poolFlags + slot), std::uint8_t{2},
                   "the slot's next generation");
    return car;
}

std::vector<std::string> Report(Run& run) {
    return run.LinesBeside("TaxiService.log").value_or(std::vector<std::string>{});
}

std::string Hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// The pad update with no usable capture call: the plug-in says so, lists no buttons, leaves
// the pad update as it is, and the keys still work.
void PadOff(Run& run, int captureCalls, const std::string& reason) {
    run.UseOwnFolder();
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.host.WritePadUpdate(captureCalls);
    const std::uint32_t update = run.host.Addresses().padUpdate;
    const std::vector<std::uint8_t> code = PeekBytes(update, padUpdateSize);
    run.LoadPlugin();
    const std::vector<std::string> report = Report(run);
    run.Check(Has(report, "pad: controller buttons off: " + reason),
              "the report says the controller buttons are off");
    run.Check(std::none_of(report.begin(), report.end(),
                           [](const std::string& line) { return line.starts_with("buttons:"); }),
              "and lists no buttons");
    run.Check(PeekBytes(update, padUpdateSize) == code, "the pad update is left as it is");
    run.host.SetClock(1000);
    run.GameStart();
    FrameAt(run, 1500);
    ButtonFrameAt(run, 2000, 7);
    CheckSeen(run, {}, "the controller's hail button does nothing");
    FrameAt(run, 2500, vk::hail);
    CheckSeen(run, hailed, "the hail key hails the cab");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::holdMode), std::uint8_t{5}, "cab 0x15B");
    run.CheckEqual(run.host.Captures(), captureCalls == 2 ? 6u : 3u,
                   "the host's capture ran in every pad update");
    run.UnloadPlugin();
    run.RemoveOwnFolder();
}

}  // namespace

// In a car the game's brake keys (Down, S) set word 0x1C of the new state, the skip's, and
// its fire buttons (Ctrl, the left mouse button) set 0x22, the hold's. Held with the menu
// closed and the cab far from anywhere, they skip nothing and hold nothing.
E2E_CASE(brake_binding_skips_nothing_100, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Boarded(run, clock);
    run.host.SetPosition(world.cab, {500, 0, 0});
    Poke<std::uint8_t>(world.cab + at::holdMode, 0);
    for (const int key : {0x28, int{'S'}, 0x11, 0x01})
        run.Require(run.host.SetKey(key, true), "a key");
    for (int frame = 0; frame < 6; ++frame) {
        FrameAt(run, clock += 600);
        CheckSeen(run, {}, "the game's brake and fire bindings act on nothing of ours");
    }
    run.CheckEqual(Peek<std::uint16_t>(run.host.pad0 + skipWord), std::uint16_t{0xFF},
                   "the new state holds the brake");
    run.CheckEqual(Peek<std::uint16_t>(run.host.pad0 + holdWord), std::uint16_t{0xFF},
                   "the new state holds the fire button");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::holdMode), std::uint8_t{0}, "not held");
    for (const int key : {0x28, int{'S'}, 0x11, 0x01})
        run.Require(run.host.SetKey(key, false), "a key");
    run.UnloadPlugin();
}

E2E_CASE(pad_off_no_capture_call_100, fullImage) {
    PadOff(run, 0, "no call of the capture in the pad update at 0x00492720");
}

E2E_CASE(pad_off_two_capture_calls_100, fullImage) {
    PadOff(run, 2, "2 calls of the capture in the pad update at 0x00492720");
}

// The hat held right steps the cursor in every frame whose pad update captured it, and not in
// a frame in which the host skipped its pad update.
E2E_CASE(frame_without_pad_update_100, fullImage) {
    run.UseOwnFolder();
    std::uint32_t clock = 1000;
    Boarded(run, clock);
    const VersionedAddresses& a = run.host.Addresses();
    run.Check(Has(Report(run), "pad: controller buttons on (capture call at " +
                                   Hex8(a.padUpdate + a.captureCallOffset) + ")"),
              "the report says the controller buttons are on");
    HatFrameAt(run, clock += 500, hat::up);
    run.Require(Has(Seen(run), "HostPlaySound(audio, 160, 0)"), "d-pad up opens the menu");
    run.host.device.hat = hat::right;
    FrameAt(run, clock += 300);
    run.Check(Has(Seen(run), "HostPlaySound(audio, 160, 0)"), "the held hat steps");
    run.host.padUpdateEachFrame = false;
    FrameAt(run, clock += 300);
    run.Check(!Has(Seen(run), "HostPlaySound(audio, 160, 0)"),
              "no pad update, no capture: no step");
    run.host.padUpdateEachFrame = true;
    FrameAt(run, clock += 300);
    run.Check(Has(Seen(run), "HostPlaySound(audio, 160, 0)"), "captured again, it steps again");
    run.host.device.hat = hat::centred;
    run.UnloadPlugin();
    run.RemoveOwnFolder();
}

// A saved game loaded from the pause menu: every ped deleted and the player's record rebuilt
// elsewhere, with no ped-cache event; the old record is now a ped of the street, far away.
E2E_CASE(load_moves_player_record_100, fullImage) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    HostProcess& host = run.host;
    run.LoadPlugin();
    host.SetClock(1000);
    run.GameStart();

    const std::uint32_t before = host.player;
    host.Name(before, "street ped", pedSize);
    host.SetPosition(before, {900, 900, 0});
    const std::uint32_t after = host.AddPed("player", 0, 1);
    Poke<std::uint32_t>(after + pedSubRecord, host.playerSubRecord);
    host.SetPosition(after, {0, 1, 0});
    host.player = host.playerPed = after;

    FrameAt(run, 2000, vk::hail);
    CheckSeen(run, hailed, "the hail is the player's, at the player's new record");
    Poke<std::int32_t>(after + at::pedState, 44);
    FrameAt(run, 2500, vk::menu);
    run.Check(Has(Seen(run), "HostPlaySound(audio, 160, 0)"), "riding, the menu opens");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::holdMode), std::uint8_t{5}, "cab held");
    run.UnloadPlugin();
}

// Hailed, then destroyed before the player got in; the pool gives its slot to a parked car.
// The on-foot timeout must not stop or send off that car, nor take it off a mission.
E2E_CASE(held_cab_reused_before_boarding_100, fullImage) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(1000);
    run.GameStart();
    FrameAt(run, 2000, vk::hail);
    run.Require(Seen(run) == hailed, "the cab is hailed");
    const std::uint32_t car = SlotGivenAway(run, world);
    const std::vector<std::uint8_t> bytes = PeekBytes(car, vehicleSize);
    FrameAt(run, 11000);
    CheckSeen(run, {}, "nothing reaches the host about the car in the cab's slot");
    CheckBytesKept(run, car, bytes, "nothing is written into the parked car");
    FrameAt(run, 20000);
    CheckSeen(run, {}, "nor later");
    run.UnloadPlugin();
}

// Killed in the cab on a trip: the cab is gone and its slot holds another car 600 units on.
// Nothing is charged for it and nothing written into it.
E2E_CASE(held_cab_reused_during_trip_100, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Boarded(run, clock);
    TripToCapitalAutos(run, clock);
    const std::uint32_t car = SlotGivenAway(run, world);
    const std::vector<std::uint8_t> bytes = PeekBytes(car, vehicleSize);
    SetPlayerState(run, 1);
    FrameAt(run, clock += 300);
    CheckSeen(run, {}, "no signal, no fare, no release");
    CheckBytesKept(run, car, bytes, "nothing is written into the parked car");
    run.CheckEqual(Money(run), 1000, "nothing charged");
    FrameAt(run, clock += 9000);
    CheckSeen(run, {}, "nor later");
    run.UnloadPlugin();
}

// The cab gone while the screen is dark: it fades back in and the controls come back, and
// nothing of the skip's move reaches the car now in the slot.
E2E_CASE(held_cab_reused_during_skip_100, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Boarded(run, clock);
    TripToCapitalAutos(run, clock);
    FrameAt(run, clock += 600, vk::skip);
    run.Require(Has(Seen(run), "HostFade(camera, 0.5, 0)"), "the skip fades out");
    const std::uint32_t car = SlotGivenAway(run, world);
    const std::vector<std::uint8_t> bytes = PeekBytes(car, vehicleSize);
    FrameAt(run, clock += 1600);
    CheckSeen(run, fadedBackIn, "the screen fades back in and the controls come back");
    CheckBytesKept(run, car, bytes, "nothing is written into the parked car");
    run.CheckEqual(Money(run), 1000, "nothing charged");
    FrameAt(run, clock += 1000);
    CheckSeen(run, {}, "once");
    run.UnloadPlugin();
}

// The player starts to get in (the signal state: the police told to look away), then walks
// off; the on-foot timeout lets the cab go and the police their cap back.
E2E_CASE(walk_away_puts_cap_back_100, fullImage) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(1000);
    run.GameStart();
    FrameAt(run, 2000, vk::hail);
    run.Require(Seen(run) == hailed, "the cab is hailed");
    SetPlayerState(run, 52);
    Poke<std::uint32_t>(run.host.playerPed + 0x310, world.cab);
    FrameAt(run, 2100);
    FrameAt(run, 2200);
    CheckSeen(run, {"HostRideModeSignal(0)"}, "entering: the police look away");
    run.CheckEqual(run.host.MaxWantedLevel(), 0, "the cap is 0");
    SetPlayerState(run, 1);
    Poke<std::uint32_t>(run.host.playerPed + 0x310, 0);
    FrameAt(run, 11000);
    const std::vector<std::string> seen = Seen(run);
    run.Check(!seen.empty() && seen.front() == "HostRideModeSignal(6)",
              "the timeout puts the cap back first");
    run.CheckEqual(run.host.MaxWantedLevel(), 6, "the host's cap after the walk");
    run.UnloadPlugin();
}

// A mission has capped the wanted level at 2; a ride lowers it to 0 and gives the 2 back.
E2E_CASE(mission_cap_survives_ride_100, fullImage) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(1000);
    run.GameStart();
    run.host.SetMaxWantedLevel(2);
    FrameAt(run, 2000, vk::hail);
    SetPlayerState(run, 52);
    Poke<std::uint32_t>(run.host.playerPed + 0x310, world.cab);
    FrameAt(run, 2100);
    CheckSeen(run, {"HostRideModeSignal(0)"}, "entering: the police look away");
    SetPlayerState(run, 44);
    FrameAt(run, 2600);
    SetPlayerState(run, 54);
    FrameAt(run, 3000);
    const std::vector<std::string> seen = Seen(run);
    run.Check(!seen.empty() && seen.front() == "HostRideModeSignal(2)",
              "leaving the cab sends the mission's cap");
    run.CheckEqual(run.host.MaxWantedLevel(), 2, "the mission's cap survives the ride");
    run.UnloadPlugin();
}

// A mission has capped the wanted level at 2; the player gets into a hailed cab (the police
// told to look away, the cap 0) and starts a new game there. The host keeps its maximum
// wanted level through a new game, so the reset must send the 2 back, once; and the next ride
// lowers and restores the host's level as it is then.
E2E_CASE(new_game_mid_hold_puts_cap_back_100, fullImage) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(1000);
    run.GameStart();
    run.host.SetMaxWantedLevel(2);
    FrameAt(run, 2000, vk::hail);
    run.Require(Seen(run) == hailed, "the cab is hailed");
    SetPlayerState(run, 52);
    Poke<std::uint32_t>(run.host.playerPed + 0x310, world.cab);
    FrameAt(run, 2100);
    CheckSeen(run, {"HostRideModeSignal(0)"}, "entering: the police look away");
    run.CheckEqual(run.host.MaxWantedLevel(), 0, "the cap is 0");

    // New Game: the game starts afresh with the player on foot.
    run.host.ClearLog();
    run.GameStart();
    CheckSeen(run, {"HostRideModeSignal(2)"}, "the new game's reset puts the cap back");
    run.CheckEqual(run.host.MaxWantedLevel(), 2, "the host's cap after the new game");
    SetPlayerState(run, 1);
    Poke<std::uint32_t>(run.host.playerPed + 0x310, 0);
    for (std::uint32_t clock = 3000; clock <= 12000; clock += 3000) {
        FrameAt(run, clock);
        CheckSeen(run, {}, "nothing more is sent");
    }
    run.host.ClearLog();
    run.GameStart();
    CheckSeen(run, {}, "a second new game sends nothing");
    run.CheckEqual(run.host.MaxWantedLevel(), 2, "and the cap stays");
    run.UnloadPlugin();
}

// A saved game with more than 2^31 ms of play: the clock is restored past it and the game's
// start resets the service. The first hail is long due.
E2E_CASE(hail_after_reset_late_clock_100, fullImage) {
    StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(0x80000100u);
    run.GameStart();
    FrameAt(run, 0x80000200u, vk::hail);
    CheckSeen(run, hailed, "the hail is accepted");
    run.UnloadPlugin();
}

// Money near the bottom of the int32 range (a mission took it there during the ride): the
// fare leaves it at the bottom instead of wrapping to a fortune.
E2E_CASE(money_at_int32_minimum_100, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Boarded(run, clock);
    TripToCapitalAutos(run, clock);
    Poke<std::int32_t>(run.host.account + accountMoney, -2147483638);
    run.host.SetPosition(world.cab, {1201.37f, -82.1f, 12.88f});
    Poke<std::uint8_t>(world.cab + at::driveStatus, 0);  // the drive is over
    FrameAt(run, clock += 300);
    run.Check(Has(Seen(run), "HostPlayerAccount(player)"), "the fare is charged");
    run.CheckEqual(Money(run), std::numeric_limits<std::int32_t>::min(),
                   "the money stops at the int32 minimum");
    run.UnloadPlugin();
}
