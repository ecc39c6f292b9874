// Rides of the real plug-in driven by the inputs the other cases leave alone: one by pad
// words only, one by the second key of every action. Codes and pad offsets are written out
// here as the player's keyboard and the host's pad record have them.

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

// The controller's button whose word of this frame the input map names (in the controller's
// temporary state, 0x7E on), held down or let go.
void Button(Run& run, std::uint32_t word, std::uint16_t value) {
    run.host.controllerButtons.at((word - padController) / 2) = value;
}

// One frame with a controller button down and, when it has one, its word of the previous
// frame as given: up, a new press; down, a button held since the last frame. The host's pad
// update makes the frame before's new state this frame's previous one.
void PadFrame(Run& run, std::uint32_t clock, std::uint32_t word, std::uint32_t previous,
              bool heldBefore) {
    if (previous != 0) {
        run.Require(previous + 0x54 == word, "the previous frame's word lies 0x54 below");
        Poke<std::uint16_t>(run.host.pad0 + previous - padPrevious, heldBefore ? 1 : 0);
    }
    Button(run, word, 1);
    FrameAt(run, clock);
    Button(run, word, 0);
}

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

// Hail, menu, cursor both ways, confirm, hold and skip by the controller's buttons alone,
// which reach the plug-in only through the host's capture. Each button that counts a press
// is first held from the previous frame, which must do nothing.
void PadRide(Run& run, Build build) {
    const World world = StreetScene(run, build, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(1000);
    run.GameStart();

    PadFrame(run, 2000, 0x86, 0x32, true);
    CheckSeen(run, {}, "a hail button held since the last frame does nothing");
    PadFrame(run, 2100, 0x86, 0x32, false);
    CheckSeen(run, hailed, "the hail button's press hails the cab");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + 0x15B), std::uint8_t{5}, "cab 0x15B");

    Poke<std::int32_t>(run.host.player + 0x224, 44);
    FrameAt(run, 2500);
    CheckSeen(run, {}, "the player sits in the cab");

    PadFrame(run, 3000, 0x8E, 0x3A, true);
    CheckSeen(run, {}, "a menu button held since the last frame does nothing");
    PadFrame(run, 3100, 0x8E, 0x3A, false);
    CheckSeen(run, Join({{sound}, LabelDrawn(names[0], defaultColour)}), "the menu opens");

    // Right repeats while held: seven steps to entry 7; then one step left to 6.
    std::uint32_t clock = 3100;
    Button(run, 0x94, 1);
    for (std::size_t i = 1; i <= 7; ++i) {
        FrameAt(run, clock += 251);
        CheckSeen(run, Join({{sound}, LabelDrawn(names[i], defaultColour)}),
                  "cursor right to " + names[i]);
    }
    Button(run, 0x94, 0);
    Button(run, 0x92, 1);
    FrameAt(run, clock += 251);
    Button(run, 0x92, 0);
    CheckSeen(run, Join({{sound}, LabelDrawn(names[6], defaultColour)}), "cursor left to 6");

    PadFrame(run, clock += 300, 0x90, 0x3C, true);
    CheckSeen(run, LabelDrawn(names[6], defaultColour),
              "a confirm button held since the last frame does nothing");
    PadFrame(run, clock += 1, 0x90, 0x3C, false);
    CheckSeen(run, StartToCapitalAutos(), "the confirm button starts the trip");

    // After the trip's label has gone, so that a frame that does nothing draws nothing.
    clock += 5100;
    Poke<std::uint8_t>(world.cab + 0x15B, 0);
    PadFrame(run, clock, 0xA0, 0x4C, true);
    CheckSeen(run, {}, "a hold button held since the last frame does nothing");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + 0x15B), std::uint8_t{0}, "the cab goes on");
    PadFrame(run, clock += 1, 0xA0, 0x4C, false);
    CheckSeen(run, {}, "the hold calls nothing");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + 0x15B), std::uint8_t{5}, "the hold: 0x15B");
    run.CheckEqual(Peek<std::uint32_t>(world.cab + 0x14C), clock, "the hold: 0x14C");

    PadFrame(run, clock += 600, 0x9A, 0x46, true);
    CheckSeen(run, {}, "a skip button held since the last frame does nothing");
    const std::uint32_t skipAt = clock += 1;
    PadFrame(run, skipAt, 0x9A, 0x46, false);
    CheckSeen(run, SkipFadesOut(), "the skip button fades out");
    FrameAt(run, skipAt + 1501);
    CheckSeen(run, SkipPlacesCabAtCapitalAutos(), "the cab is placed at the destination");

    // The screen is still dark: no button acts until the fade-in.
    for (const auto& [word, previous] : {std::pair{0x8Eu, 0x3Au}, std::pair{0x90u, 0x3Cu},
                                         std::pair{0x9Au, 0x46u}, std::pair{0xA0u, 0x4Cu}}) {
        PadFrame(run, skipAt + 1600 + word, word, previous, false);
        CheckSeen(run, {}, "no button acts before the fade-in: " + Hex32(word));
    }
    Button(run, 0x94, 1);
    FrameAt(run, skipAt + 2400);
    Button(run, 0x94, 0);
    CheckSeen(run, {}, "nor the cursor");

    FrameAt(run, skipAt + 2501);
    CheckSeen(run, SkipFadesInCharging("Cab fare $120"), "the fade-in charges the skipped trip");
    run.CheckEqual(Money(run), 880, "the fare is taken");

    PadFrame(run, skipAt + 2600, 0x8E, 0x3A, false);
    CheckSeen(run, Join({{sound}, LabelDrawn(names[6], defaultColour), FareDrawn("Cab fare $120")}),
              "after the fade-in the menu button acts again");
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
