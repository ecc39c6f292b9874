#pragma once
// A service wired to the simulated host, with an event seam that records the subscriptions
// and raises the events the way the host's frame does.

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
    void Raise(host::HostEvent event) {
        for (auto& [subscribed, handler] : subscriptions) {
            if (subscribed == event) handler();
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
    // One host frame at the given time, as the host runs it: its pad update (the capture,
    // then the temporary states cleared), then the process event. The ped-cache event is the
    // game's start only.
    void Frame(std::uint32_t clock) {
        host.clock = clock;
        PadUpdate();
        events.Raise(host::HostEvent::Process);
    }
    void PadUpdate() {
        host.CaptureController();
        events.Raise(host::HostEvent::PadCapture);
        host.ClearTemporaryStates();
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
    taxi::TaxiManager taxi{host, state, events};
};

}  // namespace sim
