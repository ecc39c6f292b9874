/*
 * Turns the plain facts of one start into the lines a player reads; it writes no file and keeps no
 * state between calls. LoadReportLines is the centre: it gives the version and paths, then one
 * switch on the outcome kind for what was found, a second on the same kind for what became of the
 * call sites and what to do, and last a warning and the caller's extra lines. The helpers above it
 * word single lines, and the version comparison decides which copy a player is told to delete.
 * LoadReportText joins finished lines into the file's text.
 */
#include "report/LoadReport.h"

#include <array>
#include <optional>

#include "host/Cat.h"

#ifndef TAXI_VERSION
#error "TAXI_VERSION must carry the VERSION file's version"
#endif

namespace report {

using host::Cat;
using host::Decimal;
using host::Hex;
using host::OutcomeKind;

namespace {
// The events of the six listed sites; the pad capture has a line of its own.
constexpr int eventSiteEvents = 4;
}  // namespace

// CompareVersions can order this version only while it is three plain numbers such as "1.2.3".
// With a suffix in the VERSION file each comparison would give 0, and the advice beside another
// copy would call the two the same version.
const char* PluginVersion() {
    return TAXI_VERSION;
}

// Each known bit found is named and taken out of rest, so rest ends as the bits without a name.
// The names come in table order, lowest bit first: 0x120 gives "PAGE_EXECUTE_READ | PAGE_GUARD".
std::string ProtectionName(std::uint32_t protection) {
    static constexpr struct {
        std::uint32_t bit;
        const char* name;
    } names[] = {
        {0x01, "PAGE_NOACCESS"},
        {0x02, "PAGE_READONLY"},
        {0x04, "PAGE_READWRITE"},
        {0x08, "PAGE_WRITECOPY"},
        {0x10, "PAGE_EXECUTE"},
        {0x20, "PAGE_EXECUTE_READ"},
        {0x40, "PAGE_EXECUTE_READWRITE"},
        {0x80, "PAGE_EXECUTE_WRITECOPY"},
        {0x100, "PAGE_GUARD"},
        {0x200, "PAGE_NOCACHE"},
        {0x400, "PAGE_WRITECOMBINE"},
    };
    std::string text;
    std::uint32_t rest = protection;
    for (const auto& name : names) {
        if ((rest & name.bit) == 0) continue;
        rest &= ~name.bit;
        if (!text.empty()) text += " | ";
        text += name.name;
    }
    // Leftover bits are shown in hex rather than dropped. The empty test covers a protection of 0,
    // which matches no name and would otherwise leave a gap in the report's sentence.
    if (rest != 0 || text.empty()) {
        if (!text.empty()) text += " | ";
        text += Hex(rest, 8);
    }
    return text;
}

namespace {

// Whether this copy's settings file and keys are in force: only when this copy is the one
// that serves (or would, but for a call site it cannot use) the game.
bool OwnSettingsApply(OutcomeKind outcome) {
    // The default is true, so a start stopped by a bad call site or by lack of memory still shows
    // its settings. A new outcome kind counts as using them until it is listed here.
    switch (outcome) {
        case OutcomeKind::NotTheGame:
        case OutcomeKind::AnotherCopy:
        case OutcomeKind::OlderCopy:
        case OutcomeKind::UnreadableHeader:
            return false;
        default:
            return true;
    }
}

// "1.2.3" as its three numbers; none unless it is exactly that shape.
std::optional<std::array<std::uint32_t, 3>> VersionNumbers(std::string_view text) {
    std::array<std::uint32_t, 3> numbers{};
    std::size_t part = 0;
    std::size_t digits = 0;
    for (char c : text) {
        if (c == '.') {
            // A dot must close a number that has digits. The increment comes before the size test,
            // so a third dot ends the parse while part is 3, before anything could be written past
            // the array.
            if (digits == 0 || ++part == numbers.size()) return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 5) {
            // At most five digits reach this line, so a number stays at or below 99999 and cannot
            // overflow. A sixth digit falls through to the refusal below.
            numbers[part] = numbers[part] * 10 + static_cast<std::uint32_t>(c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    // The end of the text closes the last number as a dot would: "" and "1.2." fail on digits,
    // "1.2" fails because part is still 1.
    if (digits == 0 || part != numbers.size() - 1) return std::nullopt;
    return numbers;
}

// The inactive copy's next step: which file to keep and which to delete.
std::string ToDoBesideAnotherCopy(const LoadFacts& facts) {
    const std::string& path = facts.otherCopyPath;
    const std::string& theirs = facts.otherCopyVersion;
    const std::string ours = PluginVersion();
    // No path is known when the other copy was found by the call sites leading into its stubs, so
    // the player is told where to look instead.
    if (path.empty()) {
        return "to do: keep one copy of the plug-in: look for another of its .asi files in the "
               "game folder and in scripts/";
    }
    // This test has to come before the comparison: CompareVersions also gives 0 for a version it
    // cannot read, and the last line below would then claim that both copies are the same version.
    if (!VersionNumbers(theirs)) {
        return Cat({"to do: keep one copy: delete this one (", ours, ") or the one at ", path,
                    " (its file properties show its version); keep the newer"});
    }
    // Theirs is the first argument, so a negative result means the other copy is the older one.
    const int order = CompareVersions(theirs, ours);
    if (order < 0) {
        return Cat({"to do: delete the older copy at ", path, " (", theirs, ") and keep this one (",
                    ours, "); this one serves from the next start"});
    }
    if (order > 0) {
        return Cat({"to do: delete this copy (", ours, "); keep the newer one at ", path, " (",
                    theirs, "), which serves"});
    }
    return Cat({"to do: delete this copy; the one at ", path, " is the same version (", theirs,
                ") and serves"});
}

std::string KnownBuilds() {
    std::string builds;
    for (std::size_t i = 0; i < host::recognisedBuilds.size(); ++i) {
        // The last build is joined with " and ", the earlier ones with a comma: three builds read
        // "a, b and c", and a single one has no separator.
        if (i > 0) builds += i + 1 == host::recognisedBuilds.size() ? " and " : ", ";
        builds += Decimal(static_cast<std::uint32_t>(host::recognisedBuilds[i]));
    }
    return builds;
}

// Used only when the event sites are attached: a pad site that failed costs the controller's
// buttons, not the service. A kind that is not about the pad ends as "not attached".
std::string PadLine(const host::Outcome& pad) {
    const std::string at = Hex(pad.site, 8);
    const char* off = "pad: controller buttons off: ";
    switch (pad.kind) {
        case OutcomeKind::Attached:
            return Cat({"pad: controller buttons on (capture call at ", at, ")"});
        case OutcomeKind::NoCaptureCall:
            return Cat({off, "no call of the capture in the pad update at ", at});
        case OutcomeKind::SeveralCalls:
            return Cat(
                {off, Decimal(pad.found), " calls of the capture in the pad update at ", at});
        case OutcomeKind::SiteUnreadable:
            return Cat({off, "the pad update at ", at, " cannot be read"});
        case OutcomeKind::SiteNotWritable:
            return Cat({off, "the capture call at ", at, " cannot be written"});
        case OutcomeKind::SiteChanged:
            return Cat({off, "the capture call at ", at, " changed while it was patched"});
        case OutcomeKind::NoStub:
            return Cat({off, "no stub of ours could be made for the capture call at ", at});
        default:  // no pad site tried
            break;
    }
    return Cat({off, "not attached"});
}

}  // namespace

// The arrays compare number by number from the left, so 1.10.0 is newer than 1.9.2, which a
// comparison of the texts would get wrong. A caller that must tell "the same" from "not a version"
// has to check that itself.
int CompareVersions(std::string_view a, std::string_view b) {
    const auto x = VersionNumbers(a);
    const auto y = VersionNumbers(b);
    if (!x || !y) return 0;
    return *x < *y ? -1 : *x > *y ? 1 : 0;
}

// Call it once the sites have been tried, since it copies the results as they stand. The other
// fields keep their defaults; TaxiPlugin::ReportFacts then sets the unrestored site and may
// replace an unreadable site's outcome with a protected one.
LoadFacts FactsOf(const host::HostIdentity& identity, const host::Attachment& attachment) {
    LoadFacts facts;
    facts.outcome = attachment.Result();
    facts.build = identity.version;
    facts.moduleBase = identity.moduleBase;
    facts.pad = attachment.PadResult();
    return facts;
}

std::vector<std::string> LoadReportLines(const LoadFacts& facts,
                                         const std::vector<std::string>& extra) {
    std::vector<std::string> lines;
    lines.push_back(facts.startedAt.empty()
                        ? Cat({"Taxi Service ", PluginVersion()})
                        : Cat({"Taxi Service ", PluginVersion(), ", started ", facts.startedAt}));
    lines.push_back(Cat({"plug-in: ", facts.pluginPath}));
    lines.push_back(Cat({"program: ", facts.programPath}));

    const std::string base = Hex(facts.moduleBase, 8);
    const std::string build = Decimal(static_cast<std::uint32_t>(facts.build));
    switch (facts.outcome.kind) {
        // The other copy's path and version can each be empty: without a path the line tells how
        // the copy was noticed, without a version the brackets are left out.
        case OutcomeKind::AnotherCopy:
            lines.push_back(facts.otherCopyPath.empty()
                                ? std::string("found: another copy already running: the call "
                                              "sites lead into its stubs")
                                : Cat({"found: another copy already running: ", facts.otherCopyPath,
                                       facts.otherCopyVersion.empty()
                                           ? ""
                                           : Cat({" (", facts.otherCopyVersion, ")"})}));
            break;
        case OutcomeKind::OlderCopy:
            lines.push_back(Cat({"found: an older copy (",
                                 facts.otherCopyVersion.empty() ? std::string("before 1.1.0")
                                                                : facts.otherCopyVersion,
                                 ") serves at ", facts.otherCopyPath, ": delete it"}));
            break;
        case OutcomeKind::UnreadableHeader:
            lines.push_back(Cat({"found: the program's header is unreadable, module base ", base}));
            break;
        case OutcomeKind::NotTheGame:
            lines.push_back(Cat({"found: not the game (no known build), module base ", base}));
            break;
        // The failed sites and lack of memory come here too, so facts.build must be filled in for
        // them. TaxiPlugin::ReportFacts does this by hand for a start that ran out of memory.
        default:
            lines.push_back(Cat({"found: build ", build, ", module base ", base}));
            break;
    }

    const std::string site = Hex(facts.outcome.site, 8);
    // There is no default: a kind without a case would add no line here, and the report would not
    // say whether the service runs.
    switch (facts.outcome.kind) {
        case OutcomeKind::Attached:
            // The number of sites comes from the host's constant, the number of events from the
            // one in this file, so a change to the sites must keep the two in step.
            lines.push_back(Cat({"attached: ", Decimal(host::callSiteCount), " call sites of ",
                                 Decimal(eventSiteEvents), " events; the service runs"}));
            lines.push_back(PadLine(facts.pad));
            break;
        case OutcomeKind::SiteUnreadable:
            lines.push_back(
                Cat({"inactive: the call site at ", site, " cannot be read; nothing attached"}));
            break;
        // What found holds depends on the kind: here the byte read at the site, for SiteProtected
        // the page's protection flags, for the pad's SeveralCalls a count.
        case OutcomeKind::SiteNotACall:
            lines.push_back(
                Cat({"inactive: the call site at ", site, " holds ", Hex(facts.outcome.found, 2),
                     ", not a call (", Hex(host::callOpcode, 2), "); nothing attached"}));
            break;
        case OutcomeKind::SiteNotWritable:
            lines.push_back(
                Cat({"inactive: the call site at ", site, " cannot be written; nothing attached"}));
            break;
        case OutcomeKind::SiteChanged:
            lines.push_back(Cat({"inactive: the call site at ", site,
                                 " changed while it was patched; nothing attached"}));
            break;
        case OutcomeKind::NoStub:
            lines.push_back(Cat({"inactive: no stub of ours could be made for the call site at ",
                                 site, "; nothing attached"}));
            break;
        case OutcomeKind::SiteProtected:
            lines.push_back(
                Cat({"inactive: the call site at ", site, " lies in a page that is ",
                     ProtectionName(facts.outcome.found), ", not open code; nothing attached"}));
            break;
        // "Nothing attached" holds even if sites had been patched, because TaxiPlugin releases
        // them before it has the report written.
        case OutcomeKind::OutOfMemory:
            lines.push_back("inactive: memory ran out while loading; nothing attached");
            break;
        case OutcomeKind::AnotherCopy:
            lines.push_back(
                "inactive: this copy stays out of the way; nothing attached, and its settings "
                "file is not used");
            lines.push_back(ToDoBesideAnotherCopy(facts));
            break;
        case OutcomeKind::OlderCopy:
            // It has no settings file: 1.0.0 ran on the default keys.
            lines.push_back(
                "inactive: this copy stays out of the way while the older one serves, on its "
                "default keys; nothing attached, and this copy's settings file is not used");
            lines.push_back(Cat({"to do: delete ", facts.otherCopyPath, " and keep this copy (",
                                 PluginVersion(), "); this one serves from the next start"}));
            break;
        case OutcomeKind::NotTheGame:
            lines.push_back("inactive: nothing attached");
            lines.push_back(Cat({"known: builds ", KnownBuilds(), " of the game's executable"}));
            lines.push_back(
                "to do: nothing, if this program is not the game (a launcher, a tool, another "
                "game); if it is the game, check that its build is one of those and that its "
                "executable is not modified (a patch, a crack or a no-CD fix changes the code "
                "the plug-in looks for)");
            break;
        case OutcomeKind::UnreadableHeader:
        case OutcomeKind::NotAttached:
        case OutcomeKind::NoCaptureCall:  // the pad site's alone
        case OutcomeKind::SeveralCalls:
            lines.push_back("inactive: nothing attached");
            break;
    }
    // Tested apart from the outcome, because a write can leave the protection changed whether or
    // not the attachment succeeded.
    if (facts.unrestoredSite != host::none) {
        lines.push_back(
            Cat({"warning: the protection of the code at ", Hex(facts.unrestoredSite, 8),
                 " could not be put back after the write"}));
    }
    if (OwnSettingsApply(facts.outcome.kind)) lines.insert(lines.end(), extra.begin(), extra.end());
    return lines;
}

// An empty version counts as older, since CompareVersions would give 0 for it. A version that is
// there but cannot be read also compares as 0 and is worded as "another copy".
std::string StoodAsideLine(std::string_view version, std::string_view path) {
    // Only a copy without the one-copy marker takes the sites over a serving one: 1.0.0.
    const bool older = version.empty() || CompareVersions(version, PluginVersion()) < 0;
    return Cat({"stood aside: ", older ? "an older copy (" : "another copy (",
                version.empty() ? std::string_view("before 1.1.0") : version, ") at ", path,
                " took the call sites after this one loaded; delete it"});
}

// The last line gets its CRLF too, so a line added to the file later starts on a line of its own.
// The text must be written in binary mode: a Windows text stream would turn each "\r\n" into
// "\r\r\n".
std::string LoadReportText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\r\n");
    return text;
}

}  // namespace report
