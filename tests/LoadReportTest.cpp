// The load report's lines for every outcome a start can have, from the plain facts: what was
// found, what was attached, what to do; the pad's line, a protection not put back, the names
// of page protections, the order of versions, the file's line ends; and the facts the
// attachment hands it: the build, the module base, the site that stopped it and what was
// found there, the pad site's result.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "report/LoadReport.h"
#include "tests/sim/FakeCodeMemory.h"

#ifndef TAXI_SOURCE_DIR
#error "TAXI_SOURCE_DIR must name the repository"
#endif

namespace {

using host::HostAddress;
using host::HostVersion;
using host::Outcome;
using host::OutcomeKind;
using report::LoadFacts;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Reads the first line of the VERSION file, without its line end. If the file cannot be opened the
// result is an empty string, which the first test checks for before it compares anything.
std::string VersionFile() {
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/VERSION");
    std::string version;
    std::getline(file, version);
    return version;
}

// Builds the facts of a start with fixed paths, time and module base. The pad's outcome, the other
// copy's path and version and the unrestored site keep their defaults, so a test that needs one
// sets it on the returned copy.
LoadFacts Facts(Outcome outcome, HostVersion build = HostVersion::Build100) {
    LoadFacts facts;
    facts.pluginPath = "C:\\Games\\City\\TaxiService.asi";
    facts.programPath = "C:\\Games\\City\\game.exe";
    facts.startedAt = "2026-12-18 18:40:12";
    facts.outcome = outcome;
    facts.build = build;
    facts.moduleBase = 0x400000;
    return facts;
}

// An attached start has six lines before the settings: version, plug-in, program, found, attached
// and pad. The two lines handed in therefore land at 6 and 7, which makes eight.
TEST(LoadReport, TheFirstLinesNameTheVersionTheTimeThisCopyAndTheProgram) {
    const std::string version = VersionFile();
    ASSERT_FALSE(version.empty());
    // The version built into the plug-in must equal the VERSION file, so changing one without the
    // other fails here.
    EXPECT_EQ(report::PluginVersion(), version);
    const std::vector<std::string> lines =
        report::LoadReportLines(Facts({OutcomeKind::Attached}), {"settings: one", "keys: two"});
    // The size is asserted, not merely expected, because the lines below index into the vector and
    // a shorter one would be read past its end.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Taxi Service " + version + ", started 2026-12-18 18:40:12");
    EXPECT_EQ(lines[1], "plug-in: C:\\Games\\City\\TaxiService.asi");
    EXPECT_EQ(lines[2], "program: C:\\Games\\City\\game.exe");
    EXPECT_EQ(lines[6], "settings: one");
    EXPECT_EQ(lines[7], "keys: two");
}

// From the "found:" line on, with the settings' lines handed in: every outcome's lines, and
// the settings' lines only where this copy's settings are in force.
TEST(LoadReport, EachOutcomeSaysWhatWasFoundWhatWasAttachedAndWhatToDo) {
    // The lines are those after the version, plug-in and program lines, which are the same for
    // every outcome and are left out of the comparison.
    struct Case {
        LoadFacts facts;
        std::vector<std::string> lines;
    };
    // An outcome is written as its kind, the address concerned and a detail whose meaning depends
    // on the kind. Here the detail is 0x90, the byte found where a call's 0xE8 was expected; for
    // SiteProtected it is the page's protection.
    const LoadFacts notACall = Facts({OutcomeKind::SiteNotACall, 0x48E49B, 0x90});
    const LoadFacts unreadable = Facts({OutcomeKind::SiteUnreadable, 0x582E6C});
    const LoadFacts unwritable = Facts({OutcomeKind::SiteNotWritable, 0x48C26B});
    const LoadFacts changed = Facts({OutcomeKind::SiteChanged, 0x48E420});
    const LoadFacts noStub = Facts({OutcomeKind::NoStub, 0x582E6C});
    // A call site in a page kept closed, named with its protection as Windows names it.
    const LoadFacts closed = Facts({OutcomeKind::SiteProtected, 0x48E420, 0x01});
    // 0x120 is 0x100 | 0x20, so the line must name both PAGE_GUARD and PAGE_EXECUTE_READ, with the
    // base protection first.
    const LoadFacts guarded =
        Facts({OutcomeKind::SiteProtected, 0x48E4E0, 0x120}, HostVersion::Build110);
    const LoadFacts notCode = Facts({OutcomeKind::SiteProtected, 0x582E6C, 0x02});
    const std::string other = "C:\\Games\\City\\scripts\\TaxiService.asi";
    // Makes the facts of a start that met another copy. The advice depends on comparing the other
    // version with this one: 1.0.9 must be older than the VERSION file and 99.0.0 newer, or the
    // cases below expect the wrong advice. An empty version gives advice that names no older copy.
    const auto copy = [&](OutcomeKind outcome, std::string version, std::string path) {
        LoadFacts facts = Facts({outcome}, HostVersion::Unknown);
        facts.otherCopyPath = std::move(path);
        facts.otherCopyVersion = std::move(version);
        return facts;
    };
    // This copy's version against the other's: one older, one newer, by every part.
    const std::string ours = VersionFile();
    const std::string stayOut =
        "inactive: this copy stays out of the way; nothing attached, and its settings file is "
        "not used";
    LoadFacts notTheGame = Facts({OutcomeKind::NotTheGame}, HostVersion::Unknown);
    // A base other than the one Facts sets shows that the found line prints the base from the
    // facts and not a constant.
    notTheGame.moduleBase = 0x10000000;
    const std::string known = "known: builds 100, 110 and 120 of the game's executable";
    const std::string check =
        "to do: nothing, if this program is not the game (a launcher, a tool, another game); if "
        "it is the game, check that its build is one of those and that its executable is not "
        "modified (a patch, a crack or a no-CD fix changes the code the plug-in looks for)";
    // No pad site was tried in these facts.
    const std::string padNotAttached = "pad: controller buttons off: not attached";
    const std::string settings = "settings: s";
    const std::string keys = "keys: k";

    // The pad line appears only in the Attached cases, and the settings and keys lines are missing
    // for NotTheGame, AnotherCopy, OlderCopy and UnreadableHeader. NotAttached keeps them,
    // although nothing was attached there either.
    const Case cases[] = {
        {Facts({OutcomeKind::Attached}),
         {"found: build 100, module base 0x00400000",
          "attached: 6 call sites of 4 events; the service runs", padNotAttached, settings, keys}},
        {Facts({OutcomeKind::Attached}, HostVersion::Build120),
         {"found: build 120, module base 0x00400000",
          "attached: 6 call sites of 4 events; the service runs", padNotAttached, settings, keys}},
        {Facts({OutcomeKind::Attached}, HostVersion::Build110),
         {"found: build 110, module base 0x00400000",
          "attached: 6 call sites of 4 events; the service runs", padNotAttached, settings, keys}},
        {notTheGame,
         {"found: not the game (no known build), module base 0x10000000",
          "inactive: nothing attached", known, check}},
        {notACall,
         {"found: build 100, module base 0x00400000",
          "inactive: the call site at 0x0048E49B holds 0x90, not a call (0xE8); nothing attached",
          settings, keys}},
        {unreadable,
         {"found: build 100, module base 0x00400000",
          "inactive: the call site at 0x00582E6C cannot be read; nothing attached", settings,
          keys}},
        {unwritable,
         {"found: build 100, module base 0x00400000",
          "inactive: the call site at 0x0048C26B cannot be written; nothing attached", settings,
          keys}},
        {changed,
         {"found: build 100, module base 0x00400000",
          "inactive: the call site at 0x0048E420 changed while it was patched; nothing attached",
          settings, keys}},
        {noStub,
         {"found: build 100, module base 0x00400000",
          "inactive: no stub of ours could be made for the call site at 0x00582E6C; nothing "
          "attached",
          settings, keys}},
        {closed,
         {"found: build 100, module base 0x00400000",
          "inactive: the call site at 0x0048E420 lies in a page that is PAGE_NOACCESS, not open "
          "code; nothing attached",
          settings, keys}},
        {guarded,
         {"found: build 110, module base 0x00400000",
          "inactive: the call site at 0x0048E4E0 lies in a page that is PAGE_EXECUTE_READ | "
          "PAGE_GUARD, not open code; nothing attached",
          settings, keys}},
        {notCode,
         {"found: build 100, module base 0x00400000",
          "inactive: the call site at 0x00582E6C lies in a page that is PAGE_READONLY, not open "
          "code; nothing attached",
          settings, keys}},
        {Facts({OutcomeKind::OutOfMemory}),
         {"found: build 100, module base 0x00400000",
          "inactive: memory ran out while loading; nothing attached", settings, keys}},
        {copy(OutcomeKind::AnotherCopy, "", other),
         {"found: another copy already running: " + other, stayOut,
          "to do: keep one copy: delete this one (" + ours + ") or the one at " + other +
              " (its file properties show its version); keep the newer"}},
        {copy(OutcomeKind::AnotherCopy, "1.0.9", other),
         {"found: another copy already running: " + other + " (1.0.9)", stayOut,
          "to do: delete the older copy at " + other + " (1.0.9) and keep this one (" + ours +
              "); this one serves from the next start"}},
        {copy(OutcomeKind::AnotherCopy, "99.0.0", other),
         {"found: another copy already running: " + other + " (99.0.0)", stayOut,
          "to do: delete this copy (" + ours + "); keep the newer one at " + other +
              " (99.0.0), which serves"}},
        {copy(OutcomeKind::AnotherCopy, ours, other),
         {"found: another copy already running: " + other + " (" + ours + ")", stayOut,
          "to do: delete this copy; the one at " + other + " is the same version (" + ours +
              ") and serves"}},
        // Found by its stubs at the call sites rather than by its marker: no path to name.
        {copy(OutcomeKind::AnotherCopy, "", ""),
         {"found: another copy already running: the call sites lead into its stubs", stayOut,
          "to do: keep one copy of the plug-in: look for another of its .asi files in the game "
          "folder and in scripts/"}},
        {copy(OutcomeKind::OlderCopy, "1.0.0", "C:\\Games\\City\\TaxiService-1.0.asi"),
         {"found: an older copy (1.0.0) serves at C:\\Games\\City\\TaxiService-1.0.asi: delete it",
          "inactive: this copy stays out of the way while the older one serves, on its default "
          "keys; nothing attached, and this copy's settings file is not used",
          "to do: delete C:\\Games\\City\\TaxiService-1.0.asi and keep this copy (" + ours +
              "); this one serves from the next start"}},
        {Facts({OutcomeKind::UnreadableHeader}, HostVersion::Unknown),
         {"found: the program's header is unreadable, module base 0x00400000",
          "inactive: nothing attached"}},
        {Facts({OutcomeKind::NotAttached}),
         {"found: build 100, module base 0x00400000", "inactive: nothing attached", settings,
          keys}},
    };
    for (const Case& c : cases) {
        // The same two settings lines are handed in for every case, so where a case does not
        // expect them it is LoadReportLines that must have dropped them.
        const std::vector<std::string> lines = report::LoadReportLines(c.facts, {settings, keys});
        ASSERT_GE(lines.size(), 3u);
        // Comparing the whole tail, rather than single lines, also catches an extra line or a
        // wrong order. The assertion before it keeps begin() + 3 within the vector.
        EXPECT_THAT(std::vector<std::string>(lines.begin() + 3, lines.end()),
                    ElementsAreArray(c.lines))
            << c.lines[1];
    }
}

// The parts compare as numbers, not as text: 1.9.2 comes before 1.10.0 because 9 is less than 10,
// while a text comparison would put "1.10.0" first.
TEST(LoadReport, VersionsCompareByEachNumber) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Zero stands both for equal versions and for a pair that has no order, so a caller cannot
    // tell the two apart from the result. "1.0.x" against "1.1.0" gives 0 although the second
    // numbers already differ: a malformed part anywhere voids the comparison. "1.0.999999" is
    // refused as well, despite having three numbers.
    const Case cases[] = {
        {"1.0.0", "1.1.0", -1},
        {"1.1.0", "1.0.0", 1},
        {"1.1.0", "1.1.0", 0},
        {"1.9.2", "1.10.0", -1},
        {"2.0.0", "1.99.99", 1},
        {"1.1.1", "1.1.0", 1},
        // Not a version: no order.
        {"", "1.0.0", 0},
        {"1.0", "1.1.0", 0},
        {"1.0.0.0", "1.1.0", 0},
        {"1..0", "1.1.0", 0},
        {"1.0.x", "1.1.0", 0},
        {"1.0.999999", "1.1.0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report::CompareVersions(c.a, c.b), c.order) << c.a << " against " << c.b;
    }
}

TEST(LoadReport, ThePadLineSaysWhetherTheControllerButtonsReachTheService) {
    // The call lies 0x1B bytes into the pad update. An outcome names the update's own address when
    // no single call was settled on, and the call's address once one was found.
    const HostAddress update = 0x492720;
    const HostAddress call = 0x49273B;
    // For the pad the third value is the number of capture calls found, which the SeveralCalls
    // line prints. The last case is a default Outcome, which must read as not attached rather than
    // as a failure at some address.
    const struct {
        Outcome pad;
        const char* line;
    } cases[] = {
        {{OutcomeKind::Attached, call, 1},
         "pad: controller buttons on (capture call at 0x0049273B)"},
        {{OutcomeKind::NoCaptureCall, update, 0},
         "pad: controller buttons off: no call of the capture in the pad update at 0x00492720"},
        {{OutcomeKind::SeveralCalls, update, 2},
         "pad: controller buttons off: 2 calls of the capture in the pad update at 0x00492720"},
        {{OutcomeKind::SiteUnreadable, update, 0},
         "pad: controller buttons off: the pad update at 0x00492720 cannot be read"},
        {{OutcomeKind::SiteNotWritable, call, 1},
         "pad: controller buttons off: the capture call at 0x0049273B cannot be written"},
        {{OutcomeKind::SiteChanged, call, 1},
         "pad: controller buttons off: the capture call at 0x0049273B changed while it was "
         "patched"},
        {{OutcomeKind::NoStub, call, 1},
         "pad: controller buttons off: no stub of ours could be made for the capture call at "
         "0x0049273B"},
        {{}, "pad: controller buttons off: not attached"},
    };
    for (const auto& c : cases) {
        // The start itself is Attached in every case, so the loop also shows that a pad failure
        // leaves the service's own line unchanged and changes only the line after it.
        LoadFacts facts = Facts({OutcomeKind::Attached});
        facts.pad = c.pad;
        const std::vector<std::string> lines = report::LoadReportLines(facts, {"settings: one"});
        ASSERT_EQ(lines.size(), 7u) << c.line;
        EXPECT_EQ(lines[4], "attached: 6 call sites of 4 events; the service runs");
        EXPECT_EQ(lines[5], c.line);
        EXPECT_EQ(lines[6], "settings: one") << "the settings follow the pad line";
    }
}

TEST(LoadReport, ACodeProtectionNotPutBackIsWarnedOfWhateverTheOutcome) {
    // One outcome with a pad line and one without are tried, because the warning comes after the
    // pad line and its index moves with it.
    for (const OutcomeKind outcome : {OutcomeKind::Attached, OutcomeKind::SiteChanged}) {
        LoadFacts facts = Facts({outcome, 0x48E420});
        // This address differs from the outcome's own site, 0x48E420, so the warning can only pass
        // by naming the site whose protection was not restored.
        facts.unrestoredSite = 0x582E6C;
        const std::vector<std::string> lines = report::LoadReportLines(facts, {"settings: one"});
        // An attached start says what became of the controller's buttons first.
        const std::size_t warning = outcome == OutcomeKind::Attached ? 6 : 5;
        // The warning must be followed by exactly the one settings line: 6 + 2 = 8 lines for an
        // attached start, 5 + 2 = 7 for the other.
        ASSERT_EQ(lines.size(), warning + 2) << lines[4];
        EXPECT_EQ(lines[warning],
                  "warning: the protection of the code at 0x00582E6C could not be put back after "
                  "the write");
        EXPECT_EQ(lines[warning + 1], "settings: one");
    }
    // With unrestoredSite left at its default and no settings handed in, only the six lines of a
    // plain attached start remain.
    EXPECT_EQ(report::LoadReportLines(Facts({OutcomeKind::Attached}), {}).size(), 6u)
        << "no warning while every protection was put back";
}

TEST(LoadReport, ProtectionsAreNamedAsWindowsNamesThem) {
    // A value is split into one base protection and its modifier bits, joined with " | ". For
    // example 0x140 is 0x40 | 0x100, so PAGE_EXECUTE_READWRITE comes first and PAGE_GUARD after
    // it.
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
    for (const auto& c : cases) EXPECT_EQ(report::ProtectionName(c.protection), c.name);
}

TEST(LoadReport, TheFileHoldsEachLineEndedWithCrLf) {
    // The last line is ended like the others, so text added later would start on a line of its
    // own. An empty list gives an empty text, not a lone line end.
    EXPECT_EQ(report::LoadReportText({"one", "two"}), "one\r\ntwo\r\n");
    EXPECT_EQ(report::LoadReportText({}), "");
}

// A stub for every site, at addresses of its own.
struct PlainStubs final : host::SiteStubs {
    std::optional<Stub> Take(std::size_t siteIndex, HostAddress target) override {
        // Stubs sit 16 bytes apart, so site 2 gets 0x10001020 and no two sites share an address. A
        // stub is handed out for every request, so a start built on this cannot end in NoStub.
        return Stub{static_cast<HostAddress>(0x10001000 + 16 * siteIndex), target};
    }
    void Give(std::size_t, bool) override {}
};

// The attachment's own account of a start, as the plug-in hands it to the report.
struct Start {
    // Members are built in the order they are declared, not the order written here, so code and
    // stubs must stay declared above attachment, which is handed both.
    explicit Start(HostVersion build)
        : version(build), code(0x400000, 0x1A0000), attachment(code, build, 0x400000, stubs) {
        // Each site gets a well-formed call to 0x401000, encoded for that site's own address
        // because a call's operand is relative. Without this no site would hold the call that
        // attaching looks for, and the start would stop at the first one.
        for (std::size_t i = 0; i < host::callSiteCount; ++i) {
            const HostAddress site = attachment.SiteAddress(i);
            code.Poke(site, host::EncodeCall(site, 0x401000));
        }
    }
    // As the service's construction does it.
    LoadFacts Subscribe() {
        // Every event is subscribed before the facts are taken, since a site can belong to any of
        // them and the outcome is settled only after the last. The handlers are empty because
        // nothing here fires an event.
        for (int e = 0; e < host::hostEventCount; ++e) {
            attachment.Subscribe(static_cast<host::HostEvent>(e), host::Handler::Closure([] {}));
        }
        return report::FactsOf({version, 0x400000}, attachment);
    }
    HostVersion version;
    sim::FakeCodeMemory code;
    PlainStubs stubs;
    host::Attachment attachment;  // last: it puts its sites back while the image still exists
};

// Each case damages one site of an otherwise good image and follows the result through both steps:
// the outcome the attachment records, and the sentence the report makes of it.
TEST(LoadReport, TheAttachmentTellsTheSiteAndWhatStoppedIt) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; a
        // capturing one would not convert. The first of them overwrites five bytes, the length of
        // a near call, and the outcome reports the first byte, 0x90.
        void (*spoil)(sim::FakeCodeMemory&);
        Outcome outcome;
        const char* line;
    } cases[] = {
        {"the process event's site, patched last, holds no call",
         [](sim::FakeCodeMemory& code) {
             code.Poke(0x48E49B, std::vector<std::uint8_t>{0x90, 0x90, 0x90, 0x90, 0x90});
         },
         {OutcomeKind::SiteNotACall, 0x48E49B, 0x90},
         "inactive: the call site at 0x0048E49B holds 0x90, not a call (0xE8); nothing attached"},
        {"the ped-cache site cannot be read",
         [](sim::FakeCodeMemory& code) { code.FailReadsAt(0x582E6C); },
         {OutcomeKind::SiteUnreadable, 0x582E6C},
         "inactive: the call site at 0x00582E6C cannot be read; nothing attached"},
        {"the reset event's second site cannot be written",
         [](sim::FakeCodeMemory& code) { code.FailWritesAt(0x48C26B); },
         {OutcomeKind::SiteNotWritable, 0x48C26B},
         "inactive: the call site at 0x0048C26B cannot be written; nothing attached"},
    };
    for (const auto& c : cases) {
        // A fresh image and attachment for each case keep one case's damage from reaching the
        // next.
        Start start(HostVersion::Build100);
        // The damage must come after the constructor, which writes a call into every site and
        // would overwrite it, and before Subscribe, which patches the sites.
        c.spoil(start.code);

        const LoadFacts facts = start.Subscribe();

        EXPECT_EQ(facts.outcome, c.outcome) << c.what;
        EXPECT_EQ(report::LoadReportLines(facts, {})[4], c.line) << c.what;
    }
}

TEST(LoadReport, AnAttachedStartTellsItsBuildItsBaseAndItsPadSite) {
    Start attached(HostVersion::Build100);
    // No site is damaged, so the six call sites attach and the outcome carries neither an address
    // nor a detail.
    const LoadFacts facts = attached.Subscribe();
    // The pad site is reported apart from this outcome: the service counts as attached even
    // though, as checked below, the pad update holds no capture call.
    EXPECT_EQ(facts.outcome, Outcome{OutcomeKind::Attached});
    EXPECT_EQ(facts.build, HostVersion::Build100);
    EXPECT_EQ(facts.moduleBase, 0x400000u);
    // The image's pad update holds no call at all.
    EXPECT_EQ(facts.pad, (Outcome{OutcomeKind::NoCaptureCall, 0x492720, 0}));
    EXPECT_EQ(report::LoadReportLines(facts, {})[5],
              "pad: controller buttons off: no call of the capture in the pad update at "
              "0x00492720");
}

}  // namespace
