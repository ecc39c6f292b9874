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
                       DispatcherAddress dispatcher, CallHostFunction callHost)
    : code_(code),
      version_(version),
      moduleBase_(moduleBase),
      dispatcher_(std::move(dispatcher)),
      callHost_(std::move(callHost)) {}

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
    if (!attached_[Index(event)]) {
        attached_[Index(event)] = true;
        AttachEvent(event);
    }
    list.push_back(std::move(handler));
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
    if (!code_.Read(address, site.original)) {
        Fail(AttachStatus::SiteUnreadable, address);
        return false;
    }
    const std::optional<HostAddress> target = DecodeCall(address, site.original);
    if (!target) {
        failedSiteBytes_ = site.original;
        Fail(AttachStatus::SiteNotACall, address);
        return false;
    }
    site.target = *target;
    site.redirect = EncodeCall(address, dispatcher_(siteIndex));
    if (!code_.Write(address, site.redirect)) {
        site.target = none;
        Fail(AttachStatus::SiteNotWritable, address);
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

std::uint32_t Attachment::Dispatch(std::size_t siteIndex) {
    if (siteIndex >= callSiteCount || sites_[siteIndex].target == none) return 0;
    const std::uint32_t result = callHost_(sites_[siteIndex].target);
    // The lists are complete once the service is constructed; handlers never subscribe.
    for (const Handler& handler : handlers_[Index(callSites[siteIndex].event)]) handler();
    return result;
}

void Attachment::Detach() {
    for (std::size_t i = callSiteCount; i-- > 0;) {
        Site& site = sites_[i];
        if (site.state != SiteState::Patched) continue;
        const HostAddress address = SiteAddress(i);
        CallBytes current{};
        // Someone may have hooked the site over ours and still call our dispatcher as the
        // original; writing our saved bytes back would cut them off.
        const bool ours = code_.Read(address, current) && current == site.redirect;
        site.state = ours && code_.Write(address, site.original) ? SiteState::Restored
                                                                 : SiteState::LeftInPlace;
    }
}

}  // namespace host
