#pragma once
// A copy of the plug-in loaded after the serving one that takes the call sites over it. 1.0.0
// left no one-copy marker and looked for no other copy: loaded after this one (from scripts\,
// or under a name that sorts later), it patches the sites as it finds them and calls our stubs
// as the host's functions, so that every press and every fare would act twice. At each process
// event the serving copy compares the five bytes of the process site with the call of its own
// stub there. While they match, or match what was last found there and judged to be no copy,
// that is all it does. When the site leads, directly or through a stub, into a module whose
// version resource names the Taxi Service, this copy stands aside for good: its stubs still
// call the host's functions, its handlers run no more, and it says so once. Another plug-in
// chained over the sites is no copy: the service goes on, and those bytes are not looked into
// again.

#include <atomic>
#include <cstdint>

#include "host/Attach.h"
#include "host/HostTypes.h"
#include "host/win32/Dispatchers.h"
#include "host/win32/OlderCopy.h"

namespace host::win32 {

class SiteWatch final : public SiteGuard {
  public:
    // Called once, on the game's thread, when this copy stands aside.
    using StandAside = void (*)(const FoundCopy& copy);

    // Watches the process site when the attachment patched it with a stub of these; otherwise
    // watches nothing and never stands aside.
    SiteWatch(const Attachment& attachment, const ProcessStubs& stubs, HostAddress moduleBase,
              StandAside standAside);

    bool Serving(std::size_t siteIndex) override;
    bool StoodAside() const { return aside_.load(std::memory_order_acquire); }

  private:
    bool Look(std::uint64_t found);

    HostAddress site_ = none;  // none: nothing watched
    std::uint64_t ours_ = 0;   // the call of our stub, its five bytes in the low bytes
    std::atomic<std::uint64_t> seen_{0};
    std::atomic<bool> aside_{false};
    HostAddress moduleBase_;
    StandAside standAside_;
};

}  // namespace host::win32
