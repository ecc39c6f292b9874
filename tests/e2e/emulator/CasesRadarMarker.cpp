// The radar's marker as a destination, with the real plug-in: the entry after the ring's last,
// which comes and goes with the marker, walked in and out at both ends; a trip to a place
// marker and to entities, followed to where they stand; the markers that are no destination;
// the nearest of three; the skip to a marker on another island with each way of finding the
// ground; the confirm's refusals; and the marker turned off.

#include <cstdio>
#include <string>
#include <vector>

#include "Radar.h"
#include "World.h"

namespace {

using namespace e2e;

constexpr const char* sound = "HostPlaySound(audio, 160, 0)";
// The cab in pool slot 0: its script handle for the drive is 0x12345600.
constexpr const char* prepareDrive = "HostRunCommand(66 04 01 00 56 34 12 01 01 00 00 00)";
constexpr const char* safehouse = "Portland Safehouse (Portland)";
constexpr const char* docks = "Portland Docks (Portland)";
constexpr const char* northWestTowers = "North West Towers (Shoreside Vale)";
constexpr const char* inPortland = "Radar marker (Portland)";
constexpr const char* inStaunton = "Radar marker (Staunton Island)";
constexpr Position playerAt{1000, -300, 10};
constexpr Position cabAt{1003, -296, 10};
const std::string callahanBridge =
    "HostHelpText(\"When the Callahan Bridge is repaired or the tunnel constructions are finished "
    "you will be able to go to Staunton Island.\", 1)";

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    for (const std::string& seen : calls) {
        if (seen == call) return true;
    }
    return false;
}

std::string IslandAt(Position p) {
    return "HostIslandAt(&(" + FloatText(p.x) + ", " + FloatText(p.y) + ", " + FloatText(p.z) +
           "))";
}

// A real of a script command as the host reads it: sixteenths in 16 bits, low byte first.
std::string Real(float value) {
    const auto sixteenths = static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 16.0f));
    char text[16];
    std::snprintf(text, sizeof text, "06 %02X %02X", sixteenths & 0xFF, sixteenths >> 8);
    return text;
}
std::string DriveTo(Position p) {
    return "HostRunCommand(C2 02 01 00 56 34 12 " + Real(p.x) + " " + Real(p.y) + " " + Real(p.z) +
           ")";
}

Marker Place(Position p) {
    Marker marker;
    marker.x = p.x;
    marker.y = p.y;
    marker.z = p.z;
    return marker;
}
// An entity's marker: the place it holds is where the entity was long ago.
Marker Of(std::uint32_t kind, std::int32_t handle) {
    Marker marker;
    marker.kind = kind;
    marker.handle = handle;
    marker.x = 1500;
    marker.y = -1000;
    marker.z = 5;
    return marker;
}

// The player beside a cab in Portland, with the settings given beside the plug-in when there
// are any: hailed, boarded, and the menu open on entry 0.
World Boarded(Run& run, Build build, std::uint32_t& clock, const std::string& settings = "") {
    if (!settings.empty()) {
        run.UseOwnFolder();
        run.WriteBeside("TaxiService.ini", settings);
    }
    const World world = StreetScene(run, build, playerAt, cabAt);
    run.LoadPlugin();
    run.host.SetClock(clock);
    run.GameStart();
    FrameAt(run, clock += 1000, vk::hail);
    run.Require(Has(Seen(run), "HostSetPedObjective(player, 14, cab)"), "the cab is hailed");
    Poke<std::int32_t>(run.host.player + at::pedState, 44);
    FrameAt(run, clock += 500);
    FrameAt(run, clock += 500, vk::menu);
    run.Require(Has(Seen(run), std::string("HostPrintText(30, 762, \"") + safehouse + "\")"),
                "the menu opens on entry 0");
    return world;
}

// One cursor step: what the plug-in asked the host on the way (the marker's look), the sound
// and the entry it shows.
void Step(Run& run, std::uint32_t& clock, int key, const std::vector<std::string>& look,
          const std::string& shown, const std::string& why,
          std::source_location where = std::source_location::current()) {
    FrameAt(run, clock += 300, key);
    CheckSeen(run, Join({look, {sound}, LabelDrawn(shown, defaultColour)}), why + ": " + shown,
              where);
}

// The look at place markers that qualify: each one's island, and where the cab is, once.
std::vector<std::string> LookAt(Position place) {
    return {IslandAt(place), "HostEntityPosition(cab)"};
}

// The confirm of a marker at p that finds it, the distance and the money, and starts the
// trip: after the look, as for any place.
std::vector<std::string> StartsTrip(const std::vector<std::string>& look, Position p,
                                    const std::string& label) {
    return Join({look,
                 {"HostEntityPosition(cab)", "HostPlayerAccount(player)", "HostEntityPosition(cab)",
                  sound, "HostVehicleHandle(cab)", prepareDrive, "HostVehicleHandle(cab)",
                  DriveTo(p), "HostVehicleSetMissionFlag(cab, 1)"},
                 LabelDrawn(label, confirmColour)});
}

void CheckTarget(Run& run, const World& world, Position want, const std::string& what) {
    run.CheckEqual(Peek<float>(world.cab + at::targetX), want.x, what + ": cab 0x168");
    run.CheckEqual(Peek<float>(world.cab + at::targetX + 4), want.y, what + ": cab 0x16C");
    run.CheckEqual(Peek<float>(world.cab + at::targetX + 8), want.z, what + ": cab 0x170");
}

// --- The entry in the walk.

// With no marker the walk is the ring's; a place marker puts its entry after the ring's last
// entry, at both ends, with the islands locked and open; it goes with the marker and comes
// back with another. A step inside the ring never looks at the radar.
E2E_CASE(marker_entry_walk_100, fullImage) {
    std::uint32_t clock = 1000;
    Boarded(run, Build::v100, clock);
    Radar& radar = Radar::Get();
    Step(run, clock, vk::left, {}, docks, "no marker: left from 0 to Portland's last");
    Step(run, clock, vk::right, {}, safehouse, "and right from it to 0");

    const Position place{1100, -700, 12};
    radar.SetMarker(3, Place(place));
    Step(run, clock, vk::left, LookAt(place), inPortland, "islands locked: left from 0");
    Step(run, clock, vk::left, {}, docks, "left from the marker: Portland's last, no look");
    Step(run, clock, vk::right, LookAt(place), inPortland, "right from Portland's last");
    Step(run, clock, vk::right, {}, safehouse, "right from the marker: 0, no look");

    run.host.SetIslandsOpen(true, true);
    Step(run, clock, vk::left, LookAt(place), inPortland, "islands open: left from 0");
    Step(run, clock, vk::left, {}, northWestTowers, "left from the marker: the ring's last");
    Step(run, clock, vk::right, LookAt(place), inPortland, "right from the ring's last");
    Step(run, clock, vk::right, {}, safehouse, "right from the marker: 0");
    Step(run, clock, vk::right, {}, "Luigi's Strip Club 7 (Portland)", "inside the ring");
    Step(run, clock, vk::left, {}, safehouse, "inside the ring");

    radar.ClearMarker(3);
    Step(run, clock, vk::left, {}, northWestTowers, "the marker gone: left from 0, no entry");
    Step(run, clock, vk::right, {}, safehouse, "and right to 0");

    const Position staunton{200, -700, 26};
    radar.SetMarker(31, Place(staunton));
    Step(run, clock, vk::left, LookAt(staunton), inStaunton, "another marker, the last record");
    run.UnloadPlugin();
}

// --- Trips.

// A trip to a place marker: the confirm looks again and sends the cab where the marker is
// then; the trip keeps that place while the marker moves and goes, and the fare is the leg's.
// The menu reopened after it shows entry 0 while no marker qualifies, the marker's entry when
// one does.
E2E_CASE(marker_trip_to_place_110, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Boarded(run, Build::v110, clock);
    Radar& radar = Radar::Get();
    radar.SetMarker(0, Place({1100, -700, 12}));
    Step(run, clock, vk::left, LookAt({1100, -700, 12}), inPortland, "left from 0");

    const Position moved{1120, -720, 14};
    radar.SetMarker(0, Place(moved));
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run, StartsTrip(LookAt(moved), moved, inPortland),
              "the confirm finds the marker where it is now and drives there");
    CheckTarget(run, world, moved, "the marker's place");

    radar.SetMarker(0, Place({1500, -100, 10}));
    FrameAt(run, clock += 1000);
    CheckSeen(run, LabelDrawn(inPortland, confirmColour), "driving: the radar is not looked at");
    radar.ClearMarker(0);
    FrameAt(run, clock += 1000);
    CheckTarget(run, world, moved, "the trip keeps its place when the marker goes");

    // 439.9 units from where the trip began.
    EndDrive(run, world, moved);
    FrameAt(run, clock += 5100);
    CheckSeen(
        run,
        Join({{"HostEntityPosition(cab)", "HostPlayerAccount(player)"}, FareDrawn("Cab fare $43")}),
        "the arrival charges the leg");
    run.CheckEqual(Money(run), 957, "the fare is taken");

    // Once the fare's notice has gone.
    FrameAt(run, clock += 5100, vk::menu);
    CheckSeen(run, Join({{sound}, LabelDrawn(safehouse, defaultColour)}),
              "no marker now: the menu reopens on entry 0");
    Step(run, clock, vk::right, {}, "Luigi's Strip Club 7 (Portland)",
         "the cursor went to 0 with it");
    FrameAt(run, clock += 400, vk::menu);
    CheckSeen(run, {sound}, "the menu closes");

    const Position another{1200, -100, 10};
    radar.SetMarker(9, Place(another));
    FrameAt(run, clock += 400, vk::menu);
    CheckSeen(run, Join({LookAt(another), {sound}, LabelDrawn(inPortland, defaultColour)}),
              "a marker qualifies: the menu reopens on the marker's entry");
    run.UnloadPlugin();
}

// A car's marker is where the car stands, followed to where it has got at the confirm; a
// person's in a van is where the van is, and none once the person rides in the cab; an
// object's is where the object is. Each through its pool's function, on each build.
void EntityMarkers(Run& run, Build build) {
    std::uint32_t clock = 1000;
    const World world = Boarded(run, build, clock);
    Radar& radar = Radar::Get();
    HostProcess& host = run.host;
    host.SetIslandsOpen(true, true);

    const std::uint32_t car = host.AddVehicle("car", 90);  // slot 1, generation 1
    host.SetPosition(car, {1200, -500, 10});
    radar.SetMarker(0, Of(kind::car, radar.VehicleHandle(1)));
    const std::vector<std::string> lookAtCar{"HostPoolVehicle(0x101)", "HostEntityPosition(car)"};
    Step(run, clock, vk::left, Join({lookAtCar, LookAt({1200, -500, 10})}), inPortland,
         "a car's marker: where the car is");
    host.SetPosition(car, {1300, -600, 12});
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run,
              StartsTrip(Join({lookAtCar, LookAt({1300, -600, 12})}), {1300, -600, 12}, inPortland),
              "the cab is sent to where the car has got");
    CheckTarget(run, world, {1300, -600, 12}, "the car's place at the confirm");

    radar.ClearMarker(0);
    const std::uint32_t van = host.AddVehicle("van", 91);  // slot 2
    const Position vanAt{-600, 100, 20};
    host.SetPosition(van, vanAt);
    const std::uint32_t walker = radar.AddPed(3, "walker", {1100, -100, 10});
    Poke<std::uint32_t>(walker + 0x310, van);
    Poke<std::uint8_t>(walker + 0x314, 1);
    radar.SetMarker(1, Of(kind::person, radar.PedHandle(3)));
    const std::vector<std::string> lookAtWalker{"HostPoolPed(0x301)", "HostEntityPosition(van)"};
    Step(run, clock, vk::right, {}, safehouse, "from the marker to 0");
    Step(run, clock, vk::left, Join({lookAtWalker, LookAt(vanAt)}), "Radar marker (Shoreside Vale)",
         "a person in a van: where the van is");
    // A re-route, from where the cab stands.
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(
        run,
        StartsTrip(Join({lookAtWalker, LookAt(vanAt)}), vanAt, "Radar marker (Shoreside Vale)"),
        "the cab is sent to the van");

    Poke<std::uint32_t>(walker + 0x310, world.cab);
    Step(run, clock, vk::right, {}, safehouse, "from the marker to 0");
    Step(run, clock, vk::left, {"HostPoolPed(0x301)"}, northWestTowers,
         "the person rides in the cab: no destination");

    const Position crateAt{300, -900, 15};
    radar.AddObject(1, "crate", crateAt);
    radar.SetMarker(2, Of(kind::object, radar.ObjectHandle(1)));
    const std::vector<std::string> lookAtCrate{"HostPoolPed(0x301)", "HostPoolObject(0x101)",
                                               "HostEntityPosition(crate)", IslandAt(crateAt),
                                               "HostEntityPosition(cab)"};
    Step(run, clock, vk::right, lookAtCrate, inStaunton, "an object's marker: where the object is");
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run, StartsTrip(lookAtCrate, crateAt, inStaunton), "the cab is sent to the crate");
    run.UnloadPlugin();
}

E2E_CASE(marker_entities_100, fullImage) {
    EntityMarkers(run, Build::v100);
}
E2E_CASE(marker_entities_110, fullImage) {
    EntityMarkers(run, Build::v110);
}
E2E_CASE(marker_entities_120, fullImage) {
    EntityMarkers(run, Build::v120);
}

// --- What is no destination.

// One marker at a time, each no destination: the walk from 0 goes to the ring's last and back
// as with no marker at all. A handle of no taken slot of its pool never reaches the pool's
// function (the emulator fails the case if it does).
E2E_CASE(marker_not_destinations_100, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Boarded(run, Build::v100, clock);
    Radar& radar = Radar::Get();
    HostProcess& host = run.host;
    radar.PutPed(0, host.player);
    radar.AddPed(1, "walker", {1100, -400, 10});
    const std::int32_t stale = radar.PedHandle(1);
    radar.ReusePedSlot(1);  // the walker's slot given to another ped
    const std::uint32_t rider = radar.AddPed(2, "rider", cabAt);
    Poke<std::uint32_t>(rider + 0x310, world.cab);
    Poke<std::uint8_t>(rider + 0x314, 1);

    const Position place{1100, -700, 12};
    Marker contact = Place(place);
    contact.kind = kind::contactPoint;
    Marker icon = Place(place);
    icon.icon = 5;
    Marker mapOnly = Place(place);
    mapOnly.display = 1;
    Marker unused = Place(place);
    unused.inUse = 0;
    struct Case {
        const char* what;
        Marker marker;
        std::vector<std::string> look;
    };
    const Case cases[] = {
        {"a stale handle: the ped's slot given to another", Of(kind::person, stale), {}},
        {"an index one past the vehicle pool's 8 slots", Of(kind::car, (8 << 8) | 0x01), {}},
        {"a negative index", Of(kind::car, static_cast<std::int32_t>(0xFFFFFF01)), {}},
        {"an index far past the ped pool", Of(kind::person, 0x7FFF0001), {}},
        {"a free object slot", Of(kind::object, (2 << 8) | 0x80), {}},
        {"a contact point", contact, {}},
        {"an icon", icon, {}},
        {"shown on the map only", mapOnly, {}},
        {"not in use", unused, {}},
        {"off the map", Place({2100, -700, 12}), {}},
        {"in the sea, in no zone", Place({1100, 1500, 12}), {IslandAt({1100, 1500, 12})}},
        {"high above every zone", Place({1100, -700, 500}), {IslandAt({1100, -700, 500})}},
        {"on Staunton Island, closed", Place({200, -700, 26}), LookAt({200, -700, 26})},
        {"the cab", Of(kind::car, radar.VehicleHandle(0)), {"HostPoolVehicle(0x1)"}},
        {"the player", Of(kind::person, radar.PedHandle(0)), {"HostPoolPed(0x1)"}},
        {"a person riding in the cab",
         Of(kind::person, radar.PedHandle(2)),
         {"HostPoolPed(0x201)"}},
    };
    for (const Case& c : cases) {
        radar.SetMarker(4, c.marker);
        Step(run, clock, vk::left, c.look, docks, std::string(c.what) + ": left from 0");
        Step(run, clock, vk::right, c.look, safehouse, std::string(c.what) + ": right to 0");
    }
    radar.SetMarker(4, Place(place));
    Step(run, clock, vk::left, LookAt(place), inPortland, "a place marker after them all");
    run.UnloadPlugin();
}

// Of three place markers and a car's, the nearest to the cab, whatever their records' order.
E2E_CASE(marker_nearest_of_three_110, fullImage) {
    std::uint32_t clock = 1000;
    const World world = Boarded(run, Build::v110, clock);
    Radar& radar = Radar::Get();
    run.host.SetIslandsOpen(true, true);
    const Position far{1000, -900, 10};     // 604 from the cab
    const Position near{1300, -300, 10};    // 297
    const Position farther{200, -500, 26};  // 828
    const std::uint32_t car = run.host.AddVehicle("car", 90);
    run.host.SetPosition(car, {-1500, 0, 20});
    radar.SetMarker(2, Place(far));
    radar.SetMarker(9, Place(farther));
    radar.SetMarker(20, Place(near));
    radar.SetMarker(25, Of(kind::car, radar.VehicleHandle(1)));
    const std::vector<std::string> look{
        IslandAt(far),           "HostEntityPosition(cab)", IslandAt(farther),
        IslandAt(near),          "HostPoolVehicle(0x101)",  "HostEntityPosition(car)",
        IslandAt({-1500, 0, 20})};
    Step(run, clock, vk::left, look, inPortland, "the nearest, in record 20");
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run, StartsTrip(look, near, inPortland), "the cab is sent to the nearest");
    CheckTarget(run, world, near, "the nearest marker's place");
    run.UnloadPlugin();
}

// --- The skip.

// A trip from Portland to a marker on Staunton Island, due west: the skip loads Staunton
// Island (0x3F7 with 2), steps the scene 8.0 short of the marker at its height, then finds the
// ground there, now that the island's collision is loaded, and places the cab 1.0 above it
// facing west. The ground is the first lookup's when its surface is no more than 5.0 below the
// marker, else the plain lookup's.
struct Ground {
    float markerZ;
    std::vector<Radar::Surface> surfaces;
    bool plain;  // the plain lookup is asked
    float found;
};

void SkipToStaunton(Run& run, Build build, const Ground& ground) {
    std::uint32_t clock = 1000;
    const World world = Boarded(run, build, clock);
    Radar& radar = Radar::Get();
    run.host.SetIslandsOpen(true, false);
    for (const Radar::Surface& surface : ground.surfaces) radar.AddSurface(surface);
    const Position marker{200, -296, ground.markerZ};
    radar.SetMarker(0, Place(marker));
    Step(run, clock, vk::left, LookAt(marker), inStaunton, "left from 0");
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run, StartsTrip(LookAt(marker), marker, inStaunton), "the trip starts");

    const std::uint32_t skipAt = clock + 5100;
    FrameAt(run, skipAt, vk::skip);
    CheckSeen(run, SkipFadesOut(), "the skip fades out");
    // Where the marker is now does not matter: the trip is to where it was.
    radar.ClearMarker(0);
    run.CheckEqual(radar.LoadedIsland(), 1, "Portland's collision is loaded before the move");
    FrameAt(run, skipAt + 1501);
    const std::string at = "208, -296, " + FloatText(marker.z);
    std::vector<std::string> move{"HostTeleportBegin(cab)", "HostRunCommand(F7 03 01 02 00 00 00)",
                                  "HostSceneStepA(&(" + at + "))",
                                  "HostSceneStepB(&(" + at + "), cab)",
                                  "HostGroundAt3D(208, -296, " + FloatText(marker.z + 2) + ")"};
    if (ground.plain) move.push_back("HostGroundAt(208, -296)");
    move.push_back("HostPlaceVehicle(cab, 208, -296, " + FloatText(ground.found + 1) + ")");
    // Due west: a quarter turn.
    move.push_back("HostSetHeading(cab, 1.57079637)");
    move.push_back("HostTeleportEnd()");
    CheckSeen(run, move, "the cab is placed 8.0 short of the marker on the ground, facing west");
    run.CheckEqual(radar.LoadedIsland(), 2, "Staunton Island's collision is loaded");
    const Position* cab = run.host.PositionOf(world.cab);
    run.Check(cab != nullptr && cab->x == 208 && cab->y == -296 && cab->z == ground.found + 1,
              "the cab stands where it was placed");
    // 795 units west, and the climb: $79.
    FrameAt(run, skipAt + 2501);
    CheckSeen(run, SkipFadesInCharging("Cab fare $79"), "the fade-in charges the leg");
    run.CheckEqual(Money(run), 921, "the fare is taken");
    run.UnloadPlugin();
}

// A street 0.5 below the marker, a building as the first lookup has it.
E2E_CASE(marker_skip_ground_found_100, fullImage) {
    SkipToStaunton(run, Build::v100,
                   {26,
                    {{150, -350, 250, -250, 25.5f, 2, true}, {150, -350, 250, -250, 60, 1, true}},
                    false,
                    25.5f});
}

// The marker's height is the 20.0 of an island that was not loaded when the mission made it,
// on a hill at 35: the first lookup from 22 finds nothing, the plain one the hill.
E2E_CASE(marker_skip_ground_missed_110, fullImage) {
    SkipToStaunton(run, Build::v110, {20, {{150, -350, 250, -250, 35, 2, false}}, true, 35});
}

// The same height over a tunnel whose floor lies at 12: more than 5.0 below, so the plain
// lookup's ground, the street above the tunnel.
E2E_CASE(marker_skip_tunnel_120, fullImage) {
    SkipToStaunton(run, Build::v120,
                   {20,
                    {{150, -350, 250, -250, 12, 2, true}, {150, -350, 250, -250, 35, 2, false}},
                    true,
                    35});
}

// --- The confirm's refusals.

// The confirm looks again: a marker gone says so, one on a closed island gets the bridge's
// message, one too close or too dear the messages of any place; none starts a trip.
E2E_CASE(marker_refusals_100, fullImage) {
    std::uint32_t clock = 1000;
    Boarded(run, Build::v100, clock);
    Radar& radar = Radar::Get();
    HostProcess& host = run.host;
    host.SetIslandsOpen(true, false);
    const Position staunton{200, -700, 26};
    radar.SetMarker(0, Place(staunton));
    Step(run, clock, vk::left, LookAt(staunton), inStaunton, "left from 0");

    radar.ClearMarker(0);
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run,
              Join({{"HostHelpText(\"The radar marker is gone.\", 1)"},
                    LabelDrawn(inStaunton, defaultColour)}),
              "the marker vanished before the confirm: said so, nothing else");

    radar.SetMarker(0, Place(staunton));
    host.SetIslandsOpen(false, false);
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run,
              Join({LookAt(staunton), {callahanBridge}, LabelDrawn(inStaunton, defaultColour)}),
              "its island closed since: the bridge's message");

    const Position close{1003, -316, 10};  // 20.0 from the cab
    radar.SetMarker(0, Place(close));
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run,
              Join({LookAt(close),
                    {"HostEntityPosition(cab)",
                     "HostHelpText(\"You are too close to the destination.\", 1)"},
                    LabelDrawn(inStaunton, defaultColour)}),
              "20.0 from the cab: too close");

    Poke<std::int32_t>(host.account + accountMoney, 59);
    const Position dear{1003, -896, 10};  // 600 units: $60
    radar.SetMarker(0, Place(dear));
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run,
              Join({LookAt(dear),
                    {"HostEntityPosition(cab)", "HostPlayerAccount(player)",
                     "HostHelpText(\"You don't have enough money for: Radar marker "
                     "(Portland)\", 1)"},
                    LabelDrawn(inStaunton, defaultColour)}),
              "$59 for a leg of $60: too dear, named by its label");
    run.CheckEqual(Money(run), 59, "nothing is taken");

    Poke<std::int32_t>(host.account + accountMoney, 60);
    FrameAt(run, clock += 300, vk::confirm);
    CheckSeen(run, StartsTrip(LookAt(dear), dear, inPortland), "$60 is enough");
    run.UnloadPlugin();
}

// --- Turned off.

// [Marker] Enabled = no: the report says so, and with a marker on offer the walk is the
// ring's alone, the radar never looked at.
E2E_CASE(marker_turned_off_100, fullImage) {
    std::uint32_t clock = 1000;
    Boarded(run, Build::v100, clock, "[Marker]\r\nEnabled = no\r\n");
    const std::vector<std::string> report =
        run.LinesBeside("TaxiService.log").value_or(std::vector<std::string>{});
    run.Check(!report.empty() && report.back() ==
                                     "marker: the radar marker is not a destination ([Marker] "
                                     "Enabled = no)",
              "the report's last line says the marker is no destination");
    Radar& radar = Radar::Get();
    radar.SetMarker(0, Place({1100, -700, 12}));
    Step(run, clock, vk::left, {}, docks, "left from 0 to Portland's last");
    Step(run, clock, vk::right, {}, safehouse, "right from it to 0");
    run.UnloadPlugin();
    run.RemoveOwnFolder();
}

}  // namespace
