#pragma once
// The states of the service that the benchmarks and the instruction counts measure, each a
// service on a simulated host brought into that state by playing the frames a player would,
// and one step: one call of the operation that state measures.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench/HostTrace.h"
#include "host/Events.h"
#include "taxi/TaxiManager.h"
#include "tests/sim/SimHost.h"

namespace bench {

enum class Scenario : std::uint8_t {
    IdleOnFoot,          // ProcessFrame, on foot, no key
    RidingMenuClosed,    // ProcessFrame, riding a trip under way, menu closed, no key
    RidingCursorHeld,    // ProcessFrame, menu open, Right held, 16 ms frames
    RidingCursorStep,    // ProcessFrame, menu open, Right held, a step in every frame
    DrawNothing,         // DrawTexts, no text visible
    DrawBoth,            // DrawTexts, label and fare notice visible
    NearestCab110,       // FindNearestCab, 110 slots, 40 vehicles
    NearestCab1000,      // FindNearestCab, 1000 slots, 40 vehicles
    NearestCab1000Full,  // FindNearestCab, 1000 slots, every one taken
};

struct ScenarioInfo {
    Scenario scenario;
    const char* name;
    // Steps after which the host traffic repeats; the bare-host baseline replays that many.
    std::size_t cycle;
};
inline constexpr ScenarioInfo scenarios[] = {
    {Scenario::IdleOnFoot, "ProcessFrame/IdleOnFoot", 1},
    {Scenario::RidingMenuClosed, "ProcessFrame/RidingMenuClosed", 1},
    {Scenario::RidingCursorHeld, "ProcessFrame/RidingCursorHeld", 16 * 24},
    {Scenario::RidingCursorStep, "ProcessFrame/RidingCursorStep", 24},
    {Scenario::DrawNothing, "DrawTexts/Nothing", 1},
    {Scenario::DrawBoth, "DrawTexts/Both", 1},
    {Scenario::NearestCab110, "FindNearestCab/110slots40vehicles", 1},
    {Scenario::NearestCab1000, "FindNearestCab/1000slots40vehicles", 1},
    {Scenario::NearestCab1000Full, "FindNearestCab/1000slotsFull", 1},
};
const ScenarioInfo* FindScenario(std::string_view name);

class NullSeam : public host::EventSeam {
  public:
    void Subscribe(host::HostEvent, host::Handler) override {}
};

class Scene {
  public:
    // traced: the service talks to the host through a TraceHost, which can record.
    explicit Scene(Scenario scenario, bool traced = false);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    void Step();
    // The host traffic of the next `count` steps (a traced scene only).
    std::vector<CallTrace> Record(std::size_t count);

    sim::SimHost sim;
    TraceHost trace{sim};

  private:
    void Frame(std::uint32_t clock);
    void FrameWithKey(std::uint32_t clock, int virtualKey);
    void StartRide();
    void FillPool(std::int32_t slotCount, std::int32_t vehicleCount, std::int32_t cabEvery);

    Scenario scenario_;
    NullSeam seam_;
    taxi::TaxiState state_;
    const taxi::DestinationCatalogue catalogue_;  // the game's places
    taxi::TaxiManager taxi_;
    std::uint32_t frameMs_ = 16;
    host::Vec3 playerPosition_{};
    host::HostAddress found_ = host::none;
};

}  // namespace bench
