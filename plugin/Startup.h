#pragma once
// What the plug-in reads and writes beside its .asi at start-up, named after the .asi's own
// file name: Foo.asi reads Foo.ini once, before the service takes its keys, and writes the
// load report Foo.log once everything is attached. Nothing of it runs per frame.

#include <string>

#include "host/Attach.h"
#include "host/Binding.h"
#include "host/LoadReport.h"
#include "settings/Settings.h"

namespace plugin {

struct StartupSettings {
    settings::Settings settings;  // the defaults when there is no usable file
    settings::SettingsFile file = settings::SettingsFile::Missing;
};

StartupSettings ReadSettings();

// What this start found and attached, as the attachment tells it.
host::LoadFacts StartFacts(const host::HostIdentity& identity, const host::Attachment& attachment);

// A start refused before the build was looked at. This is where the one-copy marker (another
// copy already running: the serving copy's path) and the check of the main module's header
// hand in their outcome, in place of StartFacts.
host::LoadFacts RefusedStartFacts(host::LoadOutcome outcome, host::HostAddress moduleBase,
                                  const std::string& otherCopyPath = {});

// Writes the report anew unless the settings turned it off. A folder that cannot be written
// is no error: the report is not written and the plug-in goes on. True when it was written.
bool WriteLoadReport(const StartupSettings& settings, host::LoadFacts facts);

}  // namespace plugin
