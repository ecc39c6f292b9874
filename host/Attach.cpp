#include "host/Attach.h"

#include <utility>

namespace host {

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

Outcome Attachment::CheckSites() {
    if (!CanRunService(version_)) return {OutcomeKind::NotTheGame};
    // Every site of the build before any is written: a build that differs from what we
    // expect at one site is not one to patch at all.
    for (std::size_t i = 0; i < callSiteCount; ++i) {
        const HostAddress address = SiteAddress(i);
        CallBytes bytes{};
        if (!code_.Read(address, bytes)) return {OutcomeKind::SiteUnreadable, address};
        if (!DecodeCall(address, bytes)) return {OutcomeKind::SiteNotACall, address, bytes[0]};
    }
    return {OutcomeKind::Attached};
}

void Attachment::AttachEvent(HostEvent event) {
    if (result_.kind == OutcomeKind::NotAttached) result_ = CheckSites();
    if (result_.kind != OutcomeKind::Attached) return;
    for (std::size_t i = 0; i < callSiteCount; ++i) {
        if (callSites[i].event != event) continue;
        const Outcome patched = PatchSite(i);
        if (patched.kind != OutcomeKind::Attached) {
            Fail(patched);
            return;
        }
    }
}

void Attachment::AttachPadSite() {
    if (result_.kind == OutcomeKind::NotAttached) result_ = CheckSites();
    // Only beside a running service: on an unknown build, or one whose event sites failed,
    // nothing is patched.
    if (result_.kind != OutcomeKind::Attached) return;
    const HostAddress update = PadUpdateAddress();
    const HostAddress capture =
        Rebase(EntryOf(Binding::HostCapturePad).address[*BuildColumn(version_)], moduleBase_);
    std::array<std::uint8_t, padUpdateScanLength> code{};
    if (!code_.Read(update, code)) {
        pad_ = {OutcomeKind::SiteUnreadable, update};
        return;
    }
    // Every offset that decodes as a call of the capture, or of a stub of ours kept for this
    // site by an earlier load that calls it; the address of the call is not listed for any
    // build. Two would leave us guessing, so two are as good as none.
    std::uint32_t calls = 0;
    HostAddress found = none;
    for (std::size_t at = 0; at + callLength <= code.size(); ++at) {
        if (code[at] != callOpcode) continue;
        CallBytes bytes{};
        for (std::size_t i = 0; i < callLength; ++i) bytes[i] = code[at + i];
        const HostAddress address = update + static_cast<HostAddress>(at);
        const HostAddress target = *DecodeCall(address, bytes);
        if (target == capture ||
            stubs_.KeptStubFunction(padSiteIndex, target) == std::optional{capture}) {
            ++calls;
            found = address;
        }
    }
    if (calls != 1) {
        pad_ = {calls == 0 ? OutcomeKind::NoCaptureCall : OutcomeKind::SeveralCalls, update, calls};
        return;
    }
    padSite_ = found;
    pad_ = PatchSite(padSiteIndex);
    pad_.found = calls;
    if (pad_.kind == OutcomeKind::Attached) return;
    // What could not be read is named as the pad update; a capture call that was no call any
    // more when read again is counted as one no stub was made for.
    if (pad_.kind == OutcomeKind::SiteUnreadable) pad_.site = update;
    if (pad_.kind == OutcomeKind::SiteNotACall) pad_ = {OutcomeKind::NoStub, found, calls};
    // The stub taken for it, if any, goes back at once; the six stay as they are.
    Site& site = sites_[padSiteIndex];
    if (site.stubTaken) {
        site.stubTaken = false;
        stubs_.Give(padSiteIndex, site.stubCalledBefore);
    }
}

Outcome Attachment::PatchSite(std::size_t siteIndex) {
    Site& site = sites_[siteIndex];
    const HostAddress address = SiteAddress(siteIndex);
    CallBytes found{};
    if (!code_.Read(address, found)) return {OutcomeKind::SiteUnreadable, address};
    const std::optional<HostAddress> target = DecodeCall(address, found);
    if (!target) return {OutcomeKind::SiteNotACall, address, found[0]};
    const std::optional<SiteStubs::Stub> stub = stubs_.Take(siteIndex, *target);
    if (!stub) return {OutcomeKind::NoStub, address};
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
        return {written == ReplaceResult::Changed ? OutcomeKind::SiteChanged
                                                  : OutcomeKind::SiteNotWritable,
                address};
    }
    site.state = SiteState::Patched;
    return {OutcomeKind::Attached, address};
}

void Attachment::Fail(const Outcome& outcome) {
    // All or nothing: a half-attached service would run some handlers and miss others.
    Detach();
    result_ = outcome;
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
