// Rides of the real plug-in driven by the inputs the other cases leave alone: one by the
// controller's default buttons and hat only, one by the second key of every action. Codes and
// button numbers are written out here as the player's keyboard and controller give them.

#include "World.h"

namespace {

using namespace e2e;

// Entry 6, Capital Autos, for the cab in pool slot 0 (handle 0x12345600).
constexpr const char* prepareDrive = "HostRunCommand(66 04 01 00 56 34 12 01 01 00 00 00)";
constexpr const char* driveToCapitalAutos =
    "HostRunCommand(C2 02 01 00 56 34 12 06 15 4B 06 DF FA 06 CE 00)";
constexpr const char* sound = "HostPlaySound(audio, 160, 0)";
const std::vector<std::string> names{
    "Portland Safehouse (Portland)",  "Luigi's Strip Club 7 (Portland)",
    "Ammu-Nation (Portland)",         "Hepburn Heights (Portland)",
    "Momma's Restaurante (Portland)", "Salvatore's Gentlemen's Club (Portland)",
    "Capital Autos (Portland)",       "Sweeney General Hospital (Portland)"};

std::vector<std::string> StartToCapitalAutos() {
    return Join({{"HostEntityPosition(cab)", "HostPlayerAccount(player)", "HostEntityPosition(cab)",
                  sound, "HostVehicleHandle(cab)", prepareDrive, "HostVehicleHandle(cab)",
                  driveToCapitalAutos, "HostVehicleSetMissionFlag(cab, 1)"},
                 LabelDrawn(names[6], confirmColour)});
}

const std::vector<std::string> hailed{"HostEntityPosition(player)", "HostEntityPosition(cab)",
                                      "HostSetPedObjective(passenger, 13, cab)",
                                      "HostPedPrepareOrder(player)",
                                      "HostSetPedObjective(player, 14, cab)"};

// Hail, menu, cursor both ways, confirm, hold and skip by the controller's default inputs
// alone, the buttons and the hat as the device gives them, which reach the plug-in only
// through the host's capture: button 7 hails, the hat works the menu, button 1 holds, button
// 3 skips. A press counts once however long it is held.
void PadRide(Run& run, Build build) {
    const World world = StreetScene(run, build, {0, 0, 0}, {3, 4, 0});
    HostProcess& host = run.host;
    run.LoadPlugin();
    host.SetClock(1000);
    run.GameStart();
    FrameAt(run, 1500);
    CheckSeen(run, {}, "the controller at rest does nothing");

    host.SetButton(7, true);
    FrameAt(run, 2000);
    CheckSeen(run, hailed, "button 7 hails the cab");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + 0x15B), std::uint8_t{5}, "cab 0x15B");
    FrameAt(run, 2400);
    CheckSeen(run, {}, "held, it hails no more");
    host.SetButton(7, false);

    Poke<std::int32_t>(host.player + 0x224, 44);
    FrameAt(run, 2500);
    CheckSeen(run, {}, "the player sits in the cab");

    host.device.hat = hat::up;
    FrameAt(run, 3000);
    CheckSeen(run, Join({{sound}, LabelDrawn(names[0], defaultColour)}), "d-pad up opens the menu");
    FrameAt(run, 3400);
    CheckSeen(run, LabelDrawn(names[0], defaultColour), "held, it does not close it");

    // Right repeats while held: seven steps to entry 7; then one step left to 6.
    std::uint32_t clock = 3400;
    host.device.hat = hat::right;
    for (std::size_t i = 1; i <= 7; ++i) {
        FrameAt(run, clock += 251);
        CheckSeen(run, Join({{sound}, LabelDrawn(names[i], defaultColour)}),
                  "d-pad right to " + names[i]);
    }
    host.device.hat = hat::left;
    FrameAt(run, clock += 251);
    CheckSeen(run, Join({{sound}, LabelDrawn(names[6], defaultColour)}), "d-pad left to 6");
    host.device.hat = hat::centred;
    FrameAt(run, clock += 300);
    CheckSeen(run, LabelDrawn(names[6], defaultColour), "let go, the cursor stays");

    host.device.hat = hat::down;
    FrameAt(run, clock += 300);
    CheckSeen(run, StartToCapitalAutos(), "d-pad down starts the trip");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + 0x15A), std::uint8_t{12},
                   "the host's drive command has the cab under way");
    FrameAt(run, clock += 300);
    CheckSeen(run, LabelDrawn(names[6], confirmColour), "held, it confirms nothing more");
    host.device.hat = hat::centred;

    // After the trip's label has gone, so that a frame that does nothing draws nothing.
    clock += 5100;
    Poke<std::uint8_t>(world.cab + 0x15B, 0);
    host.SetButton(1, true);
    FrameAt(run, clock);
    CheckSeen(run, {}, "the hold calls nothing");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + 0x15B), std::uint8_t{5}, "the hold: 0x15B");
    run.CheckEqual(Peek<std::uint32_t>(world.cab + 0x14C), clock, "the hold: 0x14C");
    Poke<std::uint8_t>(world.cab + 0x15B, 0);
    FrameAt(run, clock += 300);
    run.CheckEqual(Peek<std::uint8_t>(world.cab + 0x15B), std::uint8_t{0},
                   "held, button 1 holds no more");
    host.SetButton(1, false);

    FrameAt(run, clock += 300);
    const std::uint32_t skipAt = clock += 300;
    ButtonFrameAt(run, skipAt, 3);
    CheckSeen(run, SkipFadesOut(), "button 3 fades out");
    FrameAt(run, skipAt + 1501);
    CheckSeen(run, SkipPlacesCabAtCapitalAutos(), "the cab is placed at the destination");

    // The screen is still dark: nothing acts until the fade-in, each pressed in a frame of its
    // own.
    FrameAt(run, skipAt + 1600);
    ButtonFrameAt(run, skipAt + 1700, 3);
    CheckSeen(run, {}, "no skip before the fade-in");
    ButtonFrameAt(run, skipAt + 1800, 1);
    CheckSeen(run, {}, "no hold before the fade-in");
    HatFrameAt(run, skipAt + 1900, hat::up);
    CheckSeen(run, {}, "no menu before the fade-in");
    HatFrameAt(run, skipAt + 2000, hat::down);
    CheckSeen(run, {}, "no confirm before the fade-in");
    HatFrameAt(run, skipAt + 2400, hat::right);
    CheckSeen(run, {}, "nor the cursor");

    FrameAt(run, skipAt + 2501);
    CheckSeen(run, SkipFadesInCharging("Cab fare $120"), "the fade-in charges the skipped trip");
    run.CheckEqual(Money(run), 880, "the fare is taken");

    HatFrameAt(run, skipAt + 2600, hat::up);
    CheckSeen(run, Join({{sound}, LabelDrawn(names[6], defaultColour), FareDrawn("Cab fare $120")}),
              "after the fade-in d-pad up acts again");
    run.UnloadPlugin();
    run.CheckSitesOriginal("the plug-in unloads cleanly");
}

}  // namespace

E2E_CASE(pad_ride_100, fullImage) {
    PadRide(run, Build::v100);
}
E2E_CASE(pad_ride_110, fullImage) {
    PadRide(run, Build::v110);
}
// Build 120's pad update calls the capture deep inside it, past its first 0x80 bytes.
E2E_CASE(pad_ride_120, fullImage) {
    PadRide(run, Build::v120);
}

// The same ride by W, D, A and S, then both ride keys by their numeric-keypad codes and by
// the number row.
E2E_CASE(other_keys_100, fullImage) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(1000);
    run.GameStart();
    FrameAt(run, 2000, 0x45);  // E
    CheckSeen(run, hailed, "E hails the cab");
    Poke<std::int32_t>(run.host.player + 0x224, 44);
    FrameAt(run, 2500);

    FrameAt(run, 3000, 0x57);  // W
    CheckSeen(run, Join({{sound}, LabelDrawn(names[0], defaultColour)}), "W opens the menu");
    std::uint32_t clock = 3000;
    for (std::size_t i = 1; i <= 7; ++i) {
        FrameAt(run, clock += 300, 0x44);  // D
        CheckSeen(run, Join({{sound}, LabelDrawn(names[i], defaultColour)}),
                  "D steps right to " + names[i]);
    }
    FrameAt(run, clock += 300, 0x41);  // A
    CheckSeen(run, Join({{sound}, LabelDrawn(names[6], defaultColour)}), "A steps left to 6");
    FrameAt(run, clock += 300, 0x53);  // S
    CheckSeen(run, StartToCapitalAutos(), "S starts the trip");

    clock += 5100;
    struct RideKey {
        int key;
        const char* name;
        std::int32_t value;
    };
    for (const RideKey& k : {RideKey{0x61, "numeric 1", 2}, RideKey{0x62, "numeric 2", 1},
                             RideKey{0x31, "1", 2}, RideKey{0x32, "2", 1}}) {
        Poke<std::int32_t>(world.cab + 0x224, -7);
        FrameAt(run, clock += 100, k.key);
        CheckSeen(run, {}, std::string(k.name) + " calls nothing");
        run.CheckEqual(Peek<std::int32_t>(world.cab + 0x224), k.value,
                       std::string(k.name) + " writes the cab's 0x224");
    }

    run.host.SetPosition(world.cab, {1201.37f, -82.1f, 12.88f});
    Poke<std::uint8_t>(world.cab + 0x15A, 0);
    FrameAt(run, clock += 100);
    CheckSeen(run,
              Join({{"HostEntityPosition(cab)", "HostPlayerAccount(player)"},
                    FareDrawn("Cab fare $120")}),
              "the arrival charges the fare");
    run.CheckEqual(Money(run), 880, "the fare is taken");
    run.UnloadPlugin();
    run.CheckSitesOriginal("the plug-in unloads cleanly");
}

// Two ped fields no other case reads: the player's sub-record's busy value at 0x18, which
// refuses the hail, and the player's vehicle at 0x310, which the signal step reads.
E2E_CASE(player_fields_100, fullImage) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(1000);
    run.GameStart();
    Poke<std::int32_t>(run.host.playerSubRecord + 0x18, 1);
    FrameAt(run, 2000, 0x45);
    CheckSeen(run, {}, "no hail while the sub-record's 0x18 is nonzero");
    Poke<std::int32_t>(run.host.playerSubRecord + 0x18, 0);
    FrameAt(run, 2001, 0x45);
    CheckSeen(run, hailed, "the hail once it is zero");

    Poke<std::int32_t>(run.host.player + 0x224, 52);
    Poke<std::uint32_t>(run.host.player + 0x310, world.cab);
    FrameAt(run, 2100);
    CheckSeen(run, {"HostRideModeSignal(0)"}, "in a cab with a cab driver: the signal");
    Poke<std::uint32_t>(run.host.player + 0x310, 0);
    FrameAt(run, 2200);
    CheckSeen(run, {}, "in no vehicle: no signal");
    run.UnloadPlugin();
}
