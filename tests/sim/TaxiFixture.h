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

class TaxiTest : public SimTest {
  protected:
    // One host frame at the given time: the ped cache, then the process event.
    void Frame(std::uint32_t clock) {
        host.clock = clock;
        events.Raise(host::HostEvent::PedCache);
        events.Raise(host::HostEvent::Process);
    }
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
