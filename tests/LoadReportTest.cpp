// The load report's lines for every outcome a start can have, and the facts the attachment
// hands it: the build, the module base, the site that stopped it and the byte found there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "host/LoadReport.h"
#include "tests/sim/FakeCodeMemory.h"

#ifndef TAXI_SOURCE_DIR
#error "TAXI_SOURCE_DIR must name the repository"
#endif

namespace {

using host::AttachStatus;
using host::HostAddress;
using host::HostVersion;
using host::LoadFacts;
using host::LoadOutcome;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Takes only the first line of VERSION, without its line end. A file that cannot be opened gives
// an empty string rather than an error, so a caller that relies on the version has to check for
// that itself.
std::string VersionFile() {
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/VERSION");
    std::string version;
    std::getline(file, version);
    return version;
}

// The facts the tests share. The start time is fixed, so the report's first line can be compared
// as a whole. Fields not set here keep the defaults of LoadFacts, and each test sets only those
// its own outcome needs: the site, the byte, the pad or the other copy.
LoadFacts Facts(LoadOutcome outcome, HostVersion build = HostVersion::Build100) {
    LoadFacts facts;
    facts.pluginPath = "C:\\Games\\City\\TaxiService.asi";
    facts.programPath = "C:\\Games\\City\\game.exe";
    facts.startedAt = "2026-12-18 18:40:12";
    facts.outcome = outcome;
    facts.build = build;
    facts.moduleBase = 0x400000;
    return facts;
}

// The eight lines are three of heading (0 to 2), then what was found, what was attached and the
// pad's state (3 to 5), then the two lines handed in, unchanged and in the order given (6 and 7).
TEST(LoadReport, TheFirstLinesNameTheVersionTheTimeThisCopyAndTheProgram) {
    const std::string version = VersionFile();
    // Without this stop, an unreadable VERSION file and an empty built-in version would agree with
    // each other and the comparison below would prove nothing.
    ASSERT_FALSE(version.empty());
    // Ties the version built into the plug-in to the VERSION file: changing one without the other
    // fails here.
    EXPECT_EQ(host::PluginVersion(), version);
    const std::vector<std::string> lines =
        host::LoadReportLines(Facts(LoadOutcome::Attached), {"settings: one", "keys: two"});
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
    // One start and all that must follow the three heading lines. The list is complete and in
    // order, so a line too many, such as settings under an outcome that leaves them out, fails as
    // surely as a missing one.
    struct Case {
        LoadFacts facts;
        std::vector<std::string> lines;
    };
    // Each of these outcomes stops at one call site, and the report has to print that address from
    // the facts. The sites vary between the outcomes, so a line with a fixed address would not
    // pass. Only SiteNotACall also prints the byte found, hence siteByte is set here alone.
    LoadFacts notACall = Facts(LoadOutcome::SiteNotACall);
    notACall.site = 0x48E49B;
    notACall.siteByte = 0x90;
    LoadFacts unreadable = Facts(LoadOutcome::SiteUnreadable);
    unreadable.site = 0x582E6C;
    LoadFacts unwritable = Facts(LoadOutcome::SiteNotWritable);
    unwritable.site = 0x48C26B;
    LoadFacts changed = Facts(LoadOutcome::SiteChanged);
    changed.site = 0x48E420;
    LoadFacts noStub = Facts(LoadOutcome::NoStub);
    noStub.site = 0x582E6C;
    const std::string other = "C:\\Games\\City\\scripts\\TaxiService.asi";
    // Takes the version before the path. Both are strings, so swapped arguments would still
    // compile and only show up as wrong lines. An empty version means the other copy was found but
    // its version is not known; an empty path as well means there is nothing to name but its
    // stubs.
    const auto copy = [&](LoadOutcome outcome, std::string version, std::string path) {
        LoadFacts facts = Facts(outcome, HostVersion::Unknown);
        facts.otherCopyPath = std::move(path);
        facts.otherCopyVersion = std::move(version);
        return facts;
    };
    // This copy's version against the other's: one older, one newer, by every part.
    const std::string ours = VersionFile();
    // Shared by the five AnotherCopy rows. The OlderCopy row spells out a line of its own, because
    // there the older copy goes on serving with its default keys.
    const std::string stayOut =
        "inactive: this copy stays out of the way; nothing attached, and its settings file is "
        "not used";
    // A module base unlike the 0x400000 of the other rows shows that the "found:" line prints the
    // base it was given.
    LoadFacts notTheGame = Facts(LoadOutcome::NotTheGame, HostVersion::Unknown);
    notTheGame.moduleBase = 0x10000000;
    const std::string known = "known: builds 100, 110 and 120 of the game's executable";
    const std::string check =
        "to do: nothing, if this program is not the game (a launcher, a tool, another game); if "
        "it is the game, check that its build is one of those and that its executable is not "
        "modified (a patch, a crack or a no-CD fix changes the code the plug-in looks for)";
    // No pad site was tried in these facts.
    const std::string padNotAttached = "pad: controller buttons off: not attached";
    // The report passes these through as they are, so short texts are enough. A row that ends with
    // both expects this copy's settings to be in force; a row without them expects the report to
    // drop them although they were handed in.
    const std::string settings = "settings: s";
    const std::string keys = "keys: k";

    // The AnotherCopy rows choose their advice by comparing versions: 1.0.9 has to be older than
    // this copy and 99.0.0 newer, so they hold only while VERSION lies between the two. The same
    // version, an unknown version and an unknown path each have their own advice. The three
    // Attached rows differ in the build alone.
    const Case cases[] = {
        {Facts(LoadOutcome::Attached),
         {"found: build 100, module base 0x00400000",
          "attached: 6 call sites of 4 events; the service runs", padNotAttached, settings, keys}},
        {Facts(LoadOutcome::Attached, HostVersion::Build120),
         {"found: build 120, module base 0x00400000",
          "attached: 6 call sites of 4 events; the service runs", padNotAttached, settings, keys}},
        {Facts(LoadOutcome::Attached, HostVersion::Build110),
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
        {copy(LoadOutcome::AnotherCopy, "", other),
         {"found: another copy already running: " + other, stayOut,
          "to do: keep one copy: delete this one (" + ours + ") or the one at " + other +
              " (its file properties show its version); keep the newer"}},
        {copy(LoadOutcome::AnotherCopy, "1.0.9", other),
         {"found: another copy already running: " + other + " (1.0.9)", stayOut,
          "to do: delete the older copy at " + other + " (1.0.9) and keep this one (" + ours +
              "); this one serves from the next start"}},
        {copy(LoadOutcome::AnotherCopy, "99.0.0", other),
         {"found: another copy already running: " + other + " (99.0.0)", stayOut,
          "to do: delete this copy (" + ours + "); keep the newer one at " + other +
              " (99.0.0), which serves"}},
        {copy(LoadOutcome::AnotherCopy, ours, other),
         {"found: another copy already running: " + other + " (" + ours + ")", stayOut,
          "to do: delete this copy; the one at " + other + " is the same version (" + ours +
              ") and serves"}},
        {copy(LoadOutcome::AnotherCopy, "", ""),
         {"found: another copy already running: the call sites lead into its stubs", stayOut,
          "to do: keep one copy of the plug-in: look for another of its .asi files in the game "
          "folder and in scripts/"}},
        {copy(LoadOutcome::OlderCopy, "1.0.0", "C:\\Games\\City\\TaxiService-1.0.asi"),
         {"found: an older copy (1.0.0) serves at C:\\Games\\City\\TaxiService-1.0.asi: delete it",
          "inactive: this copy stays out of the way while the older one serves, on its default "
          "keys; nothing attached, and this copy's settings file is not used",
          "to do: delete C:\\Games\\City\\TaxiService-1.0.asi and keep this copy (" + ours +
              "); this one serves from the next start"}},
        {Facts(LoadOutcome::UnreadableHeader, HostVersion::Unknown),
         {"found: the program's header is unreadable, module base 0x00400000",
          "inactive: nothing attached"}},
        {Facts(LoadOutcome::NotAttached),
         {"found: build 100, module base 0x00400000", "inactive: nothing attached", settings,
          keys}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = host::LoadReportLines(c.facts, {settings, keys});
        // Stops before the range below is built: with fewer than three lines, begin() + 3 would
        // point past the end of the vector.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_THAT(std::vector<std::string>(lines.begin() + 3, lines.end()),
                    ElementsAreArray(c.lines))
            << host::ToString(c.facts.outcome) << " " << c.facts.otherCopyVersion;
    }
}

// The result is -1 when the first version is older, 1 when it is newer and 0 otherwise. Parts are
// compared as numbers, not as text: 1.9.2 comes before 1.10.0 because 9 is less than 10, though as
// characters "9" sorts after "1".
TEST(LoadReport, VersionsCompareByEachNumber) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // A result of 0 covers two cases, equal versions and text that does not count as a version, so
    // a caller that must tell them apart has to look at the text as well. Exactly three numeric
    // parts are needed: two, four, an empty part or a letter give no order, and neither does a
    // part as large as 999999.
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
        EXPECT_EQ(host::CompareVersions(c.a, c.b), c.order) << c.a << " against " << c.b;
    }
}

// Each status has its own wording. The pad's buttons can be off while the service itself runs, so
// all these starts are Attached and differ only in the pad facts.
TEST(LoadReport, ThePadLineSaysWhetherTheControllerButtonsReachTheService) {
    struct Case {
        host::PadStatus pad;
        std::size_t calls;
        const char* line;
    };
    // The number of calls shows up in the SeveralCalls line alone. The three statuses without a
    // single call to point at name the pad update, 0x00492720; the others name the capture call
    // inside it, 0x0049273B.
    const Case cases[] = {
        {host::PadStatus::Attached, 1, "pad: controller buttons on (capture call at 0x0049273B)"},
        {host::PadStatus::NoCaptureCall, 0,
         "pad: controller buttons off: no call of the capture in the pad update at 0x00492720"},
        {host::PadStatus::SeveralCalls, 2,
         "pad: controller buttons off: 2 calls of the capture in the pad update at 0x00492720"},
        {host::PadStatus::Unreadable, 0,
         "pad: controller buttons off: the pad update at 0x00492720 cannot be read"},
        {host::PadStatus::SiteNotWritable, 1,
         "pad: controller buttons off: the capture call at 0x0049273B cannot be written"},
        {host::PadStatus::SiteChanged, 1,
         "pad: controller buttons off: the capture call at 0x0049273B changed while it was "
         "patched"},
        {host::PadStatus::NoStub, 1,
         "pad: controller buttons off: no stub of ours could be made for the capture call at "
         "0x0049273B"},
    };
    for (const Case& c : cases) {
        LoadFacts facts = Facts(LoadOutcome::Attached);
        facts.pad = c.pad;
        facts.padCaptureCalls = c.calls;
        facts.padUpdate = 0x492720;
        // With no call, several calls or unreadable code there is no one site to patch, so the
        // facts carry none. A line that printed the site instead of the pad update would then not
        // match.
        facts.padSite = c.pad == host::PadStatus::NoCaptureCall ||
                                c.pad == host::PadStatus::SeveralCalls ||
                                c.pad == host::PadStatus::Unreadable
                            ? host::none
                            : 0x49273B;
        const std::vector<std::string> lines = host::LoadReportLines(facts, {"settings: one"});
        ASSERT_EQ(lines.size(), 7u) << host::ToString(c.pad);
        // The line about the call sites stays the same whatever became of the pad.
        EXPECT_EQ(lines[4], "attached: 6 call sites of 4 events; the service runs");
        EXPECT_EQ(lines[5], c.line);
        EXPECT_EQ(lines[6], "settings: one") << "the settings follow the pad line";
    }
}

TEST(LoadReport, OutcomesHaveNamesOfTheirOwn) {
    std::set<std::string> names;
    // Walks the outcomes by number, which relies on their values running from 0 without a gap and
    // on NotAttached being the last. An outcome added after it would not be checked until this
    // bound is moved.
    for (int o = 0; o <= static_cast<int>(LoadOutcome::NotAttached); ++o) {
        const std::string name = host::ToString(static_cast<LoadOutcome>(o));
        EXPECT_NE(name, "unknown");
        // insert reports false in second when the name is already in the set, so two outcomes that
        // share a name fail here.
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_STREQ(host::ToString(LoadOutcome::AnotherCopy), "another copy already running");
    EXPECT_STREQ(host::ToString(LoadOutcome::UnreadableHeader), "unreadable header");
}

// The last line is ended like the others, and no lines at all give an empty text rather than a
// lone line end.
TEST(LoadReport, TheFileHoldsEachLineEndedWithCrLf) {
    EXPECT_EQ(host::LoadReportText({"one", "two"}), "one\r\ntwo\r\n");
    EXPECT_EQ(host::LoadReportText({}), "");
}

// A stub for every site, at addresses of its own.
struct PlainStubs final : host::SiteStubs {
    // Stubs lie 16 bytes apart, so no two sites share an address: site 0 gets 0x10001000 and site
    // 2 gets 0x10001020. It never returns an empty optional, so a start that uses it cannot end in
    // NoStub. The target is handed back as it came.
    std::optional<Stub> Take(std::size_t siteIndex, HostAddress target) override {
        return Stub{static_cast<HostAddress>(0x10001000 + 16 * siteIndex), target};
    }
    // Take reserves nothing, so there is nothing to release.
    void Give(std::size_t, bool) override {}
};

// The attachment's own account of a start, as the plug-in hands it to the report.
struct Start {
    // The image starts at 0x400000 and is 0x1A0000 long, so it reaches to 0x5A0000 and holds the
    // highest site used here, 0x582E6C. Each site of the build then receives a call to 0x401000,
    // so attaching succeeds unless a test changes the code before Subscribe.
    explicit Start(HostVersion build)
        : version(build), code(0x400000, 0x1A0000), attachment(code, build, 0x400000, stubs) {
        for (std::size_t i = 0; i < host::callSiteCount; ++i) {
            // The call is encoded for the site it is written to, because a near call stores the
            // distance to its target: the same target needs different bytes at each site.
            const HostAddress site = attachment.SiteAddress(i);
            code.Poke(site, host::EncodeCall(site, 0x401000));
        }
    }
    // As the service's construction does it.
    LoadFacts Subscribe() {
        // Every event gets a handler that does nothing. Nothing is taken from the calls
        // themselves: FactsOf reads afterwards what the attachment recorded, together with the
        // build and module base passed beside it.
        for (int e = 0; e < host::hostEventCount; ++e) {
            attachment.Subscribe(static_cast<host::HostEvent>(e), host::Handler::Closure([] {}));
        }
        return host::FactsOf({version, 0x400000}, attachment);
    }
    HostVersion version;
    sim::FakeCodeMemory code;
    PlainStubs stubs;
    host::Attachment attachment;  // last: it puts its sites back while the image still exists
};

TEST(LoadReport, TheAttachmentTellsTheSiteAndTheByteThatStoppedIt) {
    Start start(HostVersion::Build100);
    const std::uint8_t nops[] = {0x90, 0x90, 0x90, 0x90, 0x90};
    // Has to come after the constructor, which writes a call at every site, and before Subscribe,
    // which reads them. The five bytes replace the whole call instruction, its opcode and the four
    // bytes of its distance.
    start.code.Poke(0x48E49B, nops);  // the process event's site, patched last

    const LoadFacts facts = start.Subscribe();

    EXPECT_EQ(facts.outcome, LoadOutcome::SiteNotACall);
    EXPECT_EQ(facts.site, 0x48E49Bu);
    EXPECT_EQ(facts.siteByte, 0x90);
    // Index 4 is the line after the three headings and "found:". Here the facts come from a real
    // attempt to attach instead of being filled in by hand, so the address and the byte are
    // followed all the way into the text.
    EXPECT_EQ(host::LoadReportLines(facts, {})[4],
              "inactive: the call site at 0x0048E49B holds 0x90, not a call (0xE8); nothing "
              "attached");
}

// Most statuses keep their name as an outcome. The two that change are UnknownBuild, which becomes
// NotTheGame, and NotYetAttached, which becomes NotAttached.
TEST(LoadReport, AttachStatusesBecomeOutcomes) {
    EXPECT_EQ(host::OutcomeOf(AttachStatus::Attached), LoadOutcome::Attached);
    EXPECT_EQ(host::OutcomeOf(AttachStatus::UnknownBuild), LoadOutcome::NotTheGame);
    EXPECT_EQ(host::OutcomeOf(AttachStatus::SiteUnreadable), LoadOutcome::SiteUnreadable);
    EXPECT_EQ(host::OutcomeOf(AttachStatus::SiteNotACall), LoadOutcome::SiteNotACall);
    EXPECT_EQ(host::OutcomeOf(AttachStatus::SiteNotWritable), LoadOutcome::SiteNotWritable);
    EXPECT_EQ(host::OutcomeOf(AttachStatus::SiteChanged), LoadOutcome::SiteChanged);
    EXPECT_EQ(host::OutcomeOf(AttachStatus::NoStub), LoadOutcome::NoStub);
    EXPECT_EQ(host::OutcomeOf(AttachStatus::NotYetAttached), LoadOutcome::NotAttached);

    Start attached(HostVersion::Build100);
    const LoadFacts facts = attached.Subscribe();
    EXPECT_EQ(facts.outcome, LoadOutcome::Attached);
    EXPECT_EQ(facts.build, HostVersion::Build100);
    EXPECT_EQ(facts.moduleBase, 0x400000u);
    // Nothing stopped this start, so no site may be named; build and module base are still filled
    // in for the "found:" line.
    EXPECT_EQ(facts.site, host::none);
}

}  // namespace
