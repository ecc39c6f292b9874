#include "host/Attach.h"

#include <utility>

namespace host {

std::vector<HostAddress> EventSites(HostEvent event, HostVersion version) {
    std::vector<HostAddress> sites;
    const std::optional<std::size_t> column = BuildColumn(version);
    if (!column) return sites;
    for (const CallSite& site : callSites) {
        if (site.event == event) sites.push_back(site.address[*column]);
    }
    return sites;
}

const char* ToString(AttachStatus status) {
    switch (status) {
        case AttachStatus::NotYetAttached:
            return "not yet attached";
        case AttachStatus::Attached:
            return "attached";
        case AttachStatus::UnknownBuild:
            return "unknown build";
        case AttachStatus::SiteUnreadable:
            return "call site unreadable";
        case AttachStatus::SiteNotACall:
            return "call site holds no call";
        case AttachStatus::SiteNotWritable:
            return "call site not writable";
        case AttachStatus::SiteChanged:
            return "call site changed while patched";
        case AttachStatus::NoStub:
            return "no stub for a call site";
    }
    return "unknown";
}

const char* ToString(SiteState state) {
    switch (state) {
        case SiteState::Untouched:
            return "untouched";
        case SiteState::Patched:
            return "patched";
        case SiteState::Restored:
            return "restored";
        case SiteState::LeftInPlace:
            return "left in place";
    }
    return "unknown";
}

Attachment::Attachment(CodeMemory& code, HostVersion version, HostAddress moduleBase,
                       SiteStubs& stubs)
    : code_(code), version_(version), moduleBase_(moduleBase), stubs_(stubs) {}

Attachment::~Attachment() {
    Detach();
}

HostAddress Attachment::SiteAddress(std::size_t siteIndex) const {
    const std::optional<std::size_t> column = BuildColumn(version_);
    if (!column) return none;
    return Rebase(callSites[siteIndex].address[*column], moduleBase_);
}

void Attachment::Subscribe(HostEvent event, Handler handler) {
    std::vector<Handler>& list = handlers_[Index(event)];
    if (handler.IsPlain()) {
        for (const Handler& listed : list) {
            if (listed.IsPlain() && listed.PlainFunction() == handler.PlainFunction()) return;
        }
    }
    // Listed first: once a site is written, the host may run it on its own thread at once.
    list.push_back(std::move(handler));
    if (!attached_[Index(event)]) {
        attached_[Index(event)] = true;
        AttachEvent(event);
    }
}

AttachStatus Attachment::CheckSites() {
    if (!CanRunService(version_)) return AttachStatus::UnknownBuild;
    // Every site of the build before any is written: a build that differs from what we
    // expect at one site is not one to patch at all.
    for (std::size_t i = 0; i < callSiteCount; ++i) {
        CallBytes bytes{};
        if (!code_.Read(SiteAddress(i), bytes)) {
            failedSite_ = SiteAddress(i);
            return AttachStatus::SiteUnreadable;
        }
        if (!DecodeCall(SiteAddress(i), bytes)) {
            failedSite_ = SiteAddress(i);
            failedSiteBytes_ = bytes;
            return AttachStatus::SiteNotACall;
        }
    }
    return AttachStatus::Attached;
}

void Attachment::AttachEvent(HostEvent event) {
    if (status_ == AttachStatus::NotYetAttached) status_ = CheckSites();
    if (status_ != AttachStatus::Attached) return;
    for (std::size_t i = 0; i < callSiteCount; ++i) {
        if (callSites[i].event == event && !PatchSite(i)) return;
    }
}

bool Attachment::PatchSite(std::size_t siteIndex) {
    Site& site = sites_[siteIndex];
    const HostAddress address = SiteAddress(siteIndex);
    CallBytes found{};
    if (!code_.Read(address, found)) {
        Fail(AttachStatus::SiteUnreadable, address);
        return false;
    }
    const std::optional<HostAddress> target = DecodeCall(address, found);
    if (!target) {
        failedSiteBytes_ = found;
        Fail(AttachStatus::SiteNotACall, address);
        return false;
    }
    const std::optional<SiteStubs::Stub> stub = stubs_.Take(siteIndex, *target);
    if (!stub) {
        Fail(AttachStatus::NoStub, address);
        return false;
    }
    site.stubTaken = true;
    site.stubCalledBefore = stub->address == *target;
    site.target = stub->hostFunction;
    // A stub of ours left at the site by an earlier load only ever passes on to its function:
    // the site is given back a direct call of that function.
    site.restore = EncodeCall(address, stub->hostFunction);
    site.redirect = EncodeCall(address, stub->address);
    // Only over the bytes just read: a site changed since (another plug-in patching it from
    // another thread) is not ours to write.
    const ReplaceResult written = code_.Replace(address, found, site.redirect);
    if (written != ReplaceResult::Replaced) {
        site.target = none;
        Fail(written == ReplaceResult::Changed ? AttachStatus::SiteChanged
                                               : AttachStatus::SiteNotWritable,
             address);
        return false;
    }
    site.state = SiteState::Patched;
    return true;
}

void Attachment::Fail(AttachStatus status, HostAddress site) {
    // All or nothing: a half-attached service would run some handlers and miss others.
    Detach();
    status_ = status;
    failedSite_ = site;
}

void Attachment::RunHandlers(std::size_t siteIndex) const {
    if (siteIndex >= callSiteCount) return;
    // The lists are complete once the service is constructed; handlers never subscribe.
    for (const Handler& handler : handlers_[Index(callSites[siteIndex].event)]) handler();
}

void Attachment::Detach() {
    for (std::size_t i = callSiteCount; i-- > 0;) {
        Site& site = sites_[i];
        if (site.state == SiteState::Patched) {
            // Someone may have hooked the site over ours and still call our stub as the
            // original; writing our saved bytes back would cut them off. Compared and written
            // in one step, so that a plug-in patching the site meanwhile is not overwritten.
            site.state = code_.Replace(SiteAddress(i), site.redirect, site.restore) ==
                                 ReplaceResult::Replaced
                             ? SiteState::Restored
                             : SiteState::LeftInPlace;
        }
        if (site.stubTaken) {
            site.stubTaken = false;
            // A site never written still calls the stub when it was one of ours from before.
            const bool stillCalled = site.state == SiteState::LeftInPlace ||
                                     (site.state == SiteState::Untouched && site.stubCalledBefore);
            stubs_.Give(i, stillCalled);
        }
    }
}

}  // namespace host
