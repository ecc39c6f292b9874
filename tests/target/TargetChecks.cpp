// The service's arithmetic where it matters: compiled for the real target and run there.
// Single precision must stay single precision, or distances cross the strict edges.

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "host/ScriptCommand.h"
#include "taxi/Arithmetic.h"
#include "taxi/RadarMarker.h"
#include "taxi/TaxiManager.h"
#include "tests/sim/SimHost.h"

namespace {

// Runs every group of checks in order from main and reports each outcome through Check, which
// keeps the two counters shared here. A failed check is printed and the run goes on, so one run
// shows all the failures. The arithmetic is called directly; the hail and confirm distances are
// also driven through a TaxiManager on a simulated host, whose faults count as failed checks.
int failures = 0;
int checks = 0;

void Check(bool ok, const std::string& what) {
    ++checks;
    if (!ok) {
        ++failures;
        std::printf("FAIL %s\n", what.c_str());
    }
}

// Drops the handlers it is given, so no event ever reaches the manager and the tests call its
// methods themselves.
class NoEvents : public host::EventSeam {
  public:
    void Subscribe(host::HostEvent, host::Handler) override {}
};

void FareAndDistance() {
    struct Case {
        float distance;
        std::int32_t fare;
    };
    // The fare is a tenth of the distance, cut to a whole number: 1234.7 gives 123. NaN, negative,
    // infinite and too large distances must give 0, as 3.0e38 / 10 does not fit the integer fare.
    for (const Case& c :
         {Case{9.99f, 0}, Case{10.0f, 1}, Case{19.99f, 1}, Case{20.0f, 2}, Case{1234.7f, 123},
          Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{-3.0f, 0}, Case{3.0e38f, 0},
          Case{std::numeric_limits<float>::infinity(), 0}}) {
        Check(taxi::LegFare(c.distance) == c.fare, "LegFare(" + std::to_string(c.distance) + ")");
    }
    // Sums of squares that round to exactly 100.0 and 400.0 in single precision but are
    // just below or above them in wider arithmetic.
    Check(taxi::Distance({7.99861813f, 6.00184155f, 0}, {0, 0, 0}) == 10.0f, "hail edge is 10.0");
    Check(taxi::Distance({1201.37f, -82.1f, 12.88f}, {1187.0907f, -96.1036301f, 12.88f}) == 20.0f,
          "confirm edge is 20.0");
}

void HailEdge() {
    sim::SimHost host;
    host.onFault = [](const std::string& fault) { Check(false, "host fault: " + fault); };
    host.AddPlayer(0);
    host.MakePool(2);
    host.AddCab(0, "edge cab", {7.99861813f, 6.00184155f, 0});
    taxi::TaxiState state;
    state.playerPed = host.playerPed;
    NoEvents events;
    const taxi::DestinationCatalogue catalogue;
    taxi::TaxiManager manager(host, state, events, catalogue);
    host.clock = 1000;
    host.SetKey(taxi::key::hail, true);
    manager.HailTaxi();
    Check(state.taxi == host::none, "a cab at exactly 10.0 is not hailed");
    // The first cab stays in slot 0, so this also shows that a cab out of reach does not hide one
    // within it.
    host.AddCab(1, "near cab", {9.99f, 0, 0});
    host.clock = 2000;
    manager.HailTaxi();
    Check(state.taxi == host.SlotAddress(1), "a cab at 9.99 is hailed");
}

void ConfirmEdge() {
    sim::SimHost host;
    host.onFault = [](const std::string& fault) { Check(false, "host fault: " + fault); };
    host.AddPlayer(1000, taxi::pedstate::riding);
    host.MakePool(1);
    const host::HostAddress cab = host.AddCab(0, "cab", {1187.0907f, -96.1036301f, 12.88f});
    host.Poke(cab, host::vehicle::driveStatus, std::uint8_t{11});
    taxi::TaxiState state;
    state.playerPed = host.playerPed;
    state.taxi = cab;
    // Selection 6 must be the place at {1201.37, -82.1, 12.88}: both cab positions below are
    // measured from it.
    state.selectedIndex = 6;
    NoEvents events;
    const taxi::DestinationCatalogue catalogue;
    taxi::TaxiManager manager(host, state, events, catalogue);
    manager.ConfirmDestination();
    Check(!state.tripActive && host.calls.size() == 1 &&
              host.calls[0] == "HostHelpText(\"You are too close to the destination.\", 1)",
          "a cab at exactly 20.0 is too close");
    // Only y differs from the destination, so the distance is the 20.01 itself.
    host.SetPosition(cab, {1201.37f, -82.1f - 20.01f, 12.88f});
    manager.ConfirmDestination();
    Check(state.tripActive, "a cab 20.01 away starts the trip");
}

void Reals() {
    struct Case {
        float value;
        std::uint16_t bits;
    };
    // Reals are stored as sixteenths in 16 bits, cut towards zero: -82.1 * 16 = -1313.6 becomes
    // -1313, which is 0xFADF. 2048.0 gives 32768, one past the largest signed value, and keeps the
    // bits 0x8000.
    for (const Case& c :
         {Case{0.0624f, 0}, Case{-0.01f, 0}, Case{0.0625f, 1}, Case{2047.9375f, 0x7FFF},
          Case{2048.0f, 0x8000}, Case{1201.37f, 19221}, Case{-82.1f, 0xFADF}, Case{12.88f, 206},
          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        Check(host::EncodeReal(c.value) == c.bits, "EncodeReal(" + std::to_string(c.value) + ")");
    }
}

// The skip to the radar marker: the landing point 8.0 short on the line in single precision,
// the heading's quarter turns, the grid's edges.
void RadarMarkerArithmetic() {
    // The line is 500 long on the ground, so 492/500 of it remains: 300 * 0.984 = 295.2. Height is
    // left out of the length and taken from the marker.
    const host::Vec3 landing = taxi::LandingPoint({0, 0, 0}, {300, 400, 7});
    Check(landing.x == 295.2f && landing.y == 393.6f && landing.z == 7.0f,
          "the landing point of a 3-4-5 line");
    const host::Vec3 short8 = taxi::LandingPoint({1003, -296, 10}, {200, -296, 26});
    Check(short8.x == 208.0f && short8.y == -296.0f, "the landing point due west");
    const host::Vec3 at = taxi::LandingPoint({0, 0, 0}, {0, 8, 3});
    Check(at.x == 0.0f && at.y == 8.0f, "8.0 apart: at the marker");
    Check(taxi::HeadingTowards({1003, -296, 10}, {200, -296, 26}) == 1.57079637f, "west");
    Check(taxi::HeadingTowards({0, 0, 0}, {0, -5, 0}) == 3.14159274f, "south");
    // The angle falls so little short of a full turn that single precision rounds it up to one; it
    // must come back as 0.
    Check(taxi::HeadingTowards({0, 0, 0}, {1e-30f, 1, 0}) == 0.0f, "a whole turn is 0");
    // The lower edge belongs to the grid, the upper does not.
    Check(taxi::InGroundGrid(1999.99988f, -2000.0f) && !taxi::InGroundGrid(2000.0f, 0),
          "the ground grid's edges");
}

}  // namespace

int main() {
    // The checks compare floats with ==, which holds only if intermediate results are not kept
    // wider.
    Check(FLT_EVAL_METHOD == 0, "floats are evaluated in single precision");
    FareAndDistance();
    HailEdge();
    ConfirmEdge();
    Reals();
    RadarMarkerArithmetic();
    std::printf("%d passed, %d failed\n", checks - failures, failures);
    return failures == 0 ? 0 : 1;
}
