// The load report's lines for the starts a hostile process refuses: a call site in a page kept
// closed (named with its protection as Windows names it), memory that ran out while loading, a
// serving copy found by its stubs at the call sites rather than by its marker, and code whose
// protection could not be put back after a write.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/LoadReport.h"

namespace {

using host::HostVersion;
using host::LoadFacts;
using host::LoadOutcome;

LoadFacts Facts(LoadOutcome outcome, HostVersion build = HostVersion::Build100) {
    LoadFacts facts;
    facts.pluginPath = "C:\\Games\\City\\TaxiService.asi";
    facts.programPath = "C:\\Games\\City\\game.exe";
    facts.outcome = outcome;
    facts.build = build;
    facts.moduleBase = 0x400000;
    return facts;
}

TEST(LoadReportRefusal, EachRefusalSaysWhatWasFoundAndWhy) {
    LoadFacts closed = Facts(LoadOutcome::SiteProtected);
    closed.site = 0x48E420;
    closed.siteProtection = 0x01;
    LoadFacts guarded = Facts(LoadOutcome::SiteProtected, HostVersion::Build110);
    guarded.site = 0x48E4E0;
    guarded.siteProtection = 0x120;
    LoadFacts notCode = Facts(LoadOutcome::SiteProtected);
    notCode.site = 0x582E6C;
    notCode.siteProtection = 0x02;
    const LoadFacts shortOfMemory = Facts(LoadOutcome::OutOfMemory);
    const LoadFacts bySites = Facts(LoadOutcome::AnotherCopy, HostVersion::Unknown);
    const struct {
        LoadFacts facts;
        const char* found;
        const char* result;
    } cases[] = {
        {closed, "found: build 100, module base 0x00400000",
         "inactive: the call site at 0x0048E420 lies in a page that is PAGE_NOACCESS, not open "
         "code; nothing attached"},
        {guarded, "found: build 110, module base 0x00400000",
         "inactive: the call site at 0x0048E4E0 lies in a page that is PAGE_EXECUTE_READ | "
         "PAGE_GUARD, not open code; nothing attached"},
        {notCode, "found: build 100, module base 0x00400000",
         "inactive: the call site at 0x00582E6C lies in a page that is PAGE_READONLY, not open "
         "code; nothing attached"},
        {shortOfMemory, "found: build 100, module base 0x00400000",
         "inactive: memory ran out while loading; nothing attached"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = host::LoadReportLines(c.facts, {"settings: one"});
        ASSERT_EQ(lines.size(), 6u) << c.result;
        EXPECT_EQ(lines[3], c.found);
        EXPECT_EQ(lines[4], c.result);
        EXPECT_EQ(lines[5], "settings: one");
    }
    // Found by its stubs, the other copy has no path to name; this copy's settings are not in
    // force.
    const std::vector<std::string> lines = host::LoadReportLines(bySites, {"settings: one"});
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "found: another copy already running: the call sites lead into its stubs");
    EXPECT_EQ(lines[4],
              "inactive: this copy stays out of the way; nothing attached, and its settings file "
              "is not used");
    EXPECT_EQ(lines[5],
              "to do: keep one copy of the plug-in: look for another of its .asi files in the "
              "game folder and in scripts/");
}

TEST(LoadReportRefusal, ProtectionsAreNamedAsWindowsNamesThem) {
    const struct {
        std::uint32_t protection;
        const char* name;
    } cases[] = {
        {0x01, "PAGE_NOACCESS"},
        {0x20, "PAGE_EXECUTE_READ"},
        {0x140, "PAGE_EXECUTE_READWRITE | PAGE_GUARD"},
        {0x10 | 0x200, "PAGE_EXECUTE | PAGE_NOCACHE"},
        // Bits Windows has no name for are shown as they are, after the named ones.
        {0x20 | 0x1000, "PAGE_EXECUTE_READ | 0x00001000"},
        // What a query that failed leaves.
        {0, "0x00000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::ProtectionName(c.protection), c.name);
}

TEST(LoadReportRefusal, ACodeProtectionNotPutBackIsWarnedOfWhateverTheOutcome) {
    for (const LoadOutcome outcome : {LoadOutcome::Attached, LoadOutcome::SiteChanged}) {
        LoadFacts facts = Facts(outcome);
        facts.site = 0x48E420;
        facts.unrestoredSite = 0x582E6C;
        const std::vector<std::string> lines = host::LoadReportLines(facts, {"settings: one"});
        // An attached start says what became of the controller's buttons first.
        const std::size_t warning = outcome == LoadOutcome::Attached ? 6 : 5;
        ASSERT_EQ(lines.size(), warning + 2) << host::ToString(outcome);
        EXPECT_EQ(lines[warning],
                  "warning: the protection of the code at 0x00582E6C could not be put back after "
                  "the write");
        EXPECT_EQ(lines[warning + 1], "settings: one");
    }
    EXPECT_EQ(host::LoadReportLines(Facts(LoadOutcome::Attached), {}).size(), 6u)
        << "no warning while every protection was put back";
}

}  // namespace
