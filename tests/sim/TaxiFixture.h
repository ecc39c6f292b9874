#pragma once
// A service wired to the simulated host, with an event seam that records the subscriptions
// and raises the events the way the host's frame does.

#include <span>
#include <utility>
#include <vector>

#include "host/Events.h"
#include "taxi/TaxiManager.h"
#include "tests/sim/SimTest.h"

namespace sim {

class RecordingSeam : public host::EventSeam {
  public:
    void Subscribe(host::HostEvent event, host::Handler handler) override {
        subscriptions.emplace_back(event, std::move(handler));
    }
    void Raise(host::HostEvent event, std::int32_t hostResult = 0) {
        for (auto& [subscribed, handler] : subscriptions) {
            if (subscribed == event) handler(hostResult);
        }
    }
    std::vector<std::pair<host::HostEvent, host::Handler>> subscriptions;
};

// Sets the state's held cab as the hail does, for tests that start with one held.
inline void HoldInState(SimHost& host, taxi::TaxiState& state, host::HostAddress cab) {
    state.taxi = cab;
    std::uint32_t slot = 0;
    const host::HostAddress flag = host.SlotOf(cab, slot);
    if (flag == host::none) return;
    state.taxiSlot = slot;
    state.taxiSlotFlags = host.Peek(flag, host::Field<std::uint8_t>{0});
}

class TaxiTest : public SimTest {
  protected:
    // The game has run with the controller at rest before the test begins: the service has
    // seen its hat centred, so the d-pad counts from the first frame on. Its catalogue holds
    // the game's places and the own places given.
    explicit TaxiTest(std::span<const taxi::OwnDestination> own = {}) : catalogue(own) {
        PadUpdate();
    }

    // One host frame at the given time, as the host runs it: its pad update (the capture,
    // with the capture's result for the handler), then the process event. The ped-cache event
    // is the game's start only.
    void Frame(std::uint32_t clock) {
        host.clock = clock;
        PadUpdate();
        events.Raise(host::HostEvent::Process);
    }
    void PadUpdate() { events.Raise(host::HostEvent::PadCapture, host.CaptureDevice()); }
    // A frame the game spends paused: the controller is captured, and the service reads no
    // input in it. What is down then is held, not pressed, in the frame after.
    void PausedFrame(std::uint32_t clock) {
        host.paused = 1;
        Frame(clock);
        host.paused = 0;
    }
    // The cab held as a hail would hold it: its pool slot and flag byte remembered.
    void Held(host::HostAddress cab) { HoldInState(host, state, cab); }
    void Draw() { events.Raise(host::HostEvent::Draw); }
    void Reset() { events.Raise(host::HostEvent::Reset); }

    // Presses a key for exactly one frame.
    void FrameWithKey(std::uint32_t clock, int virtualKey) {
        host.SetKey(virtualKey, true);
        Frame(clock);
        host.SetKey(virtualKey, false);
    }

    RecordingSeam events;
    taxi::TaxiState state;
    const taxi::DestinationCatalogue catalogue;
    taxi::TaxiManager taxi{host, state, events, catalogue};
};

}  // namespace sim
