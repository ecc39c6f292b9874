#pragma once
// What the plug-in reads and writes beside its .asi at start-up, named after the .asi's own
// file name: Foo.asi reads Foo.ini once, before the service takes its keys, and writes the
// load report Foo.log once everything is attached. Nothing of it runs per frame.

#include <string>

#include "host/Attach.h"
#include "host/Binding.h"
#include "host/win32/OlderCopy.h"
#include "host/win32/OneCopy.h"
#include "report/LoadReport.h"
#include "report/SettingsReport.h"
#include "settings/Settings.h"

namespace plugin {

struct StartupSettings {
    settings::Settings settings;  // the defaults when there is no usable file
    report::SettingsFile file = report::SettingsFile::Missing;
    // Where the file was looked for, and what the other folder an ASI loader reads holds.
    report::SettingsFolders folders;
};

StartupSettings ReadSettings();

// A start refused before the build was looked at. This is where the one-copy marker (another
// copy already running: the serving copy's path) and the check of the main module's header
// hand in their outcome, in place of what the attachment tells (report::FactsOf).
report::LoadFacts RefusedStartFacts(host::OutcomeKind outcome, host::HostAddress moduleBase,
                                    const std::string& otherCopyPath = {});

// A copy from before the one-copy marker that serves at the build's sites: then this copy
// withdraws its claim and stays out as beside any other copy. None found: nothing changes.
host::win32::FoundCopy StandAsideForOlderCopy(host::win32::ProcessClaim& claim,
                                              const host::HostIdentity& identity);

// The facts of a copy that stays out: beside the one the marker names, with that one's version
// from its version resource, or beside an older copy found at the sites.
report::LoadFacts AnotherCopyFacts();
report::LoadFacts OlderCopyFacts(const host::win32::FoundCopy& older);

// Writes the report anew unless the settings turned it off. A folder that cannot be written
// is no error: the report is not written and the plug-in goes on. True when it was written.
bool WriteLoadReport(const StartupSettings& settings, report::LoadFacts facts);

// Adds the line of a copy that stood aside for the one given to the report written at load,
// when there is one. True when it was added.
bool ReportStoodAside(const StartupSettings& settings, const host::win32::FoundCopy& copy);

}  // namespace plugin
