#include "host/Attach.h"

#include <utility>

namespace host {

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

const char* ToString(PadStatus status) {
    switch (status) {
        case PadStatus::NotYetAttached:
            return "not yet attached";
        case PadStatus::Attached:
            return "attached";
        case PadStatus::NoCaptureCall:
            return "no call of the capture";
        case PadStatus::SeveralCalls:
            return "several calls of the capture";
        case PadStatus::Unreadable:
            return "pad update unreadable";
        case PadStatus::SiteNotWritable:
            return "capture call not writable";
        case PadStatus::SiteChanged:
            return "capture call changed while patched";
        case PadStatus::NoStub:
            return "no stub for the capture call";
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
    if (siteIndex == padSiteIndex) return padSite_;
    const std::optional<std::size_t> column = BuildColumn(version_);
    if (!column) return none;
    return Rebase(callSites[siteIndex].address[*column], moduleBase_);
}

HostAddress Attachment::PadUpdateAddress() const {
    const std::optional<std::size_t> column = BuildColumn(version_);
    if (!column) return none;
    return Rebase(EntryOf(Binding::HostPadUpdate).address[*column], moduleBase_);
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
        if (event == HostEvent::PadCapture) {
            AttachPadSite();
        } else {
            AttachEvent(event);
        }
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
        if (callSites[i].event != event) continue;
        const AttachStatus patched = PatchSite(i);
        if (patched != AttachStatus::Attached) {
            Fail(patched, SiteAddress(i));
            return;
        }
    }
}

void Attachment::AttachPadSite() {
    if (status_ == AttachStatus::NotYetAttached) status_ = CheckSites();
    // Only beside a running service: on an unknown build, or one whose event sites failed,
    // nothing is patched.
    if (status_ != AttachStatus::Attached) return;
    const HostAddress update = PadUpdateAddress();
    const HostAddress capture =
        Rebase(EntryOf(Binding::HostCapturePad).address[*BuildColumn(version_)], moduleBase_);
    std::array<std::uint8_t, padUpdateScanLength> code{};
    if (!code_.Read(update, code)) {
        padStatus_ = PadStatus::Unreadable;
        return;
    }
    // Every offset that decodes as a call of the capture, or of a stub of ours kept for this
    // site by an earlier load that calls it; the address of the call is not listed for any
    // build. Two would leave us guessing, so two are as good as none.
    padCalls_ = 0;
    HostAddress found = none;
    for (std::size_t at = 0; at + callLength <= code.size(); ++at) {
        if (code[at] != callOpcode) continue;
        CallBytes bytes{};
        for (std::size_t i = 0; i < callLength; ++i) bytes[i] = code[at + i];
        const HostAddress address = update + static_cast<HostAddress>(at);
        const HostAddress target = *DecodeCall(address, bytes);
        if (target == capture ||
            stubs_.KeptStubFunction(padSiteIndex, target) == std::optional{capture}) {
            ++padCalls_;
            found = address;
        }
    }
    if (padCalls_ != 1) {
        padStatus_ = padCalls_ == 0 ? PadStatus::NoCaptureCall : PadStatus::SeveralCalls;
        return;
    }
    padSite_ = found;
    switch (PatchSite(padSiteIndex)) {
        case AttachStatus::Attached:
            padStatus_ = PadStatus::Attached;
            return;
        case AttachStatus::SiteUnreadable:
            padStatus_ = PadStatus::Unreadable;
            break;
        case AttachStatus::SiteNotWritable:
            padStatus_ = PadStatus::SiteNotWritable;
            break;
        case AttachStatus::SiteChanged:
            padStatus_ = PadStatus::SiteChanged;
            break;
        default:
            padStatus_ = PadStatus::NoStub;
            break;
    }
    // The stub taken for it, if any, goes back at once; the six stay as they are.
    Site& site = sites_[padSiteIndex];
    if (site.stubTaken) {
        site.stubTaken = false;
        stubs_.Give(padSiteIndex, site.stubCalledBefore);
    }
}

AttachStatus Attachment::PatchSite(std::size_t siteIndex) {
    Site& site = sites_[siteIndex];
    const HostAddress address = SiteAddress(siteIndex);
    CallBytes found{};
    if (!code_.Read(address, found)) return AttachStatus::SiteUnreadable;
    const std::optional<HostAddress> target = DecodeCall(address, found);
    if (!target) {
        failedSiteBytes_ = found;
        return AttachStatus::SiteNotACall;
    }
    const std::optional<SiteStubs::Stub> stub = stubs_.Take(siteIndex, *target);
    if (!stub) return AttachStatus::NoStub;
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
        return written == ReplaceResult::Changed ? AttachStatus::SiteChanged
                                                 : AttachStatus::SiteNotWritable;
    }
    site.state = SiteState::Patched;
    return AttachStatus::Attached;
}

void Attachment::Fail(AttachStatus status, HostAddress site) {
    // All or nothing: a half-attached service would run some handlers and miss others.
    Detach();
    status_ = status;
    failedSite_ = site;
}

void Attachment::RunHandlers(std::size_t siteIndex, std::int32_t hostResult) const {
    if (siteIndex >= siteCount) return;
    // The lists are complete once the service is constructed; handlers never subscribe.
    for (const Handler& handler : handlers_[Index(EventOf(siteIndex))]) handler(hostResult);
}

void Attachment::Detach() {
    for (std::size_t i = siteCount; i-- > 0;) {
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
