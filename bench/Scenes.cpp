#include "bench/Scenes.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

namespace key = taxi::key;
namespace pedstate = taxi::pedstate;
using host::HostAddress;

const ScenarioInfo* FindScenario(std::string_view name) {
    for (const ScenarioInfo& info : scenarios) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

namespace {
host::Host& ServiceHost(sim::SimHost& sim, TraceHost& trace, bool traced) {
    if (traced) return trace;
    return sim;
}
}  // namespace

Scene::Scene(Scenario scenario, bool traced)
    : scenario_(scenario), taxi_(ServiceHost(sim, trace, traced), state_, seam_, catalogue_) {
    // The log would make every logged host call allocate and cost more than the service.
    sim.logging = false;
    sim.onFault = [](const std::string& fault) {
        std::fprintf(stderr, "host fault: %s\n", fault.c_str());
        std::abort();
    };
    sim.stauntonOpen = 1;
    sim.shoresideOpen = 1;
    // A controller at rest, as the host's capture leaves it in the controls manager.
    sim.CaptureDevice();

    switch (scenario) {
        case Scenario::IdleOnFoot:
            sim.AddPlayer(1000, pedstate::onFoot);
            sim.MakePool(110);
            taxi_.ResetState();
            Frame(1000);
            break;
        case Scenario::RidingMenuClosed:
        case Scenario::DrawNothing:
            StartRide();
            break;
        case Scenario::RidingCursorHeld:
        case Scenario::RidingCursorStep:
            StartRide();
            FrameWithKey(sim.clock + 400, key::menuW);  // opens the menu
            sim.SetKey(key::right, true);
            if (scenario == Scenario::RidingCursorStep) frameMs_ = 251;
            break;
        case Scenario::DrawBoth:
            StartRide();
            taxi_.ShowDestinationLabel(12, 10000, taxi::defaultTextColour);
            state_.destinationLabel.startTime = sim.clock;
            state_.destinationLabel.visible = true;
            state_.fareNotice.text.Assign(taxi::cabFarePrefix);
            state_.fareNotice.text.AppendDecimal(1234);
            state_.fareNotice.visible = true;
            break;
        case Scenario::NearestCab110:
            FillPool(110, 40, 4);
            break;
        case Scenario::NearestCab1000:
            FillPool(1000, 40, 4);
            break;
        case Scenario::NearestCab1000Full:
            FillPool(1000, 1000, 10);
            break;
    }
    // Past the first steps of the state, so what is measured is its steady state.
    for (std::size_t i = 0; i < 2 * 16 * 24; ++i) Step();
}

void Scene::Frame(std::uint32_t clock) {
    sim.clock = clock;
    taxi_.RefreshPlayerPed();
    taxi_.ProcessFrame();
}

void Scene::FrameWithKey(std::uint32_t clock, int virtualKey) {
    sim.SetKey(virtualKey, true);
    Frame(clock);
    sim.SetKey(virtualKey, false);
}

// Hail, board, pick entry 2 (Ammu-Nation, 300 units east), confirm, and ride on until the
// trip's label has run out: a trip under way with the menu closed.
void Scene::StartRide() {
    sim.AddPlayer(1000000, pedstate::onFoot);
    sim.SetPosition(sim.playerPed, {761, -395.75f, 15.43f});
    sim.MakePool(3);
    const HostAddress cab = sim.AddCab(1, "cab", {761, -398.75f, 15.43f});
    taxi_.ResetState();
    FrameWithKey(1000, key::hail);
    if (state_.taxi != cab) std::abort();
    sim.Poke(sim.playerPed, host::ped::pedState, pedstate::riding);
    Frame(1500);
    FrameWithKey(1900, key::menuW);
    FrameWithKey(2200, key::right);
    FrameWithKey(2500, key::right);
    FrameWithKey(2800, key::confirmDown);
    if (!state_.tripActive) std::abort();
    Frame(9000);  // the trip's label has expired
    if (state_.destinationLabel.visible) std::abort();
}

// slotCount slots, vehicleCount of them taken, spread evenly; every cabEvery-th vehicle is a
// cab with a driver, the nearer ones in hailing range of the player at the origin.
void Scene::FillPool(std::int32_t slotCount, std::int32_t vehicleCount, std::int32_t cabEvery) {
    sim.AddPlayer(1000, pedstate::onFoot);
    sim.MakePool(slotCount);
    for (std::int32_t i = 0; i < vehicleCount; ++i) {
        const std::int32_t slot =
            static_cast<std::int32_t>(std::int64_t{i} * slotCount / vehicleCount);
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'v');
        if (i % cabEvery == 0) {
            const float distance = 3.0f + 0.25f * static_cast<float>(i / cabEvery);
            sim.AddCab(slot, name, {distance, 0.0f, 0.0f});
        } else {
            sim.AddVehicle(slot, name, static_cast<std::uint16_t>(90 + i % 7),
                           {static_cast<float>(i), 5.0f, 0.0f});
        }
    }
    taxi_.ResetState();
    Frame(1000);
}

void Scene::Step() {
    switch (scenario_) {
        case Scenario::IdleOnFoot:
        case Scenario::RidingMenuClosed:
        case Scenario::RidingCursorHeld:
        case Scenario::RidingCursorStep:
            sim.clock += frameMs_;
            // As in the host's frame: the controller is captured first (the host's own capture
            // is not the service's cost: the device state stays as the scene left it, the hat
            // centred and no button down, and the capture read it), so the frame tests each
            // action's buttons too.
            taxi_.CapturePad(0);
            taxi_.ProcessFrame();
            break;
        case Scenario::DrawNothing:
        case Scenario::DrawBoth:
            taxi_.DrawTexts();
            break;
        case Scenario::NearestCab110:
        case Scenario::NearestCab1000:
        case Scenario::NearestCab1000Full:
            found_ = taxi_.FindNearestCab(playerPosition_);
            if (found_ == host::none) std::abort();
            break;
    }
}

std::vector<CallTrace> Scene::Record(std::size_t count) {
    trace.calls.clear();
    trace.recording = true;
    for (std::size_t i = 0; i < count; ++i) {
        trace.BeginCall();
        Step();
    }
    trace.recording = false;
    return std::move(trace.calls);
}

}  // namespace bench
