#pragma once
// What a start came to, with the site it is about: the attachment's result for the event
// sites and for the pad site, and the refusals decided before anything is attached. One value
// from where it is found to the load report, which words it as it stands.

#include <cstdint>

#include "host/HostTypes.h"

namespace host {

enum class OutcomeKind : std::uint8_t {
    NotAttached,       // nothing attached yet; for the pad, no handler or no event sites
    Attached,          // the running build's sites are ours: the service runs; the pad site
                       // is ours: the controller's buttons reach it
    NotTheGame,        // no recognised build: nothing patched
    AnotherCopy,       // a copy of the plug-in loaded earlier serves this process
    OlderCopy,         // a copy from before the one-copy marker (1.0.0) serves this process
    UnreadableHeader,  // the main module's header cannot be trusted
    SiteUnreadable,    // a site's bytes (the pad's: its pad update's) could not be read
    SiteNotACall,      // a site holds no relative call: nothing patched
    SiteNotWritable,   // a write failed: every site patched so far was put back
    SiteChanged,       // a site changed between our read and our write: all put back
    NoStub,            // no stub of ours could be had for a site: all put back
    SiteProtected,     // a site's page is kept closed or is not code: nothing touched
    NoCaptureCall,     // the pad update holds no call of the capture
    SeveralCalls,      // it holds more than one: none is taken for the pad site
    OutOfMemory,       // memory ran out while loading: whatever was attached is put back
};

struct Outcome {
    OutcomeKind kind = OutcomeKind::NotAttached;
    // The run-time address it is about: the site that stopped the attachment, the pad's
    // capture call, or the pad update where no one capture call was found or read; none
    // when it is about no site.
    HostAddress site = none;
    // What was found there: the first byte of a site that holds no call (SiteNotACall), the
    // protection of its page as the system gives it (SiteProtected); for the pad site, how
    // many calls of the capture the pad update held.
    std::uint32_t found = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

}  // namespace host
