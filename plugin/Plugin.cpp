// Library entry of the taxi service. Everything the service does at load happens in the
// static construction below, in the order written, under the loader lock of the host's ASI
// loader: it reads and patches memory, reads and writes its own two small files beside the
// .asi, and nothing else (no library loaded, no thread, no wait). Unloading destroys the same
// objects in the reverse order, which puts the host's call sites back before anything they
// lead to is gone, and gives up the process's one-copy marker last; its one wait is for a
// handler already running on another thread, and it is bounded by the clock
// (host/win32/Dispatchers.cpp). At process exit none of that runs (TaxiServiceEntry below).
// After load, the one file access is a line added to the report from the game's thread, once,
// should this copy stand aside for one loaded after it (3a).

#include <windows.h>

#include "host/Attach.h"
#include "host/Binding.h"
#include "host/win32/Dispatchers.h"
#include "host/win32/Files.h"
#include "host/win32/Memory.h"
#include "host/win32/OneCopy.h"
#include "host/win32/ProcessHost.h"
#include "host/win32/SiteWatch.h"
#include "plugin/Runtime.h"
#include "plugin/Startup.h"
#include "taxi/Catalogue.h"
#include "taxi/TaxiManager.h"
#include "taxi/TaxiState.h"
#include "taxi/Texts.h"

namespace {

// 0. One copy per process: when another copy of the plug-in already serves this process, this
//    one stays inert for its life. It does not even look at the host: it takes the identity
//    of an unknown executable, on which nothing is patched and nothing called.
host::win32::ProcessClaim claim;
constexpr host::HostIdentity notServing{host::HostVersion::Unknown, host::none};

// The settings beside the .asi, read once; without them, the default keys.
const plugin::StartupSettings settings = plugin::ReadSettings();

// 1. The binding: the build we run in is detected once, the module base read, every host
//    address rebased for that build. A site of the build that already leads into a stub of a
//    copy still loaded tells us of that copy whatever the environment says (a tool may have
//    wiped our variables): this one then yields the claim and stays inert as well.
host::win32::ProcessImage image;
host::win32::ProcessCode code;
const host::HostIdentity detected = claim.Serving() ? host::DetectHostIdentity(image) : notServing;
const bool servedElsewhere = host::win32::ServedByAnotherCopy(code, detected) && claim.GiveWay();
// 1a. A copy from before the marker left none, but its stubs at the build's sites tell of it:
//     this copy then stays out as beside any other copy.
const host::win32::FoundCopy olderCopy = plugin::StandAsideForOlderCopy(claim, detected);
const host::HostIdentity identity = servedElsewhere || olderCopy.base != 0 ? notServing : detected;
const host::ResolvedBindings bindings(identity.version, identity.moduleBase);

// 2. The catalogue, taxi::destinationCatalogue, is constant-initialised with the game's places:
//    it is in place before any of this runs. The player's own places join it here, once,
//    before the service exists; it is read-only from then on.
const int ownDestinations = taxi::destinationCatalogue.Build(
    settings.settings.destinations.data(), static_cast<int>(settings.settings.destinations.size()));

// 3. The service. The attachment patches the running build's sites when the manager's
//    construction subscribes the four handlers; on a build the service does not run on it
//    patches nothing, so nothing here ever calls the host there.
host::win32::ProcessHost processHost(bindings);
host::win32::ProcessStubs stubs;
host::Attachment attachment(code, bindings.Version(), bindings.ModuleBase(), stubs);
// Connected before the manager's construction patches the first site.
host::win32::DispatcherConnection dispatchers(attachment, stubs);
taxi::TaxiState state;
taxi::TaxiManager manager(processHost, state, attachment, settings.settings.keys,
                          settings.settings.buttons, settings.settings.farePerTenUnits,
                          settings.settings.radarMarker);
// 3a. A copy from before the marker, loaded after this one, takes the sites over ours and calls
//     our stubs as the host's functions: at each process event the site is checked, and on
//     finding such a copy this one stands aside for good, its handlers run no more, and its
//     report says so.
void StandAside(const host::win32::FoundCopy& copy) {
    plugin::ReportStoodAside(settings, copy);
}
host::win32::SiteWatch watch(attachment, stubs, bindings.ModuleBase(), &StandAside);
bool Watched() {
    dispatchers.Guard(&watch);
    return true;
}
const bool watched = Watched();
// Destroyed first: the sites go back to the host and a handler still running on a game
// thread returns while the manager and the state it uses still exist.
const host::win32::ReleaseFirst release(dispatchers);

// 4. The fixed texts and the two texts' colours are constants of taxi/Texts.h.

// Memory that ran out on the way (the runtime's reserve served what was asked meanwhile) leaves
// the plug-in inert: whatever was attached is put back at once, and again after the report,
// whose own lines may be what took the last of it.
bool InertWhenShortOfMemory() {
    if (!plugin::MemoryRanOut()) return false;
    dispatchers.Release();
    return true;
}
const bool shortOfMemory = InertWhenShortOfMemory();

// 5. The load report beside the .asi: what was found and attached, or what kept the service
//    out: another copy that serves, an older one, memory that ran out, a main module whose
//    header cannot be trusted, or a site in a page kept closed.
report::LoadFacts ReportFacts() {
    if (olderCopy.base != 0) return plugin::OlderCopyFacts(olderCopy);
    if (!claim.Serving()) return plugin::AnotherCopyFacts();
    if (shortOfMemory || plugin::MemoryRanOut()) {
        report::LoadFacts facts =
            plugin::RefusedStartFacts(host::OutcomeKind::OutOfMemory, identity.moduleBase);
        facts.build = identity.version;
        return facts;
    }
    if (identity.version == host::HostVersion::Unknown && !image.HeaderTrusted()) {
        return plugin::RefusedStartFacts(host::OutcomeKind::UnreadableHeader, image.ModuleBase());
    }
    report::LoadFacts facts = report::FactsOf(identity, attachment);
    if (facts.outcome.kind == host::OutcomeKind::SiteUnreadable &&
        code.RefusedSite() != host::none) {
        facts.outcome = {host::OutcomeKind::SiteProtected, code.RefusedSite(),
                         code.RefusedProtection()};
    }
    facts.unrestoredSite = code.UnrestoredSite();
    return facts;
}
const bool reportWritten = plugin::WriteLoadReport(settings, ReportFacts());
const bool inertAfterReport = InertWhenShortOfMemory();

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

// The runtime's own entry, which constructs the statics above at the attach and destroys them
// at the detach.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

namespace {

enum EntryState : LONG { neverAttached = 0, attached = 1, detached = 2 };
volatile LONG entryState = neverAttached;

}  // namespace

// The DLL's entry point (see CMakeLists.txt). Each notification is acted on once: a manual
// mapper or a broken loader may send a second attach or detach, or a detach with no attach
// before it, and the runtime's entry ends the process on those. At process exit the system has
// already ended every other thread, whatever it was doing inside our handlers, and the game's
// memory is about to go: we put nothing back, wait for nothing and free nothing then. Only an
// unload (FreeLibrary) restores the sites and waits.
extern "C" BOOL WINAPI TaxiServiceEntry(HANDLE module, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            if (InterlockedCompareExchange(&entryState, attached, neverAttached) != neverAttached) {
                return TRUE;
            }
            return DllMainCRTStartup(module, reason, reserved);
        case DLL_PROCESS_DETACH:
            if (InterlockedCompareExchange(&entryState, detached, attached) != attached) {
                return TRUE;
            }
            if (reserved != nullptr) return TRUE;
            return DllMainCRTStartup(module, reason, reserved);
        default:
            if (InterlockedCompareExchange(&entryState, attached, attached) != attached) {
                return TRUE;
            }
            return DllMainCRTStartup(module, reason, reserved);
    }
}
