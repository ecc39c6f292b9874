#include "plugin/TaxiPlugin.h"

#include "plugin/Runtime.h"

namespace plugin {

namespace {

constexpr host::HostIdentity notServing{host::HostVersion::Unknown, host::none};

// The settings of the one plug-in object, for the site watch's word on the game's thread.
const StartupSettings* standAsideSettings = nullptr;

}  // namespace

TaxiPlugin::TaxiPlugin()
    : settings_(ReadSettings()),
      detected_(claim_.Serving() ? host::DetectHostIdentity(image_) : notServing),
      olderCopy_(CopyAtTheSites()),
      identity_(claim_.Serving() ? detected_ : notServing),
      bindings_(identity_.version, identity_.moduleBase),
      catalogue_(settings_.settings.destinations),
      processHost_(bindings_),
      attachment_(code_, bindings_.Version(), bindings_.ModuleBase(), stubs_),
      dispatchers_(attachment_, stubs_),
      manager_(processHost_, state_, attachment_, catalogue_, settings_.settings.keys,
               settings_.settings.buttons, settings_.settings.farePerTenUnits,
               settings_.settings.radarMarker),
      watch_(attachment_, stubs_, bindings_.ModuleBase(), &StandAside) {
    standAsideSettings = &settings_;
    dispatchers_.Guard(&watch_);
    // 10. Out of memory (the runtime's reserve served what was asked meanwhile): inert at once.
    InertWhenShortOfMemory();
    // 11. The load report beside the .asi.
    WriteLoadReport(settings_, ReportFacts());
    // And again after it, whose own lines may be what took the last of the memory.
    InertWhenShortOfMemory();
}

TaxiPlugin::~TaxiPlugin() {
    // The sites first, and the handlers still running on a game thread waited for; the members
    // then go in reverse, the claim's marker last.
    dispatchers_.Release();
    standAsideSettings = nullptr;
}

host::win32::FoundCopy TaxiPlugin::CopyAtTheSites() {
    if (host::win32::ServedByAnotherCopy(code_, detected_)) {
        claim_.GiveWay();
        return {};
    }
    return StandAsideForOlderCopy(claim_, detected_);
}

void TaxiPlugin::InertWhenShortOfMemory() {
    if (MemoryRanOut()) dispatchers_.Release();
}

// What was found and attached, or what kept the service out: another copy that serves, an
// older one, memory that ran out, a main module whose header cannot be trusted, or a site in a
// page kept closed.
report::LoadFacts TaxiPlugin::ReportFacts() {
    if (olderCopy_.base != 0) return OlderCopyFacts(olderCopy_);
    if (!claim_.Serving()) return AnotherCopyFacts();
    if (MemoryRanOut()) {
        report::LoadFacts facts =
            RefusedStartFacts(host::OutcomeKind::OutOfMemory, identity_.moduleBase);
        facts.build = identity_.version;
        return facts;
    }
    if (identity_.version == host::HostVersion::Unknown && !image_.HeaderTrusted()) {
        return RefusedStartFacts(host::OutcomeKind::UnreadableHeader, image_.ModuleBase());
    }
    report::LoadFacts facts = report::FactsOf(identity_, attachment_);
    if (facts.outcome.kind == host::OutcomeKind::SiteUnreadable &&
        code_.RefusedSite() != host::none) {
        facts.outcome = {host::OutcomeKind::SiteProtected, code_.RefusedSite(),
                         code_.RefusedProtection()};
    }
    facts.unrestoredSite = code_.UnrestoredSite();
    return facts;
}

void TaxiPlugin::StandAside(const host::win32::FoundCopy& copy) {
    if (standAsideSettings != nullptr) ReportStoodAside(*standAsideSettings, copy);
}

}  // namespace plugin
