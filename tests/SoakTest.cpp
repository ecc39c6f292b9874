// A randomized soak: many frames of random player states, keys, controller buttons and hat,
// and host records, with the state record's invariants and what the host sees checked after
// every frame; and, after it, each fault it found, kept as the few frames that show it.
// Seeded and reproducible; a failure names the seed and the frame.
//   TAXI_SOAK_FRAMES  frames to run (default 100000; bench/soak.sh runs 1000000)
//   TAXI_SOAK_SEED    the seed (default 1)
// A soak that never rides proves little: one long enough must reach a trip, a skip and a
// fare. A shorter one the user asked for is skipped with the reason, after every frame of it
// has been checked.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "taxi/Catalogue.h"
#include "taxi/RadarMarker.h"
#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

namespace ped = host::ped;
namespace vehicle = host::vehicle;
using host::HostAddress;
using host::Vec3;

// Frames that reach a trip, a skip and a fare with every seed from 1 to 100. (In 50000
// frames, 4 of the first 40 seeds reach no fare; in 20000, nearly half miss one of them.)
constexpr std::uint64_t framesToReachEveryState = 100000;

std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != 0 ? std::strtoull(text, nullptr, 10) : fallback;
}

// splitmix64: the same numbers from the same seed on every platform and library.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
    // True once in `n`.
    bool OneIn(std::uint32_t n) { return Below(n) == 0; }
    template <class T, std::size_t N>
    T Pick(const T (&values)[N]) {
        return values[Below(N)];
    }

  private:
    std::uint64_t state_;
};

constexpr int soakKeys[] = {
    key::hail,        key::menuUp,      key::menuW,       key::left, key::leftA, key::right,
    key::rightD,      key::confirmDown, key::confirmS,    key::skip, key::hold,  key::ride1,
    key::ride1Numpad, key::ride2,       key::ride2Numpad, 0x58 /* X, no action */};
// The default buttons of the actions, and two that are no action's.
constexpr int soakButtons[] = {7, 3, 1, 2, 16};
// The hat centred, straight and diagonal, and two values no hat should give.
constexpr std::uint32_t soakHats[] = {0xFFFFFFFFu, 0x0000FFFFu, 0,     4500,  9000,  13500,
                                      18000,       22500,       27000, 31500, 36000, 0x12345};
constexpr std::int32_t soakPedStates[] = {pedstate::onFoot,
                                          pedstate::riding,
                                          pedstate::leavingA,
                                          pedstate::signal,
                                          pedstate::leavingB,
                                          0,
                                          2,
                                          43,
                                          45,
                                          50,
                                          53,
                                          55,
                                          -1,
                                          std::numeric_limits<std::int32_t>::min()};
constexpr std::int32_t soakMoney[] = {1000000,
                                      1000000,
                                      std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::max() - 7,
                                      std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::min() + 7,
                                      0,
                                      1,
                                      29,
                                      30,
                                      1000,
                                      -1};

// One host world and a service on it; every episode of the soak builds a new one.
struct World {
    sim::SimHost host;
    sim::RecordingSeam events;
    TaxiState state;
    const DestinationCatalogue catalogue;  // the game's places
    TaxiManager taxi{host, state, events, catalogue};

    HostAddress player = host::none;
    std::vector<HostAddress> vehicles;  // slot i's record, every slot populated
    std::vector<HostAddress> drivers;   // the driver made for slot i, none for a plain vehicle
    std::vector<HostAddress> peds;      // bystanders: occupants and odd drivers
    std::vector<std::string> faults;
};

// A position at a chosen distance from `from`: the strict edges exactly, or either side.
Vec3 Near(Random& random, Vec3 from, float edge) {
    switch (random.Below(6)) {
        case 0:
            return {from.x + edge, from.y, from.z};  // exactly on the edge
        case 1:
            return {from.x, from.y - edge * 0.6f, from.z + edge * 0.8f};  // 3-4-5, on the edge
        case 2:
            return {from.x + edge - 0.01f, from.y, from.z};
        case 3:
            return {from.x, from.y + edge + 0.01f, from.z};
        default: {
            const auto spread = static_cast<float>(random.Below(4000)) / 100.0f - 20.0f;
            return {from.x + spread, from.y + spread * 0.5f, from.z};
        }
    }
}

Vec3 PlacePosition(const World& world, Random& random, Vec3 player) {
    if (random.OneIn(3)) {
        const Destination& e = world.catalogue[static_cast<std::int8_t>(random.Below(24))];
        return Near(random, {e.x, e.y, e.z}, 20.0f);
    }
    return Near(random, player, 10.0f);
}

std::unique_ptr<World> BuildWorld(Random& random) {
    auto world = std::make_unique<World>();
    sim::SimHost& host = world->host;
    host.onFault = [w = world.get()](const std::string& fault) { w->faults.push_back(fault); };

    world->player = host.AddPlayer(random.Pick(soakMoney), pedstate::onFoot);
    const Destination& start = world->catalogue[static_cast<std::int8_t>(random.Below(24))];
    host.SetPosition(world->player, Near(random, {start.x, start.y, start.z}, 20.0f));
    for (int i = 0; i < 4; ++i) world->peds.push_back(host.AddPed("ped", 1, 1));

    constexpr std::int32_t slotCounts[] = {0, 1, 3, 8, 8, 20, 20, 40, 40, 110};
    const std::int32_t slots = random.Pick(slotCounts);
    host.MakePool(slots);
    const Vec3 at = host.PositionOf(world->player);
    for (std::int32_t slot = 0; slot < slots; ++slot) {
        const std::string name = "slot";
        HostAddress driver = host::none;
        HostAddress v = host::none;
        if (random.Below(4) != 0) {
            v = host.AddCab(slot, name, PlacePosition(*world, random, at));
            driver = host.DriverOf(v);
            if (random.OneIn(4)) host.Poke(v, vehicle::modelId, std::uint16_t{128});
        } else {
            v = host.AddVehicle(slot, name, static_cast<std::uint16_t>(90 + random.Below(5)),
                                PlacePosition(*world, random, at));
        }
        world->vehicles.push_back(v);
        world->drivers.push_back(driver);
        if (random.OneIn(3)) host.FreeSlot(slot);
    }
    host.stauntonOpen = static_cast<std::int32_t>(random.Below(2));
    host.shoresideOpen = static_cast<std::int32_t>(random.Below(2));
    host.MakePedPool(4);
    host.MakeObjectPool(2);
    return world;
}

// The radar's markers as missions set and move them, from a random stream of their own (so
// that the worlds and the rest of the stirring stay as they were): places near the player or
// a destination, off the map, not a number; entities of the pools by handles good and stale,
// and handles of nothing; every record field at odd values now and then. The ground lookups
// answer at random too.
void StirMarkers(Random& random, World& world) {
    namespace radar = host::radar;
    sim::SimHost& host = world.host;
    if (random.OneIn(400)) {
        host.groundAt3D = [found = static_cast<std::uint8_t>(random.Below(2)),
                           offset = static_cast<float>(random.Below(40)) - 20.0f](
                              float, float, float z, std::uint8_t* hit) {
            *hit = found;
            return found != 0 ? z + offset : 0.0f;
        };
    }
    if (!random.OneIn(40)) return;
    const std::uint32_t index = random.Below(radar::markerCount);
    const HostAddress record = host.MarkerRecord(index);
    switch (random.Below(12)) {
        case 0:
        case 1:
            host.ClearMarker(index);
            break;
        case 2:
        case 3:
            host.SetPlaceMarker(index, PlacePosition(world, random, host.PositionOf(world.player)));
            break;
        case 4: {
            constexpr float odd[] = {2000.0f,
                                     -2000.0f,
                                     1999.99988f,
                                     -2100.0f,
                                     std::numeric_limits<float>::quiet_NaN(),
                                     std::numeric_limits<float>::infinity(),
                                     500.0f};
            host.SetPlaceMarker(index, PlacePosition(world, random, host.PositionOf(world.player)));
            const host::Field<float> fields[] = {radar::placeX, radar::placeY, radar::placeZ};
            host.Poke(record, fields[random.Below(3)], random.Pick(odd));
            break;
        }
        case 5:
            if (!world.vehicles.empty()) {
                const auto slot = static_cast<std::int32_t>(
                    random.Below(static_cast<std::uint32_t>(world.vehicles.size())));
                host.SetEntityMarker(index, radar::kinds::car, host.VehicleHandle(slot));
            }
            break;
        case 6: {
            const auto slot = static_cast<std::int32_t>(random.Below(4));
            if (random.OneIn(2)) {
                const HostAddress ped = host.AddPoolPed(
                    slot, "walker", PlacePosition(world, random, host.PositionOf(world.player)));
                if (random.OneIn(2)) {
                    host.Poke(ped, ped::currentVehicle,
                              random.OneIn(2) ? world.state.taxi : HostAddress{host::none});
                    host.Poke(ped, ped::inVehicle, std::uint8_t{1});
                }
            }
            host.SetEntityMarker(index, radar::kinds::person, host.PedHandle(slot));
            break;
        }
        case 7: {
            const auto slot = static_cast<std::int32_t>(random.Below(2));
            if (random.OneIn(2)) {
                host.AddPoolObject(slot, "object",
                                   PlacePosition(world, random, host.PositionOf(world.player)));
            }
            host.SetEntityMarker(index, radar::kinds::object, host.ObjectHandle(slot));
            break;
        }
        case 8:
            // A handle of anything: past the pool, negative, of a free slot.
            host.Poke(record, radar::handle, static_cast<std::int32_t>(random.Next()));
            break;
        case 9:
            host.Poke(record, radar::kind, random.Below(7));
            break;
        case 10:
            host.Poke(record, radar::display, static_cast<std::uint16_t>(random.Below(5)));
            break;
        default:
            host.Poke(record, radar::icon, static_cast<std::uint16_t>(random.OneIn(2) ? 0 : 7));
            break;
    }
}

// Changes a few host records as the game would between two frames.
void Stir(Random& random, World& world) {
    sim::SimHost& host = world.host;
    const HostAddress player = world.player;
    const std::size_t n = world.vehicles.size();

    // The player mostly keeps a state for a while, and boards a held cab soon.
    if (random.OneIn(300)) host.Poke(player, ped::pedState, random.Pick(soakPedStates));
    if (random.OneIn(300)) host.Poke(player, ped::pedState, pedstate::onFoot);
    if (world.state.taxi != host::none && random.OneIn(30)) {
        host.Poke(player, ped::pedState, pedstate::riding);
    }
    // Keys go down now and then and are let go soon: each is down about a tenth of the time.
    for (const int k : soakKeys) {
        if (random.OneIn(40)) host.SetKey(k, true);
        if (random.OneIn(4)) host.SetKey(k, false);
    }
    // The controller's buttons and hat likewise; now and then the device cannot be read, or
    // is not there at all.
    for (const int button : soakButtons) {
        if (random.OneIn(40)) host.SetButton(button, true);
        if (random.OneIn(6)) host.SetButton(button, false);
    }
    if (random.OneIn(30)) host.device.hat = random.Pick(soakHats);
    if (random.OneIn(8)) host.device.hat = 0xFFFFFFFFu;
    host.device.readable = !random.OneIn(50);
    if (random.OneIn(5000)) host.device.present = !host.device.present;
    host.paused = random.OneIn(40) ? std::uint8_t{1} : std::uint8_t{0};
    if (random.OneIn(300)) host.playerPed = host::none;
    if (random.OneIn(20)) host.playerPed = player;
    if (random.OneIn(1000)) host.SetMoney(random.Pick(soakMoney));
    if (random.OneIn(100)) host.stauntonOpen = static_cast<std::int32_t>(random.Below(2));
    if (random.OneIn(100)) host.shoresideOpen = static_cast<std::int32_t>(random.Below(2));
    if (random.OneIn(60)) {
        host.Poke(host.playerSubRecord, ped::subRecordBusy,
                  random.OneIn(5) ? std::int32_t{1} : std::int32_t{0});
    }
    if (random.OneIn(3000)) host.Poke(player, ped::subRecord, HostAddress{host::none});
    if (random.OneIn(50)) host.Poke(player, ped::subRecord, host.playerSubRecord);
    if (random.OneIn(200)) {
        constexpr std::int32_t widths[] = {0, 640, 1920, 3840};
        host.screenWidth = random.Pick(widths);
        host.screenHeight = random.Pick(widths) / 2;
    }
    if (n == 0) return;
    const std::size_t i = random.Below(static_cast<std::uint32_t>(n));
    const HostAddress v = world.vehicles[i];
    if (random.OneIn(60)) {
        // The player walks up to a vehicle, to about the hailing range.
        const Vec3 at = host.PositionOf(v);
        const auto step = static_cast<float>(random.Below(1000)) / 100.0f;
        host.SetPosition(player, random.OneIn(2)
                                     ? Near(random, at, 10.0f)
                                     : Vec3{at.x + step * 0.6f, at.y - step * 0.8f, at.z});
    }
    if (!random.OneIn(6)) return;

    switch (random.Below(16)) {
        case 0:
            host.FreeSlot(static_cast<std::int32_t>(i));
            break;
        case 1:
            host.Poke(host.Peek(host.HostVehiclePool(), host::pool::flags) +
                          static_cast<std::uint32_t>(i),
                      host::Field<std::uint8_t>{0}, std::uint8_t{0x01});
            break;
        case 2:
            if (random.OneIn(2)) host.Poke(v, vehicle::driver, HostAddress{host::none});
            break;
        case 3: {
            const HostAddress driver =
                world.drivers[i] != host::none && random.Below(3) != 0
                    ? world.drivers[i]
                    : world.peds[random.Below(static_cast<std::uint32_t>(world.peds.size()))];
            host.Poke(v, vehicle::driver, driver);
            break;
        }
        case 4:
            if (const HostAddress driver = host.DriverOf(v); driver != host::none) {
                constexpr std::int32_t states[] = {44, 44, 44, 1, 50};
                host.Poke(driver, ped::pedState, random.Pick(states));
            }
            break;
        case 5:
            if (const HostAddress driver = host.DriverOf(v); driver != host::none) {
                constexpr std::uint16_t models[] = {7, 8, 7, 1};
                host.Poke(driver, ped::modelId, random.Pick(models));
            }
            break;
        case 6:
            if (const HostAddress driver = host.DriverOf(v); driver != host::none) {
                constexpr float readiness[] = {2.0f, 2.0f, 1.0f, 0.5f};
                host.Poke(driver, ped::driverReadiness, random.Pick(readiness));
            }
            break;
        case 7: {
            constexpr std::uint16_t models[] = {110, 128, 110, 90, 7};
            host.Poke(v, vehicle::modelId, random.Pick(models));
            break;
        }
        case 8:
        case 9: {
            // The host ends (or restarts) a drive, mostly the held cab's.
            const HostAddress cab =
                world.state.taxi != host::none && random.Below(3) != 0 ? world.state.taxi : v;
            host.Poke(cab, vehicle::driveStatus,
                      random.OneIn(2) ? std::uint8_t{0} : std::uint8_t{11});
            break;
        }
        case 10: {
            const std::uint32_t slot = random.Below(vehicle::occupantSlotCount);
            const HostAddress occupant =
                random.OneIn(2)
                    ? host::none
                    : world.peds[random.Below(static_cast<std::uint32_t>(world.peds.size()))];
            host.Poke(v, vehicle::OccupantSlot(slot), occupant);
            break;
        }
        case 11: {
            const HostAddress current = random.OneIn(3)   ? host::none
                                        : random.OneIn(2) ? v
                                                          : world.state.taxi;
            host.Poke(player, ped::currentVehicle, current);
            break;
        }
        case 12: {
            const Vec3 at = host.PositionOf(player);
            host.SetPosition(v, PlacePosition(world, random, at));
            break;
        }
        case 13:
            // The host drives the held cab: to the trip's target, or some way along.
            if (world.state.taxi != host::none) {
                const Vec3 target = world.state.tripTarget;
                host.SetPosition(world.state.taxi, random.OneIn(2) ? Near(random, target, 20.0f)
                                                                   : Near(random, target, 300.0f));
            }
            break;
        default:
            break;
    }
}

// The host's clock: mostly frames of a few to a few dozen ms, now and then a stall, and now
// and then a jump to just before the clock wraps past 2^32.
void Tick(Random& random, sim::SimHost& host) {
    if (random.OneIn(2000)) {
        host.clock = 0xFFFFFFFFu - random.Below(20000);
    } else if (random.OneIn(50)) {
        host.clock += 200 + random.Below(3000);
    } else {
        host.clock += random.Below(40);
    }
}

std::string Name(const DestinationCatalogue& places, std::int8_t index) {
    if (index == radarMarkerIndex) return radarMarkerName;
    return places[index].name;
}

// Everything checked after a frame; the first broken rule, or empty.
std::string Check(World& world, std::int32_t moneyBefore) {
    const TaxiState& s = world.state;
    sim::SimHost& host = world.host;
    if (!world.faults.empty()) return "host fault: " + world.faults.front();
    if (s.tripActive && s.taxi == host::none) return "tripActive without a taxi";
    const DestinationCatalogue& places = world.catalogue;
    const std::string catalogue = " outside 0.." + std::to_string(places.LastIndex());
    // An entry of the catalogue, or the radar marker's.
    const auto entry = [&places](std::int8_t i) {
        return i == radarMarkerIndex || (i >= 0 && i <= places.LastIndex());
    };
    if (!entry(s.selectedIndex)) {
        return "selectedIndex " + std::to_string(s.selectedIndex) + catalogue;
    }
    if (!entry(s.tripDestinationIndex)) {
        return "tripDestinationIndex " + std::to_string(s.tripDestinationIndex) + catalogue;
    }
    if (s.skipActive && !s.fadeInPending) return "a skip fading out with no fade-in to come";
    if (s.fadeInPending && s.taxi == host::none) {
        return "a skip holds the screen dark with no cab to finish it on";
    }

    // The menu is open exactly while the label is visible, and shows a destination.
    const std::string label = s.destinationLabel.text.CStr();
    // The marker's entry with an island; it may have been another island's when it was shown.
    const auto shows = [&label, &places](std::int8_t i) {
        return i == radarMarkerIndex ? label.starts_with(Name(places, i) + " (")
                                     : label == Name(places, i);
    };
    // Entry 0 stands in for a trip's marker that is no longer on offer.
    const bool markerGone = s.tripDestinationIndex == radarMarkerIndex && shows(0);
    if (s.destinationLabel.visible && !shows(s.selectedIndex) && !shows(s.tripDestinationIndex) &&
        !markerGone) {
        return "the open menu shows \"" + label + "\", neither the cursor nor the trip";
    }

    // Money moves only by a fare, shown in the same frame; at the int32 minimum it stops there,
    // having taken less than the notice says.
    const std::int32_t money = host.Money();
    if (money != moneyBefore) {
        const std::uint32_t taken =
            static_cast<std::uint32_t>(moneyBefore) - static_cast<std::uint32_t>(money);
        const std::string expected = std::string(cabFarePrefix) + std::to_string(taken);
        const std::string shown = s.fareNotice.text.CStr();
        const bool bottom = money == std::numeric_limits<std::int32_t>::min() &&
                            shown.starts_with(cabFarePrefix) &&
                            std::stoull(shown.substr(std::string(cabFarePrefix).size())) >= taken;
        if (!s.fareNotice.visible || s.fareNotice.startTime != host.clock ||
            (expected != shown && !bottom)) {
            return "money moved by " + std::to_string(taken) + " without \"" + expected + "\"";
        }
    }

    // What the host is asked to draw: the visible texts, the label first, nothing else.
    host.TakeCalls();
    world.events.Raise(host::HostEvent::Draw);
    std::vector<std::string> printed;
    for (const std::string& call : host.TakeCalls()) {
        if (call.rfind("HostPrintText(", 0) == 0) printed.push_back(call);
    }
    std::vector<std::string> expected;
    if (s.destinationLabel.visible) expected.push_back(label);
    if (s.fareNotice.visible) expected.push_back(s.fareNotice.text.CStr());
    if (printed.size() != expected.size()) {
        return "drew " + std::to_string(printed.size()) + " texts with " +
               std::to_string(expected.size()) + " visible";
    }
    for (std::size_t i = 0; i < printed.size(); ++i) {
        if (printed[i].find("\"" + expected[i] + "\"") == std::string::npos) {
            return "drew " + printed[i] + " for \"" + expected[i] + "\"";
        }
    }
    return {};
}

TEST(SoakTest, RandomFramesKeepTheStateRecordSound) {
    const std::uint64_t frames = FromEnvironment("TAXI_SOAK_FRAMES", framesToReachEveryState);
    const std::uint64_t seed = FromEnvironment("TAXI_SOAK_SEED", 1);
    Random random(seed);
    Random markerRandom(seed ^ 0x5241444152ull);

    std::uint64_t frame = 0;
    std::uint64_t trips = 0;
    std::uint64_t skips = 0;
    std::uint64_t charges = 0;
    std::uint64_t markerTrips = 0;
    std::uint64_t markerSkips = 0;
    while (frame < frames) {
        std::unique_ptr<World> world = BuildWorld(random);
        // Half the worlds start with the clock a little before it wraps.
        world->host.clock = random.OneIn(2) ? 0xFFFFFFFFu - random.Below(5000) : 0;
        world->events.Raise(host::HostEvent::Reset);
        const std::uint64_t episodeEnd = frame + 500 + random.Below(5000);
        for (; frame < frames && frame < episodeEnd; ++frame) {
            Stir(random, *world);
            StirMarkers(markerRandom, *world);
            const std::int32_t moneyBefore = world->host.Money();
            Tick(random, world->host);
            if (random.OneIn(3000)) world->events.Raise(host::HostEvent::Reset);

            const bool hadTrip = world->state.tripActive;
            const bool hadSkip = world->state.skipActive;
            world->events.Raise(host::HostEvent::PedCache);
            // The host's pad update: mostly one capture a frame, sometimes none or two.
            const std::uint32_t captures = random.OneIn(20) ? random.Below(3) : 1;
            for (std::uint32_t i = 0; i < captures; ++i) {
                world->events.Raise(host::HostEvent::PadCapture, world->host.CaptureDevice());
            }
            world->events.Raise(host::HostEvent::Process);
            trips += !hadTrip && world->state.tripActive;
            skips += !hadSkip && world->state.skipActive;
            charges += world->host.Money() != moneyBefore;
            const bool toMarker = world->state.tripDestinationIndex == radarMarkerIndex;
            markerTrips += !hadTrip && world->state.tripActive && toMarker;
            markerSkips += !hadSkip && world->state.skipActive && toMarker;
            world->host.commands.clear();

            const std::string broken = Check(*world, moneyBefore);
            if (!broken.empty()) {
                FAIL() << broken << "\n  seed " << seed << ", frame " << frame
                       << " (reproduce: TAXI_SOAK_SEED=" << seed
                       << " TAXI_SOAK_FRAMES=" << frame + 1 << ")";
            }
        }
    }
    std::printf(
        "soak: seed %llu, %llu frames, %llu trips, %llu skips, %llu charges; to the radar marker "
        "%llu trips, %llu skips\n",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(frames),
        static_cast<unsigned long long>(trips), static_cast<unsigned long long>(skips),
        static_cast<unsigned long long>(charges), static_cast<unsigned long long>(markerTrips),
        static_cast<unsigned long long>(markerSkips));

    std::vector<std::string> unreachedStates;
    for (const auto& [count, state] :
         {std::pair{trips, "a trip"}, std::pair{skips, "a skip"}, std::pair{charges, "a fare"}}) {
        if (count == 0) unreachedStates.emplace_back(state);
    }
    if (unreachedStates.empty()) return;
    std::string unreached = unreachedStates.front();
    for (std::size_t i = 1; i < unreachedStates.size(); ++i) {
        unreached += (i + 1 == unreachedStates.size() ? " or " : ", ") + unreachedStates[i];
    }
    const std::string soak = std::to_string(frames) + " frames with seed " + std::to_string(seed);
    if (frames < framesToReachEveryState) {
        GTEST_SKIP() << soak << " never reached " << unreached
                     << ": too short a soak to test the rides (every frame of it was sound). "
                     << framesToReachEveryState << " frames reach them with every seed tried.";
    }
    FAIL() << soak << " never reached " << unreached
           << ": the random worlds no longer lead to the ride states, so the soak proves "
              "little of them";
}

// --- Faults the soak found, each kept as the frames that show it, on a world of its own.

using ::testing::Contains;
using ::testing::ElementsAre;

constexpr const char* controlOff = "ScriptCommand(B4 01 01 00 00 00 00 01 00 00 00 00)";
constexpr const char* controlOn = "ScriptCommand(B4 01 01 00 00 00 00 01 01 00 00 00)";

class SoakFindingTest : public sim::TaxiTest {
  protected:
    SoakFindingTest() {
        host.AddPlayer(1000, pedstate::onFoot);
        host.SetPosition(host.playerPed, {761, -395.75f, 15.43f});
        host.MakePool(3);
        cab = host.AddCab(1, "cab", {761, -398.75f, 15.43f});
        Reset();
    }
    host::HostAddress cab;
};

// Soak seed 1, frame 345: a skip with no trip under way, the player seen on foot before the
// fade-in and before the on-foot timeout, and a hail that finds no cab. The hail set `taxi`
// to none with the skip still pending, so nothing could fade the screen back in or give the
// controls back: the player was left on a black screen.
TEST_F(SoakFindingTest, OnFootDuringASkipWithoutATripTheScreenAndControlsComeBack) {
    FrameWithKey(1000, key::hail);
    ASSERT_EQ(state.taxi, cab);
    host.Poke(host.playerPed, host::ped::pedState, pedstate::riding);
    Frame(1500);
    host.TakeCalls();
    FrameWithKey(2000, key::skip);  // no trip: the cab is far from (0, 0, 0)
    ASSERT_THAT(host.TakeCalls(),
                ElementsAre(controlOff, "HostSetFadeColour(0, 0, 0)", "HostFade(0.5, 0)"));

    // Out of the cab before the move, the cab out of reach, the hail key down.
    host.Poke(host.playerPed, host::ped::pedState, pedstate::onFoot);
    host.SetPosition(host.playerPed, {861, -395.75f, 15.43f});
    FrameWithKey(2400, key::hail);

    const std::vector<std::string> calls = host.TakeCalls();
    ASSERT_GE(calls.size(), 3u) << "the screen stays dark and the controls stay off";
    EXPECT_THAT(std::vector(calls.begin(), calls.begin() + 3),
                ElementsAre("HostSetFadeColour(0, 0, 0)", "HostFade(2, 1)", controlOn));
    EXPECT_THAT(calls, Contains("HostVehicleSetMissionFlag(cab, 0)")) << "the cab is let go";
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_FALSE(state.fadeInPending);
    EXPECT_FALSE(state.skipActive);
}

}  // namespace
}  // namespace taxi
