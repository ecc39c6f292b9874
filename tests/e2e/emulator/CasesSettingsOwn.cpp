// What a player sets beside the .asi and the real plug-in then does: controller buttons of
// one's own that drive a ride through the host's capture, places of one's own at the end of
// their island's block, a free ride and a dearer one, and the lines the load report gives
// each of them.

#include <algorithm>
#include <string_view>

#include "World.h"

namespace {

using namespace e2e;

constexpr const char* sound = "HostPlaySound(audio, 160, 0)";
// The cab in pool slot 0, whose handle is 0x12345600.
constexpr const char* prepareDrive = "HostRunCommand(66 04 01 00 56 34 12 01 01 00 00 00)";
constexpr const char* driveToCapitalAutos =
    "HostRunCommand(C2 02 01 00 56 34 12 06 15 4B 06 DF FA 06 CE 00)";
constexpr const char* capitalAutos = "Capital Autos (Portland)";
constexpr Position capitalAutosAt{1201.37f, -82.1f, 12.88f};
const std::string callahanBridge =
    "HostHelpText(\"When the Callahan Bridge is repaired or the tunnel constructions are finished "
    "you will be able to go to Staunton Island.\", 1)";

const std::vector<std::string> hailed{"HostEntityPosition(player)", "HostEntityPosition(cab)",
                                      "HostSetPedObjective(passenger, 13, cab)",
                                      "HostPedPrepareOrder(player)",
                                      "HostSetPedObjective(player, 14, cab)"};
const std::string defaultKeys =
    "keys: Hail = E; Menu = Up, W; CursorLeft = Left, A; CursorRight = Right, D; "
    "Confirm = Down, S; Skip = G; Hold = Space; RideKey1 = 1, Numpad1; RideKey2 = 2, Numpad2";
const std::string defaultButtons =
    "buttons: Hail = Button7; Menu = DpadUp; CursorLeft = DpadLeft; CursorRight = DpadRight; "
    "Confirm = DpadDown; Skip = Button3; Hold = Button1; RideKey1 = None; RideKey2 = None";

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// --- The report beside the copy.

// Its lines from the first that starts with the text given to the end, against the lines
// wanted; on a difference both are shown whole.
bool CheckReportFrom(Run& run, const std::string& first, const std::vector<std::string>& want,
                     const std::string& what,
                     std::source_location where = std::source_location::current()) {
    const std::vector<std::string> all =
        run.LinesBeside("TaxiService.log").value_or(std::vector<std::string>{});
    const auto from = std::find_if(
        all.begin(), all.end(), [&](const std::string& line) { return line.rfind(first, 0) == 0; });
    if (std::vector<std::string>(from, all.end()) == want) return run.Check(true, what, where);
    run.Check(false, what + ": the report's lines from \"" + first + "\" differ", where);
    run.Say("  want:");
    for (const std::string& line : want) run.Say("    " + line);
    run.Say("  got (the whole report):");
    for (const std::string& line : all) run.Say("    " + line);
    return false;
}

// --- The controller: a button by the number Windows gives it, down while the game was paused
// and still down in the frame after it: held, not pressed, in that frame. The caller looks at
// that frame, then lets go in one of its own.
void DownSincePause(Run& run, std::uint32_t& clock, int button) {
    run.host.SetButton(button, true);
    run.host.SetPaused(true);
    FrameAt(run, clock += 100);
    run.host.SetPaused(false);
    FrameAt(run, clock += 100);
}
void LetGo(Run& run, std::uint32_t& clock, int button) {
    run.host.SetButton(button, false);
    FrameAt(run, clock += 100);
}

// --- The ride.

// The scene with the plug-in loaded from the case's own folder, beside the settings given,
// after a game start.
World Street(Run& run, const std::string& settings, std::uint32_t& clock,
             std::int32_t money = 1000) {
    run.UseOwnFolder();
    run.WriteBeside("TaxiService.ini", settings);
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0}, money);
    run.LoadPlugin();
    run.host.SetClock(clock);
    run.GameStart();
    return world;
}

// Hailed by its key and boarded.
void Board(Run& run, std::uint32_t& clock) {
    FrameAt(run, clock += 1000, vk::hail);
    run.Require(Seen(run) == hailed, "the cab is hailed");
    Poke<std::int32_t>(run.host.player + at::pedState, 44);
    FrameAt(run, clock += 500);
    CheckSeen(run, {}, "the player sits in the cab");
}

// One cursor step by its key, and the entry it shows.
void Step(Run& run, std::uint32_t& clock, int key, const std::string& shown, const std::string& why,
          std::source_location where = std::source_location::current()) {
    FrameAt(run, clock += 300, key);
    CheckSeen(run, Join({{sound}, LabelDrawn(shown, defaultColour)}), why + ": " + shown, where);
}

// The menu opened on the safehouse and the cursor stepped right to Capital Autos, by keys.
void ToCapitalAutos(Run& run, std::uint32_t& clock) {
    FrameAt(run, clock += 500, vk::menu);
    run.Require(Has(Seen(run), "HostPrintText(30, 762, \"Portland Safehouse (Portland)\")"),
                "the menu opens on the safehouse");
    for (int i = 0; i < 6; ++i) FrameAt(run, clock += 300, vk::right);
    run.Require(Has(Seen(run), "HostPrintText(30, 762, \"Capital Autos (Portland)\")"),
                "the cursor is on Capital Autos");
}

// The host ends the drive with the cab where the case puts it, after the trip's label has
// gone; the arrival charges the trip.
void Arrive(Run& run, const World& world, std::uint32_t& clock, Position at) {
    EndDrive(run, world, at);
    FrameAt(run, clock += 5100);
}

std::vector<std::string> Charged(const std::string& notice) {
    return Join({{"HostEntityPosition(cab)", "HostPlayerAccount(player)"}, FareDrawn(notice)});
}

std::vector<std::string> StartsTrip(const std::string& drive, const std::string& label) {
    return Join({{"HostEntityPosition(cab)", "HostPlayerAccount(player)", "HostEntityPosition(cab)",
                  sound, "HostVehicleHandle(cab)", prepareDrive, "HostVehicleHandle(cab)", drive,
                  "HostVehicleSetMissionFlag(cab, 1)"},
                 LabelDrawn(label, confirmColour)});
}

void CheckTarget(Run& run, const World& world, Position want, const std::string& what) {
    run.CheckEqual(Peek<float>(world.cab + at::targetX), want.x, what + ": cab 0x168");
    run.CheckEqual(Peek<float>(world.cab + at::targetX + 4), want.y, what + ": cab 0x16C");
    run.CheckEqual(Peek<float>(world.cab + at::targetX + 8), want.z, what + ": cab 0x170");
}

// --- Places of one's own: one at the end of each island's block. The Portland one has the
// longest name there may be; the Shoreside Vale one lies at both ends of what the cab's
// command can carry, a quarter turn round.
constexpr std::string_view longestName = "Harwood Bridge Underpass by the old dock";
static_assert(longestName.size() == 40);
const std::string ownPortland = std::string(longestName) + " (Portland)";  // 10
const std::string ownStaunton = "Belleville Park (Staunton Island)";       // 21
const std::string ownShoreside = "Lighthouse (Shoreside Vale)";            // 26
constexpr Position ownStauntonAt{100.5f, -1000.25f, 26.0f};
constexpr Position ownShoresideAt{-2048.0f, 2047.9375f, 12.0f};
const std::string ownPlaces =
    "[Destinations]\r\n"
    "; in file order, each to the end of its island's block\r\n"
    "Lighthouse = shoreside vale, -2048, 2047.9375, 12, 90\r\n" +
    std::string(longestName) + " = Portland, 1000, -300, 10, 0\r\n" +
    "Belleville Park = Staunton Island, 100.5, -1000.25, 26, 180\r\n";
const std::vector<std::string> stauntonPlaces{
    "Rise FM Headquarters (Staunton Island)",         // 11
    "Panlantic Construction Site (Staunton Island)",  // 12
    "Staunton Island War Memorial (Staunton Island)",
    "Love Media Building (Staunton Island)",
    "Kenji's Casino (Staunton Island)",
    "Asuka Kasen's Condo (Staunton Island)",
    "Liberty Campus (Staunton Island)",
    "Ammu-Nation (Staunton Island)",
    "Phil's Army Surplus (Staunton Island)",
    "Carson General Hospital (Staunton Island)"};                                  // 20
const std::vector<std::string> shoresidePlaces{"Cartel Mansion (Shoreside Vale)",  // 22
                                               "Pike Creek LCPD Compound (Shoreside Vale)",
                                               "Hope Medical College (Shoreside Vale)",
                                               "North West Towers (Shoreside Vale)"};  // 25

// A player's buttons, the same in three spellings: new ones for the hail, the menu, the
// confirm and a ride key, two for the cursor's right (one of them a direction of the d-pad
// that is not the right's), the rest as they were. By number, by an Xbox pad's names and by a
// PlayStation pad's, for the numbers Windows gives those buttons; the letter case any.
struct OwnButtons {
    const char* what;
    std::string settings;
    std::string reportLine;
};
const OwnButtons byNumber{"by number",
                          "[Pad]\r\n"
                          "Hail = Button6\r\n"
                          "Menu = button4\r\n"
                          "CursorRight = Button5, DpadDown\r\n"
                          "Confirm = Button2\r\n"
                          "RideKey1 = Button8\r\n",
                          "buttons: Hail = Button6; Menu = Button4; CursorLeft = DpadLeft; "
                          "CursorRight = Button5, DpadDown; Confirm = Button2; Skip = Button3; "
                          "Hold = Button1; RideKey1 = Button8; RideKey2 = None"};
const OwnButtons byXbox{
    "by an Xbox pad's names",
    "[Pad]\r\n"
    "Hail = RB\r\n"
    "Menu = y\r\n"
    "CursorRight = LB, DpadDown\r\n"
    "Confirm = B\r\n"
    "RideKey1 = Menu\r\n",
    "buttons: Hail = RB (button 6); Menu = Y (button 4); CursorLeft = DpadLeft; "
    "CursorRight = LB (button 5), DpadDown; Confirm = B (button 2); Skip = "
    "Button3; Hold = Button1; RideKey1 = Menu (button 8); RideKey2 = None"};
const OwnButtons byPlayStation{
    "by a PlayStation pad's names",
    "[Pad]\r\n"
    "Hail = r1\r\n"
    "Menu = Triangle\r\n"
    "CursorRight = L1, dpaddown\r\n"
    "Confirm = Cross\r\n"
    "RideKey1 = R2\r\n",
    "buttons: Hail = R1 (button 6); Menu = Triangle (button 4); CursorLeft = DpadLeft; "
    "CursorRight = L1 (button 5), DpadDown; Confirm = Cross (button 2); Skip = Button3; Hold = "
    "Button1; RideKey1 = R2 (button 8); RideKey2 = None"};

// Every action of a ride by the player's own buttons, through the host's capture; the old
// inputs of the actions given new ones do nothing, the others still act.
void RemappedRide(Run& run, const OwnButtons& own) {
    std::uint32_t clock = 1000;
    HostProcess& host = run.host;
    const World world = Street(run, own.settings, clock);
    CheckReportFrom(run, "settings:",
                    {"settings: TaxiService.ini read, no problems", defaultKeys, own.reportLine},
                    std::string("the report lists the buttons in force, ") + own.what);

    FrameAt(run, clock += 1000);
    ButtonFrameAt(run, clock += 100, 7);
    CheckSeen(run, {}, "button 7, the hail's old button, does nothing");
    FrameAt(run, clock += 100);
    DownSincePause(run, clock, 6);
    CheckSeen(run, {}, "button 6 held since the frame before does nothing");
    LetGo(run, clock, 6);
    ButtonFrameAt(run, clock += 100, 6);
    CheckSeen(run, hailed, "button 6's press hails the cab");
    Poke<std::int32_t>(host.player + at::pedState, 44);
    FrameAt(run, clock += 500);

    HatFrameAt(run, clock += 500, hat::up);
    CheckSeen(run, {}, "d-pad up, the menu's old input, does nothing");
    FrameAt(run, clock += 100);
    ButtonFrameAt(run, clock += 100, 4);
    CheckSeen(run, Join({{sound}, LabelDrawn("Portland Safehouse (Portland)", defaultColour)}),
              "button 4 opens the menu");

    // Right is held: by button 5 five steps, then by d-pad down two more; d-pad right steps
    // no more.
    const std::vector<std::string> portland{"Portland Safehouse (Portland)",
                                            "Luigi's Strip Club 7 (Portland)",
                                            "Ammu-Nation (Portland)",
                                            "Hepburn Heights (Portland)",
                                            "Momma's Restaurante (Portland)",
                                            "Salvatore's Gentlemen's Club (Portland)",
                                            capitalAutos,
                                            "Sweeney General Hospital (Portland)"};
    HatFrameAt(run, clock += 300, hat::right);
    CheckSeen(run, LabelDrawn(portland[0], defaultColour), "d-pad right steps no more");
    for (std::size_t i = 1; i <= 7; ++i) {
        host.SetButton(5, i <= 5);
        host.device.hat = i > 5 ? hat::down : hat::centred;
        FrameAt(run, clock += 251);
        CheckSeen(run, Join({{sound}, LabelDrawn(portland[i], defaultColour)}),
                  std::string(i <= 5 ? "button 5" : "d-pad down") + " held steps right to " +
                      portland[i]);
    }
    host.device.hat = hat::left;
    FrameAt(run, clock += 251);
    host.device.hat = hat::centred;
    CheckSeen(run, Join({{sound}, LabelDrawn(capitalAutos, defaultColour)}),
              "d-pad left, not given a new input, still steps left");

    FrameAt(run, clock += 300);
    CheckSeen(run, LabelDrawn(capitalAutos, defaultColour),
              "d-pad down, the confirm's old input, let go: nothing");
    DownSincePause(run, clock, 2);
    CheckSeen(run, LabelDrawn(capitalAutos, defaultColour),
              "button 2 held since the frame before does nothing");
    LetGo(run, clock, 2);
    ButtonFrameAt(run, clock += 300, 2);
    CheckSeen(run, StartsTrip(driveToCapitalAutos, capitalAutos), "button 2 starts the trip");
    CheckTarget(run, world, capitalAutosAt, "to Capital Autos");

    Poke<std::int32_t>(world.cab + at::rideSetting, -7);
    clock += 5100;  // the trip's label has gone
    ButtonFrameAt(run, clock, 8);
    CheckSeen(run, {}, "button 8, the first ride key's, calls nothing");
    run.CheckEqual(Peek<std::int32_t>(world.cab + at::rideSetting), 2,
                   "button 8 writes the cab's 0x224");

    Arrive(run, world, clock, capitalAutosAt);
    CheckSeen(run, Charged("Cab fare $120"), "the arrival charges the fare");
    run.CheckEqual(Money(run), 880, "the fare is taken");
    run.UnloadPlugin();
    run.CheckSitesOriginal("the plug-in unloads cleanly");
    run.RemoveOwnFolder();
}

}  // namespace

E2E_CASE(settings_pad_by_number_100, fullImage) {
    RemappedRide(run, byNumber);
}
E2E_CASE(settings_pad_xbox_names_100, fullImage) {
    RemappedRide(run, byXbox);
}
E2E_CASE(settings_pad_playstation_names_100, fullImage) {
    RemappedRide(run, byPlayStation);
}

// Three places of one's own, one at the end of each island's block: the cursor walks into
// and out of each at every block boundary, with the islands locked and open; the own place
// on a locked Staunton Island is refused as the game's are, and once it is open the cab is
// sent there, arrives and charges; then a skip to the Shoreside Vale place at the corner of
// the map places the cab there, facing the heading given.
E2E_CASE(settings_own_destination_100, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Street(run, ownPlaces, clock);
    CheckReportFrom(
        run, "keys:",
        {defaultKeys, defaultButtons,
         "destinations: 3 added: " + ownShoreside + " at -2048, 2047.9375, 12; " + ownPortland +
             " at 1000, -300, 10; " + ownStaunton + " at 100.5, -1000.25, 26"},
        "the report lists the places added");
    Board(run, clock);
    HostProcess& host = run.host;
    FrameAt(run, clock += 500, vk::menu);
    CheckSeen(run, Join({{sound}, LabelDrawn("Portland Safehouse (Portland)", defaultColour)}),
              "the menu opens on the first entry");

    struct Walk {
        bool staunton;
        bool shoreside;
        int key;
        std::string shown;
        const char* why;
    };
    const std::string safehouse = "Portland Safehouse (Portland)";
    const std::string docks = "Portland Docks (Portland)";
    const std::vector<Walk> walk{
        {false, false, vk::left, ownPortland, "both locked: left from 0 to Portland's own place"},
        {false, false, vk::left, docks, "left out of it to the game's last Portland place"},
        {false, false, vk::right, ownPortland, "right into it again"},
        {true, false, vk::right, stauntonPlaces[0], "Staunton open: right on into its block"},
        {true, false, vk::left, ownPortland, "left from Staunton's first back to it"},
        {false, false, vk::right, safehouse, "Staunton locked: right from it wraps to 0"},
        {true, false, vk::left, ownStaunton, "Staunton open: left from 0 to its own place"},
        {true, false, vk::left, stauntonPlaces[9], "left out of it to the game's last there"},
        {true, false, vk::right, ownStaunton, "right into it again"},
        {true, false, vk::right, safehouse, "Shoreside locked: right from it wraps to 0"},
        {true, true, vk::left, ownShoreside, "both open: left from 0 to the last, the own place"},
        {true, true, vk::left, shoresidePlaces[3], "left out of it to the game's last there"},
        {true, true, vk::right, ownShoreside, "right into it again"},
        {true, true, vk::right, safehouse, "right from the last wraps to 0"},
        {false, true, vk::left, ownShoreside, "only Shoreside open: left from 0 to the last"},
        {false, true, vk::left, shoresidePlaces[3], "left"},
        {false, true, vk::left, shoresidePlaces[2], "left"},
        {false, true, vk::left, shoresidePlaces[1], "left"},
        {false, true, vk::left, shoresidePlaces[0], "left to Shoreside's first"},
        {true, true, vk::left, ownStaunton, "left from Shoreside's first to Staunton's own"},
        {true, true, vk::right, shoresidePlaces[0], "right out of it into Shoreside"},
        {true, true, vk::left, ownStaunton, "left into it again"},
    };
    for (const Walk& step : walk) {
        host.SetIslandsOpen(step.staunton, step.shoreside);
        Step(run, clock, step.key, step.shown, step.why);
    }

    host.SetIslandsOpen(false, true);
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run, Join({{callahanBridge}, LabelDrawn(ownStaunton, defaultColour)}),
              "Staunton locked: its own place is refused with the bridge message");
    run.CheckEqual(Peek<std::uint8_t>(world.cab + at::driveMode), std::uint8_t{0},
                   "no trip starts");

    host.SetIslandsOpen(true, true);
    FrameAt(run, clock += 300, vk::confirm);
    // 100.5, -1000.25, 26 in 1/16 units: 0x0648, 0xC17C, 0x01A0.
    CheckSeen(
        run,
        StartsTrip("HostRunCommand(C2 02 01 00 56 34 12 06 48 06 06 7C C1 06 A0 01)", ownStaunton),
        "Staunton open: the cab is sent to its own place");
    CheckTarget(run, world, ownStauntonAt, "to Belleville Park");

    // 1009.3 units from the cab's start.
    Arrive(run, world, clock, ownStauntonAt);
    CheckSeen(run, Charged("Cab fare $100"), "the arrival charges the fare");
    run.CheckEqual(Money(run), 900, "the fare is taken");

    FrameAt(run, clock += 5100, vk::menu);  // once the fare's notice has gone
    CheckSeen(run, Join({{sound}, LabelDrawn(ownStaunton, defaultColour)}),
              "the menu opens on the last trip's own place");
    for (const std::string& shown : shoresidePlaces) Step(run, clock, vk::right, shown, "right");
    Step(run, clock, vk::right, ownShoreside, "right to Shoreside's own place");
    FrameAt(run, clock += 300, vk::confirm);
    // -2048 and 2047.9375 in 1/16 units are the 16 bits' ends, 0x8000 and 0x7FFF; 12 is 0xC0.
    CheckSeen(
        run,
        StartsTrip("HostRunCommand(C2 02 01 00 56 34 12 06 00 80 06 FF 7F 06 C0 00)", ownShoreside),
        "the cab is sent to the corner of the map");
    CheckTarget(run, world, ownShoresideAt, "to the Lighthouse");

    const std::uint32_t skipAt = clock += 5100;  // the trip's label has gone
    FrameAt(run, skipAt, vk::skip);
    CheckSeen(run, SkipFadesOut(), "the skip fades out");
    FrameAt(run, skipAt + 1501);
    CheckSeen(
        run,
        {"HostTeleportBegin(cab)", "HostRunCommand(F7 03 01 03 00 00 00)",
         "HostSceneStepA(&(-2048, 2047.9375, 12))", "HostSceneStepB(&(-2048, 2047.9375, 12), cab)",
         "HostPlaceVehicle(cab, -2048, 2047.9375, 12)",
         // 90 degrees: a quarter turn in radians, in single precision.
         "HostSetHeading(cab, 1.57079637)", "HostTeleportEnd()"},
        "the cab is placed at its own place, Shoreside Vale loaded, facing 90 degrees");
    FrameAt(run, skipAt + 2501);
    // 3729.3 units from Belleville Park.
    CheckSeen(run, SkipFadesInCharging("Cab fare $372"), "the fade-in charges the skipped trip");
    run.CheckEqual(Money(run), 528, "the fare is taken");
    run.UnloadPlugin();
    run.RemoveOwnFolder();
}

// Rides are free: a player in debt is taken, and the notice says what it cost.
E2E_CASE(settings_free_ride_100, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Street(run, "[Fare]\nPerTenUnits = 0\n", clock, -50);
    CheckReportFrom(run, "keys:", {defaultKeys, defaultButtons, "fare: free"},
                    "the report says rides are free");
    Board(run, clock);
    ToCapitalAutos(run, clock);
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run,
              Join({{"HostEntityPosition(cab)", "HostEntityPosition(cab)", sound,
                     "HostVehicleHandle(cab)", prepareDrive, "HostVehicleHandle(cab)",
                     driveToCapitalAutos, "HostVehicleSetMissionFlag(cab, 1)"},
                    LabelDrawn(capitalAutos, confirmColour)}),
              "a player $50 in debt is taken, the account not looked at");
    Arrive(run, world, clock, capitalAutosAt);
    CheckSeen(run, Join({{"HostEntityPosition(cab)"}, FareDrawn("Cab fare $0")}),
              "the arrival shows a fare of $0");
    run.CheckEqual(Money(run), -50, "no money is taken");
    FrameAt(run, clock += 100);
    run.CheckEqual(Money(run), -50, "nor later");
    run.UnloadPlugin();
    run.RemoveOwnFolder();
}

// Three dollars for every ten units: the confirm wants three times the leg, and each leg is
// charged three times what it is today, whole tens of units counted first.
E2E_CASE(settings_fare_three_100, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Street(run, "[Fare]\r\nPerTenUnits = 3\r\n", clock, 359);
    CheckReportFrom(run, "keys:", {defaultKeys, defaultButtons, "fare: $3 for every ten units"},
                    "the report gives the fare");
    Board(run, clock);
    ToCapitalAutos(run, clock);
    // 1201.5 units: 120 today, 360 now.
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run,
              Join({{"HostEntityPosition(cab)", "HostPlayerAccount(player)",
                     "HostHelpText(\"You don't have enough money for: Capital Autos "
                     "(Portland)\", 1)"},
                    LabelDrawn(capitalAutos, defaultColour)}),
              "$359 is not enough for a leg of $360");
    Poke<std::int32_t>(run.host.account + accountMoney, 360);
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run, StartsTrip(driveToCapitalAutos, capitalAutos), "$360 is");

    // The cab ends its legs where the case puts it: 1234.7 units on (123 today), then 19.99
    // (1 today) from there.
    Poke<std::int32_t>(run.host.account + accountMoney, 1000);
    Arrive(run, world, clock, {1237.7f, 4.0f, 0.0f});
    CheckSeen(run, Charged("Cab fare $369"), "a leg of 1234.7 units costs $369");
    run.CheckEqual(Money(run), 631, "$369 is taken");

    FrameAt(run, clock += 300, vk::menu);
    FrameAt(run, clock += 300, vk::right);
    run.Require(Has(Seen(run), "HostPrintText(30, 762, \"Sweeney General Hospital (Portland)\")"),
                "the cursor is on the hospital");
    FrameAt(run, clock += 300, vk::confirm);
    run.Require(Has(Seen(run), "HostVehicleSetMissionFlag(cab, 1)"), "the next trip starts");
    Arrive(run, world, clock, {1257.69f, 4.0f, 0.0f});
    CheckSeen(run, Charged("Cab fare $3"), "a leg of 19.99 units costs $3");
    run.CheckEqual(Money(run), 628, "$3 is taken");
    run.UnloadPlugin();
    run.RemoveOwnFolder();
}

// A place the cab's command cannot carry and a 33rd place are named in the report as the
// file's other problems are, and left out; the 32 before it are all there.
E2E_CASE(settings_destination_problems_100, fullImage) {
    std::string settings = "[Destinations]\nFar = Portland, 3000, 0, 0, 0\n";
    std::string added;
    for (int i = 1; i <= 33; ++i) {
        const std::string name = (i < 10 ? "P0" : "P") + std::to_string(i);
        settings += name + " = Portland, 1000, -300, 10, 90\n";
        if (i <= 32) added += (i > 1 ? "; " : "") + name + " (Portland) at 1000, -300, 10";
    }
    std::uint32_t clock = 1000;
    Street(run, settings, clock);
    CheckReportFrom(
        run, "settings:",
        {"settings: TaxiService.ini read, 2 problems",
         "settings: TaxiService.ini line 2: \"Far\" = \"Portland, 3000, 0, 0, 0\": x \"3000\" is "
         "outside -2048 to 2047.9375; left out",
         "settings: TaxiService.ini line 35: \"P33\": more than 32 places of one's own; left out",
         defaultKeys, defaultButtons, "destinations: 32 added: " + added},
        "the report names both lines");
    Board(run, clock);
    run.host.SetIslandsOpen(false, false);
    FrameAt(run, clock += 500, vk::menu);
    Step(run, clock, vk::left, "P32 (Portland)", "left from 0 to Portland's last, the 32nd");
    Step(run, clock, vk::right, "Portland Safehouse (Portland)", "and right from it to 0");
    run.UnloadPlugin();
    run.RemoveOwnFolder();
}

// A place's name goes to the host's text engine in the menu's label and in the help text of a
// fare the player cannot pay. There a ~ opens a formatting code, and the host reads on past
// the text for the ~ that closes it; a text that begins with * it prints nothing of. Both
// lines are named and left out; the menu holds the one good place, whose label and help text
// the host takes as they are.
E2E_CASE(settings_names_the_host_text_cannot_take_100, fullImage) {
    std::uint32_t clock = 1000;
    Street(run,
           "[Destinations]\r\n"
           "Pier = Portland, 1000, -320, 10, 0\r\n"
           "*Star = Portland, 1000, -310, 10, 0\r\n"
           "Joe~s Bar = Portland, 1000, -300, 10, 0\r\n",
           clock, 0);
    CheckReportFrom(
        run, "settings:",
        {"settings: TaxiService.ini read, 2 problems",
         "settings: TaxiService.ini line 3: the name \"*Star\" begins with *, and the game "
         "prints nothing of a text that begins so (write the name without it); left out",
         "settings: TaxiService.ini line 4: the name \"Joe~s Bar\" holds a ~, which the game's "
         "text takes for the start of a formatting code (write the name without it); left out",
         defaultKeys, defaultButtons, "destinations: 1 added: Pier (Portland) at 1000, -320, 10"},
        "the report names both lines");
    Board(run, clock);
    run.host.SetIslandsOpen(false, false);
    FrameAt(run, clock += 500, vk::menu);
    Step(run, clock, vk::left, "Pier (Portland)", "left from the first place to Portland's last");
    FrameAt(run, clock += 300, vk::confirm);
    run.Check(
        Has(Seen(run), "HostHelpText(\"You don't have enough money for: Pier (Portland)\", 1)"),
        "with no money the confirm says so, naming the place");
    Step(run, clock, vk::left, "Portland Docks (Portland)",
         "left again: the game's last Portland place, with no refused name between");
    Step(run, clock, vk::left, "Joey's Auto Painting (Portland)", "and on through the game's");
    run.UnloadPlugin();
    run.RemoveOwnFolder();
}
