#include "host/win32/Dispatchers.h"

#include <windows.h>

#include <atomic>

#include "host/win32/Memory.h"

namespace host::win32 {

namespace {

std::atomic<const Attachment*> connected{nullptr};
std::atomic<SiteGuard*> guarded{nullptr};

// Where every taken slot's stub calls the handlers: a plain call with the site index.
void __cdecl RunSiteHandlers(std::uint32_t siteIndex) {
    const Attachment* attachment = connected.load();
    if (attachment == nullptr) return;
    if (SiteGuard* guard = guarded.load(); guard != nullptr && !guard->Serving(siteIndex)) return;
    attachment->RunHandlers(siteIndex);
}
// The pad capture's stub adds the capture's result, which says whether the device was read.
// A copy that stood aside reads no controller either.
void __cdecl RunCaptureHandlers(std::uint32_t siteIndex, std::int32_t captureResult) {
    const Attachment* attachment = connected.load();
    if (attachment == nullptr) return;
    if (SiteGuard* guard = guarded.load(); guard != nullptr && !guard->Serving(siteIndex)) return;
    attachment->RunHandlers(siteIndex, captureResult);
}

// Whether the counter came down to 0 before the deadline.
bool WaitForHandlers(volatile LONG& inFlight) {
    constexpr ULONGLONG deadlineMs = 1000;
    constexpr int spinRounds = 64;
    const ULONGLONG start = GetTickCount64();
    for (int round = 0;; round += round < spinRounds ? 1 : 0) {
        if (InterlockedCompareExchange(&inFlight, 0, 0) == 0) return true;
        if (GetTickCount64() - start >= deadlineMs) return false;
        Sleep(round < spinRounds ? 0 : 1);
    }
}

LONG Token() {
    return static_cast<LONG>(AddressOf(reinterpret_cast<const void*>(&RunSiteHandlers)));
}

// What a taken slot's stub calls, as its code pushes the arguments.
LONG EntryOf(std::size_t siteIndex) {
    if (siteIndex != padSiteIndex) return Token();
    return static_cast<LONG>(AddressOf(reinterpret_cast<const void*>(&RunCaptureHandlers)));
}

}  // namespace

// The slots are taken at load and given back at unload: cold, so compiled for size, while the
// dispatch above runs in every frame at the build's optimisation.
[[gnu::cold]] bool ProcessStubs::Open() {
    if (region_ != nullptr) return true;
    if (unavailable_) return false;
    StubRegion* region = FindRegion();
    // Its counter would hold every later unload for the whole wait: the sites get stubs of a
    // fresh region, and the old one stays for whoever may still call into it.
    if (region != nullptr && InterlockedCompareExchange(&region->givenUp, 0, 0) != 0 &&
        InterlockedCompareExchange(&region->owner, 0, 0) == 0) {
        region = nullptr;
    }
    const bool found = region != nullptr;
    if (!found) region = MakeRegion();
    // Held by a copy still loaded: that one serves, this one attaches nothing.
    if (region == nullptr || InterlockedCompareExchange(&region->owner, Token(), 0) != 0) {
        unavailable_ = true;
        return false;
    }
    if (!found) PublishRegion(region);
    region_ = region;
    return true;
}

[[gnu::cold]] std::optional<SiteStubs::Stub> ProcessStubs::Take(std::size_t siteIndex,
                                                                HostAddress target) {
    if (siteIndex >= siteCount || taken_[siteIndex] >= 0 || !Open()) return std::nullopt;
    const std::size_t first = siteIndex * slotsPerSite;
    int chosen = -1;
    HostAddress hostFunction = target;
    // The site calls a stub of ours from an earlier load: that one, and what it calls.
    for (std::size_t slot = first; slot < first + slotsPerSite && chosen < 0; ++slot) {
        if (CodeOf(region_, slot) != target) continue;
        hostFunction = static_cast<HostAddress>(region_->slots[slot].target);
        if (hostFunction == none) return std::nullopt;
        chosen = static_cast<int>(slot);
    }
    for (std::size_t slot = first; slot < first + slotsPerSite && chosen < 0; ++slot) {
        if (region_->slots[slot].state != freeSlot) continue;
        chosen = static_cast<int>(slot);
        InterlockedExchange(&region_->slots[slot].target, static_cast<LONG>(target));
    }
    if (chosen < 0) return std::nullopt;
    StubSlot& slot = region_->slots[chosen];
    slot.state = takenSlot;
    // Connected before the site is written, so that the first call from it runs the handlers.
    InterlockedExchange(&slot.entry, EntryOf(siteIndex));
    taken_[siteIndex] = chosen;
    return Stub{CodeOf(region_, static_cast<std::size_t>(chosen)), hostFunction};
}

[[gnu::cold]] std::optional<HostAddress> ProcessStubs::KeptStubFunction(std::size_t siteIndex,
                                                                        HostAddress target) {
    if (siteIndex >= siteCount || !Open()) return std::nullopt;
    const std::size_t first = siteIndex * slotsPerSite;
    for (std::size_t slot = first; slot < first + slotsPerSite; ++slot) {
        if (CodeOf(region_, slot) != target) continue;
        const auto function = static_cast<HostAddress>(region_->slots[slot].target);
        if (function == none) return std::nullopt;
        return function;
    }
    return std::nullopt;
}

[[gnu::cold]] void ProcessStubs::Give(std::size_t siteIndex, bool stillCalled) {
    if (siteIndex >= siteCount || taken_[siteIndex] < 0 || region_ == nullptr) return;
    StubSlot& slot = region_->slots[taken_[siteIndex]];
    // A locked exchange, so that it is ordered before Close reads the counter.
    InterlockedExchange(&slot.entry, 0);
    slot.state = stillCalled ? keptSlot : freeSlot;
    taken_[siteIndex] = -1;
}

HostAddress ProcessStubs::StubOf(std::size_t siteIndex) const {
    if (siteIndex >= siteCount || taken_[siteIndex] < 0 || region_ == nullptr) return none;
    return CodeOf(region_, static_cast<std::size_t>(taken_[siteIndex]));
}

[[gnu::cold]] void ProcessStubs::Close() {
    if (region_ == nullptr) return;
    for (std::size_t site = 0; site < siteCount; ++site) Give(site, true);
    // This runs under the loader lock, and it cannot deadlock there: the threads counted are
    // inside a stub or our handlers, which take no lock, load no library and wait for nothing;
    // the host functions they call are the game's own per-frame ones and GetKeyState. So each
    // returns within a frame. The wait is bounded all the same, by the clock and not by a count
    // of sleeps (one Sleep(1) lasts a whole timer tick on Windows, 15.6 ms by default), so that
    // a thread that never comes back (suspended, or ended inside a handler) only delays the
    // unload. Such a thread keeps the counter raised for good: the region is given up, and the
    // next load makes a new one, so it costs one wait in the life of the process, not one per
    // unload. (Process exit does not come here at all: plugin/Plugin.cpp.)
    if (!WaitForHandlers(region_->inFlight)) InterlockedExchange(&region_->givenUp, 1);
    InterlockedExchange(&region_->owner, 0);
    region_ = nullptr;
}

DispatcherConnection::DispatcherConnection(Attachment& attachment, ProcessStubs& stubs)
    : attachment_(attachment), stubs_(stubs) {
    connected.store(&attachment_);
}

DispatcherConnection::~DispatcherConnection() {
    Release();
}

void DispatcherConnection::Release() {
    attachment_.Detach();
    stubs_.Close();
    connected.store(nullptr);
    guarded.store(nullptr);
}

void DispatcherConnection::Guard(SiteGuard* guard) {
    guarded.store(guard);
}

}  // namespace host::win32
