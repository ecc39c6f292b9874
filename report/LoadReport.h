#pragma once
// The load report: a few lines, written beside the plug-in at each start of the game, that
// tell a player what the plug-in found and whether it runs, followed by what became of the
// settings (report/SettingsReport.h). Formatted here from plain facts, so that every outcome's
// lines can be checked natively; the win32 layer writes the file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/Attach.h"
#include "host/Binding.h"
#include "host/HostTypes.h"
#include "host/Outcome.h"

namespace report {

// The plug-in's own version, from the VERSION file.
const char* PluginVersion();

struct LoadFacts {
    std::string pluginPath;   // this copy of the plug-in
    std::string programPath;  // the executable it was loaded into
    std::string startedAt;    // local time, "2026-12-18 18:40:12"
    // Why the plug-in runs or stays inactive, with the site it is about; exactly one per
    // start: the event sites' result, or what kept the service out before or after them.
    host::Outcome outcome;
    host::HostVersion build = host::HostVersion::Unknown;
    host::HostAddress moduleBase = host::none;
    // AnotherCopy, OlderCopy: where the serving copy was loaded from, and its version as its
    // version resource gives it ("1.0.0"; empty when that is not known). AnotherCopy's path is
    // empty when it was found by the call sites leading into its stubs, not by its marker.
    std::string otherCopyPath;
    std::string otherCopyVersion;
    // Code whose protection could not be put back after a write, none when all of it was.
    host::HostAddress unrestoredSite = host::none;
    // Attached: whether the controller's buttons reach the service, as the pad site's result.
    host::Outcome pad;
};

// The facts the attachment knows; the paths and the time are the caller's.
LoadFacts FactsOf(const host::HostIdentity& identity, const host::Attachment& attachment);

// A page protection as Windows names it: "PAGE_EXECUTE_READ | PAGE_GUARD".
std::string ProtectionName(std::uint32_t protection);

// -1, 0 or 1 as version a is older than, the same as, or newer than b ("1.10.0" is newer than
// "1.9.2"); 0 too when either is not a version.
int CompareVersions(std::string_view a, std::string_view b);

// The report's lines: the version, what was found, what was attached, what to do when this
// copy stays out, then the extra lines (the settings) as they are, only where this copy's
// settings apply: when this copy is the one that serves (or would, but for a call site it
// cannot use) the game.
std::vector<std::string> LoadReportLines(const LoadFacts& facts,
                                         const std::vector<std::string>& extra);
// The line the serving copy adds to its report when a copy of the plug-in loaded after it took
// the call sites over its own, and it stood aside: that copy's version ("" when its version
// resource gives none) and path.
std::string StoodAsideLine(std::string_view version, std::string_view path);

// The lines as the file holds them: CRLF after each, so Notepad shows them as lines.
std::string LoadReportText(const std::vector<std::string>& lines);

}  // namespace report
