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

std::string VersionFile() {
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/VERSION");
    std::string version;
    std::getline(file, version);
    return version;
}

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

TEST(LoadReport, TheFirstLinesNameTheVersionTheTimeThisCopyAndTheProgram) {
    const std::string version = VersionFile();
    ASSERT_FALSE(version.empty());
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

TEST(LoadReport, EachOutcomeSaysWhatWasFoundAndWhatWasAttached) {
    struct Case {
        LoadFacts facts;
        const char* found;
        const char* result;
    };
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
    LoadFacts anotherCopy = Facts(LoadOutcome::AnotherCopy, HostVersion::Unknown);
    anotherCopy.otherCopyPath = "C:\\Games\\City\\scripts\\TaxiService.asi";
    LoadFacts notTheGame = Facts(LoadOutcome::NotTheGame, HostVersion::Unknown);
    notTheGame.moduleBase = 0x10000000;
    LoadFacts badHeader = Facts(LoadOutcome::UnreadableHeader, HostVersion::Unknown);

    const Case cases[] = {
        {Facts(LoadOutcome::Attached), "found: build 100, module base 0x00400000",
         "attached: 6 call sites of 4 events; the service runs"},
        {Facts(LoadOutcome::Attached, HostVersion::Build120),
         "found: build 120, module base 0x00400000",
         "attached: 6 call sites of 4 events; the service runs"},
        {Facts(LoadOutcome::Attached, HostVersion::Build110),
         "found: build 110, module base 0x00400000",
         "attached: 6 call sites of 4 events; the service runs"},
        {notTheGame, "found: not the game (no known build), module base 0x10000000",
         "inactive: nothing attached"},
        {notACall, "found: build 100, module base 0x00400000",
         "inactive: the call site at 0x0048E49B holds 0x90, not a call (0xE8); nothing attached"},
        {unreadable, "found: build 100, module base 0x00400000",
         "inactive: the call site at 0x00582E6C cannot be read; nothing attached"},
        {unwritable, "found: build 100, module base 0x00400000",
         "inactive: the call site at 0x0048C26B cannot be written; nothing attached"},
        {changed, "found: build 100, module base 0x00400000",
         "inactive: the call site at 0x0048E420 changed while it was patched; nothing attached"},
        {noStub, "found: build 100, module base 0x00400000",
         "inactive: no stub of ours could be made for the call site at 0x00582E6C; nothing "
         "attached"},
        {anotherCopy,
         "found: another copy already running: C:\\Games\\City\\scripts\\TaxiService.asi",
         "inactive: this copy stays out of the way; nothing attached"},
        {badHeader, "found: the program's header is unreadable, module base 0x00400000",
         "inactive: nothing attached"},
        {Facts(LoadOutcome::NotAttached), "found: build 100, module base 0x00400000",
         "inactive: nothing attached"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = host::LoadReportLines(c.facts, {});
        // A service that runs says, on a line of its own, whether the controller reaches it.
        const bool runs = c.facts.outcome == LoadOutcome::Attached;
        ASSERT_EQ(lines.size(), runs ? 6u : 5u) << host::ToString(c.facts.outcome);
        EXPECT_EQ(lines[3], c.found) << host::ToString(c.facts.outcome);
        EXPECT_EQ(lines[4], c.result) << host::ToString(c.facts.outcome);
    }
}

TEST(LoadReport, ThePadLineSaysWhetherTheControllerButtonsReachTheService) {
    struct Case {
        host::PadStatus pad;
        std::size_t calls;
        const char* line;
    };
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
        facts.padSite = c.pad == host::PadStatus::NoCaptureCall ||
                                c.pad == host::PadStatus::SeveralCalls ||
                                c.pad == host::PadStatus::Unreadable
                            ? host::none
                            : 0x49273B;
        const std::vector<std::string> lines = host::LoadReportLines(facts, {"settings: one"});
        ASSERT_EQ(lines.size(), 7u) << host::ToString(c.pad);
        EXPECT_EQ(lines[4], "attached: 6 call sites of 4 events; the service runs");
        EXPECT_EQ(lines[5], c.line);
        EXPECT_EQ(lines[6], "settings: one") << "the settings follow the pad line";
    }
}

TEST(LoadReport, OutcomesHaveNamesOfTheirOwn) {
    std::set<std::string> names;
    for (int o = 0; o <= static_cast<int>(LoadOutcome::NotAttached); ++o) {
        const std::string name = host::ToString(static_cast<LoadOutcome>(o));
        EXPECT_NE(name, "unknown");
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_STREQ(host::ToString(LoadOutcome::AnotherCopy), "another copy already running");
    EXPECT_STREQ(host::ToString(LoadOutcome::UnreadableHeader), "unreadable header");
}

TEST(LoadReport, TheFileHoldsEachLineEndedWithCrLf) {
    EXPECT_EQ(host::LoadReportText({"one", "two"}), "one\r\ntwo\r\n");
    EXPECT_EQ(host::LoadReportText({}), "");
}

// A stub for every site, at addresses of its own.
struct PlainStubs final : host::SiteStubs {
    std::optional<Stub> Take(std::size_t siteIndex, HostAddress target) override {
        return Stub{static_cast<HostAddress>(0x10001000 + 16 * siteIndex), target};
    }
    void Give(std::size_t, bool) override {}
};

// The attachment's own account of a start, as the plug-in hands it to the report.
struct Start {
    explicit Start(HostVersion build)
        : version(build), code(0x400000, 0x1A0000), attachment(code, build, 0x400000, stubs) {
        for (std::size_t i = 0; i < host::callSiteCount; ++i) {
            const HostAddress site = attachment.SiteAddress(i);
            code.Poke(site, host::EncodeCall(site, 0x401000));
        }
    }
    // As the service's construction does it.
    LoadFacts Subscribe() {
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
    start.code.Poke(0x48E49B, nops);  // the process event's site, patched last

    const LoadFacts facts = start.Subscribe();

    EXPECT_EQ(facts.outcome, LoadOutcome::SiteNotACall);
    EXPECT_EQ(facts.site, 0x48E49Bu);
    EXPECT_EQ(facts.siteByte, 0x90);
    EXPECT_EQ(host::LoadReportLines(facts, {})[4],
              "inactive: the call site at 0x0048E49B holds 0x90, not a call (0xE8); nothing "
              "attached");
}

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
    EXPECT_EQ(facts.site, host::none);
}

}  // namespace
