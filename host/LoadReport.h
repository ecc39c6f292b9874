#pragma once
// The load report: a few lines, written beside the plug-in at each start of the game, that
// tell a player what the plug-in found and whether it runs. Formatted here from plain facts,
// so that every outcome's lines can be checked natively; the win32 layer writes the file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/Attach.h"
#include "host/Binding.h"
#include "host/HostTypes.h"

namespace host {

// The plug-in's own version, from the VERSION file.
const char* PluginVersion();

// Why the plug-in runs or stays inactive; exactly one per start.
enum class LoadOutcome : std::uint8_t {
    Attached,          // the running build's call sites are ours: the service runs
    NotTheGame,        // no recognised build: another program, or an unknown executable
    AnotherCopy,       // a copy of the plug-in loaded earlier serves this process
    OlderCopy,         // a copy from before the one-copy marker (1.0.0) serves this process
    UnreadableHeader,  // the main module's header cannot be trusted
    SiteUnreadable,    // a call site's bytes could not be read
    SiteNotACall,      // a call site holds something other than a call
    SiteNotWritable,   // a call site could not be written; what was patched is put back
    SiteChanged,       // a call site changed under us while it was patched; all put back
    NoStub,            // no stub of ours could be had for a call site; all put back
    SiteProtected,     // a call site's page is kept closed or is not code: nothing touched
    OutOfMemory,       // memory ran out while loading: whatever was attached is put back
    NotAttached,       // the service subscribed to nothing
};
const char* ToString(LoadOutcome outcome);

// What the attachment's status means for the report.
LoadOutcome OutcomeOf(AttachStatus status);

struct LoadFacts {
    std::string pluginPath;   // this copy of the plug-in
    std::string programPath;  // the executable it was loaded into
    std::string startedAt;    // local time, "2026-12-18 18:40:12"
    LoadOutcome outcome = LoadOutcome::NotAttached;
    HostVersion build = HostVersion::Unknown;
    HostAddress moduleBase = none;
    // SiteUnreadable, SiteNotACall, SiteNotWritable, SiteChanged, NoStub: the run-time
    // address of the site.
    HostAddress site = none;
    // SiteNotACall: the first byte found there.
    std::uint8_t siteByte = 0;
    // SiteProtected: the protection of the site's page as the system gives it.
    std::uint32_t siteProtection = 0;
    // AnotherCopy, OlderCopy: where the serving copy was loaded from, and its version as its
    // version resource gives it ("1.0.0"; empty when that is not known). AnotherCopy's path is
    // empty when it was found by the call sites leading into its stubs, not by its marker.
    std::string otherCopyPath;
    std::string otherCopyVersion;
    // Code whose protection could not be put back after a write, none when all of it was.
    HostAddress unrestoredSite = none;
    // Attached: whether the controller's buttons reach the service, where the capture call
    // was patched or which pad update held none, or several, of them.
    PadStatus pad = PadStatus::NotYetAttached;
    HostAddress padSite = none;
    HostAddress padUpdate = none;
    std::size_t padCaptureCalls = 0;
};

// A page protection as Windows names it: "PAGE_EXECUTE_READ | PAGE_GUARD".
std::string ProtectionName(std::uint32_t protection);

// Whether this copy's settings file and keys are in force: only when this copy is the one
// that serves (or would, but for a call site it cannot use) the game.
bool OwnSettingsApply(LoadOutcome outcome);

// -1, 0 or 1 as version a is older than, the same as, or newer than b ("1.10.0" is newer than
// "1.9.2"); 0 too when either is not a version.
int CompareVersions(std::string_view a, std::string_view b);

// The facts the attachment knows; the paths and the time are the caller's.
LoadFacts FactsOf(const HostIdentity& identity, const Attachment& attachment);

// The report's lines: the version, what was found, what was attached, what to do when this
// copy stays out, then the extra lines (the settings) as they are, only where this copy's
// settings apply (OwnSettingsApply).
std::vector<std::string> LoadReportLines(const LoadFacts& facts,
                                         const std::vector<std::string>& extra);
// The line the serving copy adds to its report when a copy of the plug-in loaded after it took
// the call sites over its own, and it stood aside: that copy's version ("" when its version
// resource gives none) and path.
std::string StoodAsideLine(std::string_view version, std::string_view path);

// The lines as the file holds them: CRLF after each, so Notepad shows them as lines.
std::string LoadReportText(const std::vector<std::string>& lines);

}  // namespace host
