// Whole rides of the real plug-in on each build, told frame by frame with what the host saw:
// hail, board, menu, cursor, confirm, arrival and fare, leaving; a skip; the island and
// paused flags of the build; and the strict distance edges, which only hold if the plug-in
// computes in single precision.

#include "World.h"

namespace {

using namespace e2e;

constexpr const char* capitalAutos = "Capital Autos (Portland)";
// Entry 6, Capital Autos at (1201.37, -82.1, 12.88): 0x466 and 0x2C2 for the cab in pool
// slot 0, whose handle is 0x12345600.
constexpr const char* prepareDrive = "HostRunCommand(66 04 01 00 56 34 12 01 01 00 00 00)";
constexpr const char* driveToCapitalAutos =
    "HostRunCommand(C2 02 01 00 56 34 12 06 15 4B 06 DF FA 06 CE 00)";
constexpr Position capitalAutosAt{1201.37f, -82.1f, 12.88f};

const std::vector<std::string> destinations{
    "Portland Safehouse (Portland)",  "Luigi's Strip Club 7 (Portland)",
    "Ammu-Nation (Portland)",         "Hepburn Heights (Portland)",
    "Momma's Restaurante (Portland)", "Salvatore's Gentlemen's Club (Portland)",
    "Capital Autos (Portland)"};

// The last text the host printed on screen in this frame, with its position.
std::string Printed(Run& run) {
    std::string printed;
    for (const std::string& call : run.host.HostCalls()) {
        if (call.rfind("HostPrintText(", 0) != 0) continue;
        // HostPrintText(x, y, "text"): the text, then where it stands.
        const std::size_t text = call.find(", \"");
        if (text == std::string::npos) continue;
        printed = call.substr(text + 2, call.size() - text - 3) + " at (" +
                  call.substr(14, text - 14) + ")";
    }
    return printed;
}

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    for (const std::string& seen : calls) {
        if (seen == call) return true;
    }
    return false;
}

// A second copy of the plug-in from a file of its own, as a player with the .asi in the game
// folder and in scripts/ has it, loaded right after the first. It must find the first one
// serving and stay inert for its life, so that the ride goes exactly as with one copy: every
// host call once, one fare.
struct SecondCopy {
    std::string path;
    bool outFirst = false;  // unloaded before the copy that serves
    void* module = nullptr;
};

void LoadSecondCopy(Run& run, SecondCopy& second) {
    const auto sites = run.SnapshotSites();
    const std::string marker = CopyMarker();
    second.module = run.LoadPluginFrom(second.path);
    run.CheckSitesAre(sites, "the second copy patches nothing");
    run.CheckEqual(CopyMarker(), marker, "the second copy leaves the first one's marker");
    run.Check(MarkerNames(marker, run.PluginPath()) && !MarkerNames(marker, second.path),
              "the marker names the serving copy's path: \"" + marker + "\"");
}

// Unloads both copies in the case's order: after the serving one has gone, whatever is left
// holds no site and runs nothing, and the marker is gone with it.
void UnloadCopies(Run& run, SecondCopy& second) {
    if (second.outFirst) {
        run.UnloadPluginModule(second.module);
        run.Check(!CopyMarker().empty(), "the serving copy keeps its marker");
        run.UnloadPlugin();
    } else {
        run.UnloadPlugin();
        run.CheckSitesOriginal("the serving copy gave every site back; the inert one holds none");
        run.host.ClearLog();
        run.Frame();
        run.CheckCalls({}, "the inert copy left alone runs nothing");
        run.UnloadPluginModule(second.module);
    }
    run.CheckEqual(CopyMarker(), std::string(), "no marker is left once the serving copy is gone");
}

// Loads the plug-in into the scene, starts a game and hails the cab: the cab stops and the
// player is told to get in.
void Hail(Run& run, const World& world, std::uint32_t& clock, bool tell,
          SecondCopy* second = nullptr) {
    run.LoadPlugin();
    if (second != nullptr) LoadSecondCopy(run, *second);
    run.host.SetClock(clock);
    run.GameStart();
    if (tell) {
        run.Say("  money before the ride: $" + std::to_string(Money(run)));
    }
    FrameAt(run, clock += 1000, vk::hail);
    CheckSeen(run,
              {"HostEntityPosition(player)", "HostEntityPosition(cab)",
               "HostSetPedObjective(passenger, 13, cab)", "HostPedPrepareOrder(player)",
               "HostSetPedObjective(player, 14, cab)"},
              "the hail");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::holdMode), std::uint8_t{5}, "cab 0x15B");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::driveStatus), std::uint8_t{11}, "cab 0x15A");
    run.CheckEqual(Peek<std::uint32_t>(world.cab + at::holdUntil), clock + 2500, "cab 0x15C");
    run.CheckEqual(Peek<std::uint32_t>(world.cab + at::stampTime), clock, "cab 0x14C");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::cruiseSetting), std::uint8_t{0}, "cab 0x164");
    if (tell && Has(run.host.HostCalls(), "HostSetPedObjective(player, 14, cab)")) {
        run.Say("  hail (E): accepted, the cab stops and the player is told to get in");
    }

    Poke<std::int32_t>(run.host.player + at::pedState, 44);
    FrameAt(run, clock += 500);
    CheckSeen(run, {}, "the player sits in the cab");
}

// Opens the menu and steps the cursor to Capital Autos.
void PickCapitalAutos(Run& run, std::uint32_t& clock, bool tell) {
    FrameAt(run, clock += 500, vk::menu);
    CheckSeen(run,
              Join({{"HostPlaySound(audio, 160, 0)"}, LabelDrawn(destinations[0], defaultColour)}),
              "the menu opens on the last trip's destination");
    if (tell) run.Say("  menu (Up): destination shown: " + Printed(run));
    for (std::size_t i = 1; i < destinations.size(); ++i) {
        FrameAt(run, clock += 300, vk::right);
        CheckSeen(
            run,
            Join({{"HostPlaySound(audio, 160, 0)"}, LabelDrawn(destinations[i], defaultColour)}),
            "cursor right to " + destinations[i]);
    }
    if (tell) run.Say("  cursor (Right x6): destination shown: " + Printed(run));
}

void Confirm(Run& run, const World& world, std::uint32_t& clock, bool tell) {
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(
        run,
        Join({{"HostEntityPosition(cab)", "HostPlayerAccount(player)", "HostEntityPosition(cab)",
               "HostPlaySound(audio, 160, 0)", "HostVehicleHandle(cab)", prepareDrive,
               "HostVehicleHandle(cab)", driveToCapitalAutos, "HostVehicleSetMissionFlag(cab, 1)"},
              LabelDrawn(capitalAutos, confirmColour)}),
        "the confirm starts the trip");
    run.CheckEqual(Peek<float>(world.cab + at::targetX), capitalAutosAt.x, "cab 0x168");
    run.CheckEqual(Peek<float>(world.cab + at::targetX + 4), capitalAutosAt.y, "cab 0x16C");
    run.CheckEqual(Peek<float>(world.cab + at::targetX + 8), capitalAutosAt.z, "cab 0x170");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::cruiseSetting), std::uint8_t{25},
                   "cab 0x164");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::driveMode), std::uint8_t{2}, "cab 0x159");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::flags), std::uint8_t{0x81},
                   "cab 0x1F7 loses bit 0x40 only");
    if (tell && Has(run.host.HostCalls(), driveToCapitalAutos)) {
        run.Say("  confirm (Down): trip started, the cab is sent to (1201.37, -82.1, 12.88):");
        run.Say("    " + std::string(prepareDrive));
        run.Say("    " + std::string(driveToCapitalAutos));
    }
}

// The cab starts 5 units from the player, about 1201.5 units from Capital Autos: $120.
void RideToCapitalAutos(Run& run, Build build, bool tell, SecondCopy* second = nullptr) {
    const World world = StreetScene(run, build, {0, 0, 0}, {3, 4, 0});
    std::uint32_t clock = 1000;
    Hail(run, world, clock, tell, second);
    PickCapitalAutos(run, clock, tell);
    Confirm(run, world, clock, tell);

    FrameAt(run, clock += 1000);
    CheckSeen(run, LabelDrawn(capitalAutos, confirmColour), "driving");
    run.CheckEqual(Money(run), 1000, "nothing is charged while driving");

    // The host ends the drive at the destination.
    run.host.SetPosition(world.cab, capitalAutosAt);
    Poke<std::uint8_t>(world.cab + at::driveStatus, 0);
    FrameAt(run, clock += 6000);
    CheckSeen(run,
              Join({{"HostEntityPosition(cab)", "HostPlayerAccount(player)"},
                    FareDrawn("Cab fare $120")}),
              "the arrival charges the fare and shows it");
    run.CheckEqual(Money(run), 880, "the fare is taken");
    if (tell) {
        run.Say("  arrival: the cab's drive is over");
        run.Say("  fare shown: " + Printed(run));
        run.Say("  money after the ride: $" + std::to_string(Money(run)));
    }
    FrameAt(run, clock += 100);
    run.CheckEqual(Money(run), 880, "a trip is charged once");

    Poke<std::int32_t>(run.host.player + at::pedState, 51);
    FrameAt(run, clock += 6000);
    CheckSeen(
        run,
        {"HostRideModeSignal(6)", "HostVehicleSetMissionFlag(cab, 0)", "HostVehicleRelease(cab)"},
        "leaving the cab releases it");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::flags), std::uint8_t{0xC1}, "cab 0x1F7");
    run.CheckEqual(Peek<std::int32_t>(world.cab + at::rideSetting), 1, "cab 0x224");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::holdMode), std::uint8_t{5}, "cab 0x15B");
    run.CheckEqual(Peek<std::uint32_t>(world.cab + at::holdUntil), clock + 2500, "cab 0x15C");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::driveMode), std::uint8_t{0}, "cab 0x159");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::driveStatus), std::uint8_t{1}, "cab 0x15A");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::cruiseSetting), std::uint8_t{10},
                   "cab 0x164");
    run.CheckEqual(Peek<std::uint32_t>(world.cab + at::stampTime), clock + 5000, "cab 0x14C");
    run.CheckEqual(Money(run), 880, "leaving after the arrival costs nothing more");
    if (tell && Has(run.host.HostCalls(), "HostVehicleRelease(cab)")) {
        run.Say("  out of the cab: the cab is released and drives off");
    }

    if (second != nullptr) {
        UnloadCopies(run, *second);
    } else {
        run.UnloadPlugin();
    }
    run.CheckSitesOriginal("after the ride the plug-in unloads cleanly");
}

void RideWithTwoCopies(Run& run, bool secondOutFirst) {
    SecondCopy second{run.CopyOfPlugin("TaxiService-old.asi"), secondOutFirst};
    RideToCapitalAutos(run, Build::v100, false, &second);
}

void SkipToCapitalAutos(Run& run, Build build) {
    const World world = StreetScene(run, build, {0, 0, 0}, {3, 4, 0});
    std::uint32_t clock = 1000;
    Hail(run, world, clock, false);
    PickCapitalAutos(run, clock, false);
    Confirm(run, world, clock, false);

    // After the trip's label has gone, so that only the skip draws nothing.
    const std::uint32_t skipAt = clock + 5100;
    FrameAt(run, skipAt, vk::skip);
    CheckSeen(run, SkipFadesOut(), "the skip takes the controls and fades out");
    FrameAt(run, skipAt + 1500);
    CheckSeen(run, {}, "nothing moves before 1500 ms");
    FrameAt(run, skipAt + 1501);
    CheckSeen(run, SkipPlacesCabAtCapitalAutos(),
              "the cab is placed at the destination after 1500 ms");
    run.CheckEqual(Money(run), 1000, "nothing is charged before the fade-in");
    FrameAt(run, skipAt + 2500);
    CheckSeen(run, {}, "no fade-in before 2500 ms");
    FrameAt(run, skipAt + 2501);
    CheckSeen(run, SkipFadesInCharging("Cab fare $120"),
              "the fade-in gives the controls back and the fare is charged");
    run.CheckEqual(Money(run), 880, "the skipped trip's fare");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::driveStatus), std::uint8_t{0}, "cab 0x15A");
    run.CheckEqual(Peek<std::uint32_t>(world.cab + at::stampTime), skipAt + 2501, "cab 0x14C");
    run.UnloadPlugin();
}

const std::string callahanBridge =
    "HostHelpText(\"When the Callahan Bridge is repaired or the tunnel constructions are finished "
    "you will be able to go to Staunton Island.\", 1)";

bool Shown(Run& run, const std::string& text) {
    return Has(Seen(run), "HostPrintText(30, 762, \"" + text + "\")");
}

// The cursor, the confirm and the frame itself read the island and paused flags of the build
// laid out; every other build's flag addresses hold the opposite all along, so a plug-in that
// read one of those would go the other way at every step.
void FlagsOfTheBuild(Run& run, Build build) {
    const World world = StreetScene(run, build, {0, 0, 0}, {3, 4, 0});
    HostProcess& host = run.host;
    std::uint32_t clock = 1000;
    Hail(run, world, clock, false);
    FrameAt(run, clock += 500, vk::menu);
    run.Check(Shown(run, destinations[0]), "the menu opens on the safehouse");

    host.SetIslandsOpen(false, false);
    FrameAt(run, clock += 300, vk::left);
    run.Check(Shown(run, "Portland Docks (Portland)"),
              "both islands closed: left from the first entry wraps to Portland's last");
    FrameAt(run, clock += 300, vk::right);
    run.Check(Shown(run, destinations[0]),
              "Staunton Island closed: right from Portland's last wraps to the first");

    host.SetIslandsOpen(false, true);
    FrameAt(run, clock += 300, vk::left);
    run.Check(Shown(run, "North West Towers (Shoreside Vale)"),
              "Shoreside Vale open: left from the first entry reaches its last");
    FrameAt(run, clock += 300, vk::right);  // past the last entry: back to the first

    host.SetIslandsOpen(true, false);
    FrameAt(run, clock += 300, vk::left);
    run.Check(Shown(run, "Carson General Hospital (Staunton Island)"),
              "only Staunton Island open: left from the first entry reaches its last");

    host.SetIslandsOpen(false, false);
    FrameAt(run, clock += 300, vk::confirm);
    run.Check(Has(Seen(run), callahanBridge), "Staunton Island closed: the confirm is refused");
    run.Check(!Has(Seen(run), "HostVehicleSetMissionFlag(cab, 1)"), "and no trip starts");

    host.SetIslandsOpen(true, false);
    FrameAt(run, clock += 300, vk::confirm);
    run.Check(
        !Has(Seen(run), callahanBridge) && Has(Seen(run), "HostVehicleSetMissionFlag(cab, 1)"),
        "Staunton Island open: the trip starts");
    run.Check(Shown(run, "Carson General Hospital (Staunton Island)"), "to the hospital");

    // Paused: the frame does nothing, not even read the keys; the label is still drawn.
    host.SetPaused(true);
    FrameAt(run, clock += 300, vk::right);
    run.CheckCalls(Join({{"HostPlayerPed()"},
                         LabelDrawn("Carson General Hospital (Staunton Island)", confirmColour)}),
                   "paused: only the player's record and the drawing reach the host");
    host.SetPaused(false);
    FrameAt(run, clock += 300, vk::right);
    run.Check(Has(Seen(run), "HostPlaySound(audio, 160, 0)") && Shown(run, destinations[0]),
              "not paused: the cursor steps on, Shoreside Vale closed, to the first entry");
    run.CheckEqual(Money(run), 1000, "nothing charged on the way");
    run.UnloadPlugin();
}

}  // namespace

E2E_CASE(ride_100, fullImage) {
    RideToCapitalAutos(run, Build::v100, false);
}
E2E_CASE(ride_110, fullImage) {
    RideToCapitalAutos(run, Build::v110, false);
}
E2E_CASE(ride_120, fullImage) {
    RideToCapitalAutos(run, Build::v120, false);
}

// The same ride with the plug-in installed twice, under two names; each order of unloading.
E2E_CASE(two_copies_ride_inert_out_first, fullImage) {
    RideWithTwoCopies(run, true);
}
E2E_CASE(two_copies_ride_serving_out_first, fullImage) {
    RideWithTwoCopies(run, false);
}

// The same ride, told as the player follows it; on build 100 unless the case's argument names
// another (110 or 120).
E2E_CASE(ride_story, fullImage) {
    Build build = Build::v100;
    if (!run.Arguments().empty()) {
        const std::string& wanted = run.Arguments()[0];
        bool known = false;
        for (const Build recognised : recognisedBuilds) {
            if (wanted == ToString(recognised)) {
                build = recognised;
                known = true;
            }
        }
        run.Require(known,
                    "usage: HostLoader.exe ride_story <plug-in path> [100|110|120], not " + wanted);
    }
    run.Say("One ride of TaxiService.asi in the emulated host, build " +
            std::string(ToString(build)) + ":");
    RideToCapitalAutos(run, build, true);
    if (run.Failures() == 0) run.Say("  the ride went as a player would see it");
}

E2E_CASE(skip_100, fullImage) {
    SkipToCapitalAutos(run, Build::v100);
}
E2E_CASE(skip_110, fullImage) {
    SkipToCapitalAutos(run, Build::v110);
}
E2E_CASE(skip_120, fullImage) {
    SkipToCapitalAutos(run, Build::v120);
}

E2E_CASE(flags_100, fullImage) {
    FlagsOfTheBuild(run, Build::v100);
}
E2E_CASE(flags_110, fullImage) {
    FlagsOfTheBuild(run, Build::v110);
}
E2E_CASE(flags_120, fullImage) {
    FlagsOfTheBuild(run, Build::v120);
}

// 8² + 6² lands on 100 exactly in single precision but just below it in wider arithmetic:
// the cab is exactly 10 units away, and the hail wants less.
E2E_CASE(hail_edge_100, fullImage) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {7.99861813f, 6.00184155f, 0.0f});
    const std::vector<std::uint8_t> cabBefore = PeekBytes(world.cab, vehicleSize);
    run.LoadPlugin();
    run.host.SetClock(1000);
    run.GameStart();
    FrameAt(run, 2000, vk::hail);
    CheckSeen(run, {"HostEntityPosition(player)", "HostEntityPosition(cab)"},
              "a cab at exactly 10.0 is not hailed");
    CheckBytesKept(run, world.cab, cabBefore, "the cab is not held");
    run.host.SetPosition(world.cab, {9.99f, 0.0f, 0.0f});
    FrameAt(run, 2300, vk::hail);
    run.Check(Has(Seen(run), "HostSetPedObjective(player, 14, cab)"), "a cab at 9.99 is hailed");
    run.UnloadPlugin();
}

// (1187.0907, -96.1036301, 12.88) lies exactly 20.0 from Capital Autos in single precision,
// just over it in wider arithmetic; the confirm wants more than 20.
E2E_CASE(confirm_edge_100, fullImage) {
    const Position cab{1187.0907f, -96.1036301f, 12.88f};
    const World world = StreetScene(run, Build::v100, {cab.x, cab.y + 3.0f, cab.z}, cab);
    std::uint32_t clock = 1000;
    Hail(run, world, clock, false);
    PickCapitalAutos(run, clock, false);
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run,
              Join({{"HostEntityPosition(cab)",
                     "HostHelpText(\"You are too close to the destination.\", 1)"},
                    LabelDrawn(capitalAutos, defaultColour)}),
              "a destination exactly 20.0 away is refused");
    run.CheckEqual(Money(run), 1000, "a refused confirm costs nothing");

    run.host.SetPosition(world.cab, {1180.0f, cab.y, cab.z});
    FrameAt(run, clock += 300, vk::confirm);
    run.Check(Has(Seen(run), driveToCapitalAutos), "from 25 units away the trip starts");
    run.UnloadPlugin();
}
