#pragma once
// The host events the service runs in, and the seam through which it subscribes to
// them. The real seam patches the host's call sites; tests use one that records handlers.

#include <cstdint>
#include <functional>
#include <utility>

namespace host {

// PadCapture is raised inside the host's pad update, just after its controller capture; it
// is optional: without its site the other four still run.
enum class HostEvent : std::uint8_t { PedCache, Reset, Draw, Process, PadCapture };
inline constexpr int hostEventCount = 5;

// Something to run after the host's own function at an event's call sites. It is handed what
// that function returned: the pad capture's result says whether the controller was read; the
// other events' results mean nothing to a handler. Only plain functions are recognised when
// subscribed twice; closures never are.
class Handler {
  public:
    static Handler Plain(void (*function)()) { return Handler(function, {}); }
    static Handler Closure(std::function<void()> closure) {
        if (!closure) return Handler(nullptr, {});
        return Handler(nullptr, [closure = std::move(closure)](std::int32_t) { closure(); });
    }
    static Handler OfResult(std::function<void(std::int32_t)> closure) {
        return Handler(nullptr, std::move(closure));
    }

    bool IsPlain() const { return function_ != nullptr; }
    void (*PlainFunction() const)() { return function_; }
    void operator()(std::int32_t hostResult = 0) const {
        if (function_ != nullptr) {
            function_();
        } else if (closure_) {
            closure_(hostResult);
        }
    }

  private:
    Handler(void (*function)(), std::function<void(std::int32_t)> closure)
        : function_(function), closure_(std::move(closure)) {}

    void (*function_)();
    std::function<void(std::int32_t)> closure_;
};

class EventSeam {
  public:
    virtual ~EventSeam() = default;
    virtual void Subscribe(HostEvent event, Handler handler) = 0;
};

}  // namespace host
