/*
 * Tells, at each site event, whether this copy's handlers may still run. The constructor packs the
 * call it expects at the process site into an integer; Serving reads the site afresh and compares,
 * and only bytes not met before go on to Look, which follows the call and settles the matter.
 */
#include "host/win32/SiteWatch.h"

#include <cstring>

#include "host/win32/Memory.h"

namespace host::win32 {

namespace {

constexpr std::size_t ProcessSiteIndex() {
    for (std::size_t i = 0; i < callSiteCount; ++i) {
        if (callSites[i].event == HostEvent::Process) return i;
    }
    return callSiteCount;
}
constexpr std::size_t processSite = ProcessSiteIndex();
static_assert(processSite < callSiteCount, "the process event has a listed site");

// The upper three bytes stay zero, as they do in Serving's found, so one integer comparison covers
// all five bytes.
std::uint64_t Packed(const CallBytes& bytes) {
    std::uint64_t packed = 0;
    std::memcpy(&packed, bytes.data(), bytes.size());
    return packed;
}

CallBytes Unpacked(std::uint64_t packed) {
    CallBytes bytes{};
    std::memcpy(bytes.data(), &packed, bytes.size());
    return bytes;
}

}  // namespace

SiteWatch::SiteWatch(const Attachment& attachment, const ProcessStubs& stubs,
                     HostAddress moduleBase, StandAside standAside)
    : moduleBase_(moduleBase), standAside_(standAside) {
    const HostAddress stub = stubs.StubOf(processSite);
    if (attachment.State(processSite) != SiteState::Patched || stub == none) return;
    site_ = attachment.SiteAddress(processSite);
    ours_ = Packed(EncodeCall(site_, stub));
}

bool SiteWatch::Serving(std::size_t siteIndex) {
    if (aside_.load(std::memory_order_acquire)) return false;
    if (siteIndex != processSite || site_ == none) return true;
    // The host is running the code at this site as we read it: the page is there, as it was
    // when we wrote our call into it.
    std::uint64_t found = 0;
    std::memcpy(&found, Pointer(site_), callLength);
    if (found == ours_ || found == seen_.load(std::memory_order_relaxed)) return true;
    return Look(found);
}

bool SiteWatch::Look(std::uint64_t found) {
    const FoundCopy copy = CopyBehindCall(site_, Unpacked(found), moduleBase_);
    if (copy.base == 0) {
        seen_.store(found, std::memory_order_relaxed);
        return true;
    }
    // The exchange returns the earlier value, so of several threads arriving here only the first
    // makes the callback, with the flag already set.
    if (!aside_.exchange(true, std::memory_order_acq_rel) && standAside_ != nullptr) {
        standAside_(copy);
    }
    return false;
}

}  // namespace host::win32
