#pragma once
// The plug-in as one object: its construction is the start-up, step by step in the order of
// the members below, and its destruction undoes those steps in reverse. The DLL holds one,
// constructed at the attach under the loader lock of the host's ASI loader (Plugin.cpp): the
// steps read and patch memory, read and write the plug-in's own two small files beside the
// .asi, and nothing else (no library loaded, no thread, no wait).

#include "host/Attach.h"
#include "host/Binding.h"
#include "host/win32/Dispatchers.h"
#include "host/win32/Memory.h"
#include "host/win32/OlderCopy.h"
#include "host/win32/OneCopy.h"
#include "host/win32/ProcessHost.h"
#include "host/win32/SiteWatch.h"
#include "plugin/Startup.h"
#include "taxi/Catalogue.h"
#include "taxi/TaxiManager.h"
#include "taxi/TaxiState.h"

namespace plugin {

class TaxiPlugin {
  public:
    // Every step, in order; then the out-of-memory check and the load report.
    TaxiPlugin();
    // The sites go back to the host first, while everything their handlers use still exists;
    // the steps are then undone in reverse, and the one-copy marker is given up last. Its one
    // wait is for a handler already running on another thread, bounded by the clock
    // (host/win32/Dispatchers.cpp).
    ~TaxiPlugin();
    TaxiPlugin(const TaxiPlugin&) = delete;
    TaxiPlugin& operator=(const TaxiPlugin&) = delete;

  private:
    // Another copy whose stubs the build's sites lead into, or an older copy found there.
    host::win32::FoundCopy CopyAtTheSites();
    // Memory that ran out on the way leaves the plug-in inert: whatever was attached goes back.
    void InertWhenShortOfMemory();
    // What the load report tells of this start.
    report::LoadFacts ReportFacts();
    // The site watch's word that this copy stands aside: a line added to the report.
    static void StandAside(const host::win32::FoundCopy& copy);

    // 1. One copy per process: when another copy of the plug-in already serves this process,
    //    this one stays inert for its life. It does not even look at the host: it takes the
    //    identity of an unknown executable, on which nothing is patched and nothing called.
    host::win32::ProcessClaim claim_;
    // 2. The settings beside the .asi, read once; without them, the default keys.
    const StartupSettings settings_;
    // 3. The build we run in, detected once, and its module base.
    host::win32::ProcessImage image_;
    host::win32::ProcessCode code_;
    const host::HostIdentity detected_;
    // 4. A site of the build that already leads into a stub of a copy still loaded tells of
    //    that copy whatever the environment says (a tool may have wiped our variables); a copy
    //    from before the marker left none, but its stubs at the build's sites tell of it. Either
    //    way this one yields the claim and stays inert; an older copy is named in the report.
    const host::win32::FoundCopy olderCopy_;
    // 5. The build served, none when another copy serves, and every host address rebased for
    //    it.
    const host::HostIdentity identity_;
    const host::ResolvedBindings bindings_;
    // 6. The catalogue in force: the game's places and the player's own, built once before the
    //    service exists and read-only from then on.
    const taxi::DestinationCatalogue catalogue_;
    // 7. The attachment patches the running build's sites when the service's construction
    //    subscribes its handlers; on a build the service does not run on it patches nothing, so
    //    nothing here ever calls the host there. The stubs' handler calls are connected before
    //    the first site is patched.
    host::win32::ProcessHost processHost_;
    host::win32::ProcessStubs stubs_;
    host::Attachment attachment_;
    host::win32::DispatcherConnection dispatchers_;
    // 8. The service.
    taxi::TaxiState state_;
    taxi::TaxiManager manager_;
    // 9. A copy from before the marker, loaded after this one, takes the sites over ours and
    //    calls our stubs as the host's functions: at each process event the site is checked,
    //    and on finding such a copy this one stands aside for good, its handlers run no more,
    //    and its report says so. The watch guards the handlers from right after the service's
    //    construction, before the report is written.
    host::win32::SiteWatch watch_;
};

}  // namespace plugin
