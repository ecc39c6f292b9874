#pragma once
// Running inside the host: each host event is a few call instructions in the host's code.
// Attaching an event points those calls at a dispatcher of ours, which still calls the host's
// function, runs the event's handlers after it and hands the host its result unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/Binding.h"
#include "host/CodeMemory.h"
#include "host/Events.h"
#include "host/HostTypes.h"
#include "host/Outcome.h"

namespace host {

// One call instruction of an event, at its address in each build (columns 100, 110, 120).
struct CallSite {
    HostEvent event;
    std::array<HostAddress, buildCount> address;
};

// An event's sites are patched in this order; no two events share a site.
inline constexpr std::size_t callSiteCount = 6;
inline constexpr std::array<CallSite, callSiteCount> callSites{{
    {HostEvent::PedCache, {0x582E6C, 0x5831AC, 0x58309C}},
    {HostEvent::Reset, {0x453B43, 0x453B43, 0x453B43}},  // the same in every build
    {HostEvent::Reset, {0x48C26B, 0x48C35B, 0x48C2EB}},
    {HostEvent::Reset, {0x48C575, 0x48C675, 0x48C605}},
    {HostEvent::Draw, {0x48E420, 0x48E4E0, 0x48E470}},
    {HostEvent::Process, {0x48E49B, 0x48E55B, 0x48E4EB}},
}};

// The pad-capture event has one more site, found rather than listed: the one call of
// HostCapturePad anywhere in HostPadUpdate, which is this long in every build. It takes the
// stub slots after the six, and the attachment runs without it when it is not found or cannot
// be patched.
inline constexpr std::size_t padSiteIndex = callSiteCount;
inline constexpr std::size_t siteCount = callSiteCount + 1;
inline constexpr std::uint32_t padUpdateScanLength = 0x540;

// A five-byte relative call: E8, then the target's distance from the next instruction.
inline constexpr std::uint8_t callOpcode = 0xE8;
inline constexpr std::size_t callLength = 5;
using CallBytes = std::array<std::uint8_t, callLength>;

constexpr CallBytes EncodeCall(HostAddress site, HostAddress target) {
    const auto displacement = static_cast<std::uint32_t>(target - (site + callLength));
    return {callOpcode, static_cast<std::uint8_t>(displacement),
            static_cast<std::uint8_t>(displacement >> 8),
            static_cast<std::uint8_t>(displacement >> 16),
            static_cast<std::uint8_t>(displacement >> 24)};
}

// The function a call at site calls, none when the bytes are not a relative call.
constexpr std::optional<HostAddress> DecodeCall(HostAddress site, const CallBytes& bytes) {
    if (bytes[0] != callOpcode) return std::nullopt;
    const std::uint32_t displacement =
        static_cast<std::uint32_t>(bytes[1]) | (static_cast<std::uint32_t>(bytes[2]) << 8) |
        (static_cast<std::uint32_t>(bytes[3]) << 16) | (static_cast<std::uint32_t>(bytes[4]) << 24);
    // Adding the unsigned displacement modulo 2^32 is adding the signed one.
    return static_cast<HostAddress>(site + callLength + displacement);
}

// The code a patched site calls instead of the host's function, which the win32 layer writes
// into memory of its own: it calls the host's function itself, then, while connected, the
// attachment's RunHandlers for the site, and hands the host that function's result.
class SiteStubs {
  public:
    struct Stub {
        HostAddress address;       // what the site is to call
        HostAddress hostFunction;  // what the stub calls first
    };
    virtual ~SiteStubs() = default;
    // A stub for the site that calls target. When target is itself a stub of ours left from
    // an earlier load, that one, with what it calls: the site then leads through no more
    // stubs than before. None when no stub can be had; then the site is not to be patched.
    virtual std::optional<Stub> Take(std::size_t siteIndex, HostAddress target) = 0;
    // The site's stub runs no handler any more. stillCalled: the site (or whoever took it
    // over ours) may still call it, so it must keep calling the host's function.
    virtual void Give(std::size_t siteIndex, bool stillCalled) = 0;
    // When target is a stub of ours kept for the site by an earlier load, the host function
    // it calls; none otherwise. Lets a site that is found rather than listed be known again
    // when it calls such a stub.
    virtual std::optional<HostAddress> KeptStubFunction(std::size_t /*siteIndex*/,
                                                        HostAddress /*target*/) {
        return std::nullopt;
    }
};

enum class SiteState : std::uint8_t {
    Untouched,
    Patched,
    Restored,
    LeftInPlace,  // changed by someone else since we patched it, so not ours to put back
};

class Attachment final : public EventSeam {
  public:
    Attachment(CodeMemory& code, HostVersion version, HostAddress moduleBase, SiteStubs& stubs);
    ~Attachment() override;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // A plain function already listed for the event is not listed again; closures always
    // are. The first subscription to an event attaches it, after the handler is listed: a
    // site may run on another thread from the moment it is written.
    void Subscribe(HostEvent event, Handler handler) override;

    // What a site's stub runs after the host's function returned: the handlers of the site's
    // event, in subscription order, each handed what the function returned (the pad capture's
    // stub hands it over; the other stubs hand 0). Inline, in the dispatch each frame runs:
    // the rest of the attachment is start-up code.
    void RunHandlers(std::size_t siteIndex, std::int32_t hostResult = 0) const {
        if (siteIndex >= siteCount) return;
        // The lists are complete once the service is constructed; handlers never subscribe.
        for (const Handler& handler : handlers_[Index(EventOf(siteIndex))]) handler(hostResult);
    }

    // Puts the saved bytes back at every site that still holds our call, and gives every
    // stub back. Also on destruction.
    void Detach();

    // What became of the six event sites: Attached, NotTheGame, or the site that stopped them
    // (SiteUnreadable, SiteNotACall with its first byte, SiteNotWritable, SiteChanged,
    // NoStub); NotAttached before the first subscription.
    const Outcome& Result() const { return result_; }
    // What became of the pad site, which stands or falls by itself: Attached, SiteNotWritable,
    // SiteChanged or NoStub at the capture call, NoCaptureCall, SeveralCalls or SiteUnreadable
    // at the pad update, each with the calls of the capture it held; NotAttached while there
    // is no pad-capture handler or the event sites are not attached.
    const Outcome& PadResult() const { return pad_; }
    // Run-time address of HostPadUpdate in the running build, 0 for an unknown build.
    HostAddress PadUpdateAddress() const;
    bool IsAttached(HostEvent event) const { return attached_[Index(event)]; }
    std::size_t HandlerCount(HostEvent event) const { return handlers_[Index(event)].size(); }
    SiteState State(std::size_t siteIndex) const { return sites_[siteIndex].state; }
    // The function a patched site called before we took it (through any stub of ours left
    // there by an earlier load); none for a site never patched.
    HostAddress SavedTarget(std::size_t siteIndex) const { return sites_[siteIndex].target; }
    // Run-time address of a site in the running build, 0 for an unknown build; for the pad
    // site, 0 until it is found.
    HostAddress SiteAddress(std::size_t siteIndex) const;

  private:
    struct Site {
        SiteState state = SiteState::Untouched;
        HostAddress target = none;  // the host function the site called
        CallBytes restore{};        // a call of target: what the site gets back
        CallBytes redirect{};
        bool stubTaken = false;
        bool stubCalledBefore = false;  // the site called the stub already when we took it
    };

    static std::size_t Index(HostEvent event) { return static_cast<std::size_t>(event); }
    static HostEvent EventOf(std::size_t siteIndex) {
        return siteIndex < callSiteCount ? callSites[siteIndex].event : HostEvent::PadCapture;
    }
    Outcome CheckSites();
    void AttachEvent(HostEvent event);
    void AttachPadSite();
    Outcome PatchSite(std::size_t siteIndex);
    void Fail(const Outcome& outcome);

    CodeMemory& code_;
    HostVersion version_;
    HostAddress moduleBase_;
    SiteStubs& stubs_;
    Outcome result_;
    Outcome pad_;
    HostAddress padSite_ = none;
    std::array<bool, hostEventCount> attached_{};
    std::array<std::vector<Handler>, hostEventCount> handlers_;
    std::array<Site, siteCount> sites_{};
};

}  // namespace host
