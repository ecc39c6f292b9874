// The event attachment against a simulated host image: which bytes it writes where and in
// which order, what it leaves alone, and what runs when the host reaches a patched site.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/Attach.h"
#include "tests/sim/FakeCodeMemory.h"

namespace {

using host::Attachment;
using host::AttachStatus;
using host::CallBytes;
using host::Handler;
using host::HostAddress;
using host::HostEvent;
using host::HostVersion;
using host::SiteState;
using sim::FakeCodeMemory;
using sim::Hex;
using Access = sim::FakeCodeMemory::Access;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The host function each site calls before we patch it, by site index, at the preferred base.
constexpr std::array<HostAddress, host::callSiteCount> hostFunctions{0x4B0010, 0x452A00, 0x48B100,
                                                                     0x48B200, 0x58F000, 0x48E600};
// Where our thunk for site i lies.
constexpr HostAddress Thunk(std::size_t siteIndex) {
    return static_cast<HostAddress>(0x10001000 + 0x10 * siteIndex);
}

std::vector<std::uint8_t> Bytes(const CallBytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A host image with a call to hostFunctions[i] at each site of its build, and an attachment
// whose host calls and handlers all write into one log.
struct Rig {
    explicit Rig(HostVersion version = HostVersion::Build100, HostAddress base = 0x400000)
        : code(base, 0x1A0000),
          attachment(
              code, version, base, [](std::size_t i) { return Thunk(i); },
              [this](HostAddress function) {
                  log.push_back("host " + Hex(function));
                  return results[function];
              }) {
        if (!host::BuildColumn(version)) return;
        for (std::size_t i = 0; i < host::callSiteCount; ++i) {
            const HostAddress site = attachment.SiteAddress(i);
            code.Poke(site, host::EncodeCall(site, host::Rebase(hostFunctions[i], base)));
        }
    }

    Handler Logging(std::string name) {
        return Handler::Closure([this, name] { log.push_back(name); });
    }
    // As the service's construction does it.
    void SubscribeService() {
        attachment.Subscribe(HostEvent::PedCache, Logging("RefreshPlayerPed"));
        attachment.Subscribe(HostEvent::Reset, Logging("ResetState"));
        attachment.Subscribe(HostEvent::Draw, Logging("DrawTexts"));
        attachment.Subscribe(HostEvent::Process, Logging("ProcessFrame"));
    }

    FakeCodeMemory code;
    std::vector<std::string> log;
    std::map<HostAddress, std::uint32_t> results;
    Attachment attachment;  // last: it puts its sites back while the image still exists
};

TEST(CallSites, EachBuildListsItsSitesInPatchingOrder) {
    struct Case {
        HostEvent event;
        HostVersion version;
        std::vector<HostAddress> sites;
    };
    const Case cases[] = {
        {HostEvent::PedCache, HostVersion::Build100, {0x582E6C}},
        {HostEvent::PedCache, HostVersion::Build110, {0x5831AC}},
        {HostEvent::PedCache, HostVersion::Build120, {0x58309C}},
        {HostEvent::Reset, HostVersion::Build100, {0x453B43, 0x48C26B, 0x48C575}},
        {HostEvent::Reset, HostVersion::Build110, {0x453B43, 0x48C35B, 0x48C675}},
        {HostEvent::Reset, HostVersion::Build120, {0x453B43, 0x48C2EB, 0x48C605}},
        {HostEvent::Draw, HostVersion::Build100, {0x48E420}},
        {HostEvent::Draw, HostVersion::Build110, {0x48E4E0}},
        {HostEvent::Draw, HostVersion::Build120, {0x48E470}},
        {HostEvent::Process, HostVersion::Build100, {0x48E49B}},
        {HostEvent::Process, HostVersion::Build110, {0x48E55B}},
        {HostEvent::Process, HostVersion::Build120, {0x48E4EB}},
        {HostEvent::Reset, HostVersion::Unknown, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(host::ToString(c.event)) + " in build " +
                     std::to_string(static_cast<int>(c.version)));
        EXPECT_EQ(host::EventSites(c.event, c.version), c.sites);
    }
}

TEST(CallSites, NoTwoEventsShareASite) {
    for (const HostVersion version : host::recognisedBuilds) {
        std::map<HostAddress, HostEvent> owner;
        for (int e = 0; e < host::hostEventCount; ++e) {
            const auto event = static_cast<HostEvent>(e);
            for (const HostAddress site : host::EventSites(event, version)) {
                EXPECT_TRUE(owner.emplace(site, event).second)
                    << Hex(site) << " listed twice in build " << static_cast<int>(version);
            }
        }
    }
}

TEST(Attach, Build100SitesGoFromHostCallToOursAndBack) {
    struct Site {
        HostAddress address;
        CallBytes original;
        CallBytes patched;
    };
    // clang-format off
    const Site sites[] = {
        {0x582E6C, {0xE8, 0x9F, 0xD1, 0xF2, 0xFF}, {0xE8, 0x8F, 0xE1, 0xA7, 0x0F}},
        {0x453B43, {0xE8, 0xB8, 0xEE, 0xFF, 0xFF}, {0xE8, 0xC8, 0xD4, 0xBA, 0x0F}},
        {0x48C26B, {0xE8, 0x90, 0xEE, 0xFF, 0xFF}, {0xE8, 0xB0, 0x4D, 0xB7, 0x0F}},
        {0x48C575, {0xE8, 0x86, 0xEC, 0xFF, 0xFF}, {0xE8, 0xB6, 0x4A, 0xB7, 0x0F}},
        {0x48E420, {0xE8, 0xDB, 0x0B, 0x10, 0x00}, {0xE8, 0x1B, 0x2C, 0xB7, 0x0F}},
        {0x48E49B, {0xE8, 0x60, 0x01, 0x00, 0x00}, {0xE8, 0xB0, 0x2B, 0xB7, 0x0F}},
    };
    // clang-format on
    Rig rig;
    for (const Site& site : sites) {
        EXPECT_EQ(rig.code.Peek(site.address, 5), Bytes(site.original)) << Hex(site.address);
    }

    rig.SubscribeService();

    EXPECT_EQ(rig.attachment.Status(), AttachStatus::Attached);
    std::vector<Access> expected;
    for (const Site& site : sites) expected.push_back({site.address, Bytes(site.patched)});
    EXPECT_EQ(rig.code.Writes(), expected);  // one write per site, in the table's order

    rig.attachment.Detach();

    for (std::size_t i = 0; i < std::size(sites); ++i) {
        EXPECT_EQ(rig.code.Peek(sites[i].address, 5), Bytes(sites[i].original))
            << Hex(sites[i].address);
        EXPECT_EQ(rig.attachment.State(i), SiteState::Restored);
    }
}

TEST(Attach, ARebasedHostIsPatchedAtRebasedSites) {
    Rig rig(HostVersion::Build100, 0x10000000);
    rig.attachment.Subscribe(HostEvent::PedCache, rig.Logging("RefreshPlayerPed"));

    EXPECT_THAT(rig.code.Writes(), ElementsAre(Access{0x10182E6C, {0xE8, 0x8F, 0xE1, 0xE7, 0xFF}}));
    rig.attachment.Dispatch(0);
    EXPECT_THAT(rig.log, ElementsAre("host 0x100B0010", "RefreshPlayerPed"));
}

TEST(Attach, Builds110And120PatchTheirOwnSitesAndNoOther) {
    struct Case {
        HostVersion version;
        std::vector<HostAddress> sites;  // in patching order
    };
    const Case cases[] = {
        {HostVersion::Build110, {0x5831AC, 0x453B43, 0x48C35B, 0x48C675, 0x48E4E0, 0x48E55B}},
        {HostVersion::Build120, {0x58309C, 0x453B43, 0x48C2EB, 0x48C605, 0x48E470, 0x48E4EB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.version));
        Rig rig(c.version);
        std::vector<std::vector<std::uint8_t>> originals;
        for (const HostAddress site : c.sites) originals.push_back(rig.code.Peek(site, 5));

        rig.SubscribeService();

        EXPECT_EQ(rig.attachment.Status(), AttachStatus::Attached);
        // Every site read before any is written, then one write per site, in order.
        std::vector<HostAddress> reads(c.sites);
        reads.insert(reads.end(), c.sites.begin(), c.sites.end());
        EXPECT_EQ(rig.code.Reads(), reads);
        std::vector<Access> writes;
        for (std::size_t i = 0; i < c.sites.size(); ++i) {
            writes.push_back({c.sites[i], Bytes(host::EncodeCall(c.sites[i], Thunk(i)))});
        }
        EXPECT_EQ(rig.code.Writes(), writes);

        EXPECT_EQ(rig.attachment.Dispatch(5), 0u);
        EXPECT_THAT(rig.log, ElementsAre("host " + Hex(hostFunctions[5]), "ProcessFrame"));

        rig.attachment.Detach();
        for (std::size_t i = 0; i < c.sites.size(); ++i) {
            EXPECT_EQ(rig.code.Peek(c.sites[i], 5), originals[i]) << Hex(c.sites[i]);
        }
    }
}

TEST(Attach, AnUnknownBuildPatchesNothingButListsHandlers) {
    Rig rig(HostVersion::Unknown);
    rig.SubscribeService();

    EXPECT_EQ(rig.attachment.Status(), AttachStatus::UnknownBuild);
    EXPECT_THAT(rig.code.Writes(), IsEmpty());
    EXPECT_THAT(rig.code.Reads(), IsEmpty());
    for (int e = 0; e < host::hostEventCount; ++e) {
        EXPECT_TRUE(rig.attachment.IsAttached(static_cast<HostEvent>(e)));
        EXPECT_EQ(rig.attachment.HandlerCount(static_cast<HostEvent>(e)), 1u);
    }
    for (std::size_t i = 0; i < host::callSiteCount; ++i) {
        EXPECT_EQ(rig.attachment.Dispatch(i), 0u);
    }
    EXPECT_THAT(rig.log, IsEmpty());
}

TEST(Attach, ASiteWithoutACallStopsEveryPatch) {
    // The first site, and the last, which belongs to the event subscribed last; in every build.
    for (const HostVersion version : host::recognisedBuilds) {
        for (const std::size_t broken : {std::size_t{0}, std::size_t{5}}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(version)) + " site " +
                         std::to_string(broken));
            Rig rig(version);
            const HostAddress site = rig.attachment.SiteAddress(broken);
            const std::uint8_t jump[] = {0xE9, 0x00, 0x10, 0x00, 0x00};
            rig.code.Poke(site, jump);

            rig.SubscribeService();

            EXPECT_EQ(rig.attachment.Status(), AttachStatus::SiteNotACall);
            EXPECT_EQ(rig.attachment.FailedSite(), site);
            EXPECT_THAT(rig.attachment.FailedSiteBytes(),
                        ElementsAre(0xE9, 0x00, 0x10, 0x00, 0x00))
                << "what the load report names";
            EXPECT_THAT(rig.code.Writes(), IsEmpty());
            EXPECT_THAT(rig.code.Peek(site, 5), ElementsAre(0xE9, 0x00, 0x10, 0x00, 0x00));
        }
    }
}

TEST(Attach, AFailedWritePutsBackWhatWasAlreadyPatched) {
    Rig rig;
    const std::vector<std::uint8_t> pedCacheOriginal = rig.code.Peek(0x582E6C, 5);
    const std::vector<std::uint8_t> resetOriginal = rig.code.Peek(0x453B43, 5);
    rig.code.FailWritesAt(0x48C26B);  // the reset event's second site

    rig.SubscribeService();

    EXPECT_EQ(rig.attachment.Status(), AttachStatus::SiteNotWritable);
    EXPECT_EQ(rig.attachment.FailedSite(), 0x48C26Bu);
    EXPECT_THAT(rig.code.Writes(),
                ElementsAre(Access{0x582E6C, {0xE8, 0x8F, 0xE1, 0xA7, 0x0F}},
                            Access{0x453B43, {0xE8, 0xC8, 0xD4, 0xBA, 0x0F}},
                            Access{0x453B43, resetOriginal}, Access{0x582E6C, pedCacheOriginal}));
}

TEST(Attach, UnloadPutsBackOnlySitesThatStillCallUs) {
    Rig rig;
    std::vector<std::uint8_t> originals[host::callSiteCount];
    for (std::size_t i = 0; i < host::callSiteCount; ++i) {
        originals[i] = rig.code.Peek(rig.attachment.SiteAddress(i), 5);
    }
    rig.SubscribeService();
    const std::uint8_t foreign[] = {0xE8, 0x11, 0x22, 0x33, 0x44};
    rig.code.Poke(0x48C575, foreign);  // another plug-in hooks over ours

    rig.attachment.Detach();

    EXPECT_EQ(rig.attachment.State(3), SiteState::LeftInPlace);
    EXPECT_THAT(rig.code.Peek(0x48C575, 5), ElementsAre(0xE8, 0x11, 0x22, 0x33, 0x44));
    for (const std::size_t i : {0, 1, 2, 4, 5}) {
        EXPECT_EQ(rig.attachment.State(i), SiteState::Restored);
        EXPECT_EQ(rig.code.Peek(rig.attachment.SiteAddress(i), 5), originals[i]);
    }
}

TEST(Attach, DestructionPutsTheSitesBack) {
    FakeCodeMemory code(0x400000, 0x1A0000);
    std::vector<std::vector<std::uint8_t>> originals;
    for (std::size_t i = 0; i < host::callSiteCount; ++i) {
        const HostAddress site = host::callSites[i].address[0];
        code.Poke(site, host::EncodeCall(site, hostFunctions[i]));
        originals.push_back(code.Peek(site, 5));
    }
    {
        Attachment attachment(
            code, HostVersion::Build100, 0x400000, [](std::size_t i) { return Thunk(i); },
            [](HostAddress) { return 0u; });
        attachment.Subscribe(HostEvent::Process, Handler::Closure([] {}));
        attachment.Subscribe(HostEvent::Draw, Handler::Closure([] {}));
        EXPECT_EQ(code.Writes().size(), 2u);
    }
    for (std::size_t i = 0; i < host::callSiteCount; ++i) {
        EXPECT_EQ(code.Peek(host::callSites[i].address[0], 5), originals[i]);
    }
    EXPECT_EQ(code.Writes().size(), 4u);  // the two put back, the others never touched
}

int plainRuns = 0;
void PlainHandler() {
    ++plainRuns;
}
int otherPlainRuns = 0;
void OtherPlainHandler() {
    ++otherPlainRuns;
}

TEST(Subscribe, APlainFunctionIsListedOnceAClosureEveryTime) {
    Rig rig;
    plainRuns = otherPlainRuns = 0;
    rig.attachment.Subscribe(HostEvent::Draw, Handler::Plain(&PlainHandler));
    rig.attachment.Subscribe(HostEvent::Draw, Handler::Plain(&PlainHandler));
    rig.attachment.Subscribe(HostEvent::Draw, Handler::Plain(&OtherPlainHandler));
    const Handler closure = rig.Logging("closure");
    rig.attachment.Subscribe(HostEvent::Draw, closure);
    rig.attachment.Subscribe(HostEvent::Draw, closure);

    EXPECT_EQ(rig.attachment.HandlerCount(HostEvent::Draw), 4u);
    rig.attachment.Dispatch(4);
    EXPECT_EQ(plainRuns, 1);
    EXPECT_EQ(otherPlainRuns, 1);
    EXPECT_THAT(rig.log, ElementsAre("host 0x58F000", "closure", "closure"));
}

TEST(Subscribe, ASecondSubscriptionPatchesNothingAgain) {
    Rig rig;
    rig.attachment.Subscribe(HostEvent::Reset, rig.Logging("first"));
    const std::vector<Access> writes = rig.code.Writes();
    const std::size_t reads = rig.code.Reads().size();

    rig.attachment.Subscribe(HostEvent::Reset, rig.Logging("second"));

    EXPECT_EQ(writes.size(), 3u);
    EXPECT_EQ(rig.code.Writes(), writes);
    EXPECT_EQ(rig.code.Reads().size(), reads);
    EXPECT_EQ(rig.attachment.HandlerCount(HostEvent::Reset), 2u);
}

TEST(Dispatch, RunsTheHostFunctionFirstThenTheHandlersAndGivesTheHostsResult) {
    Rig rig;
    rig.results[0x48E600] = 7;
    rig.attachment.Subscribe(HostEvent::Process, rig.Logging("ProcessFrame"));
    rig.attachment.Subscribe(HostEvent::Process, rig.Logging("second"));

    EXPECT_EQ(rig.attachment.Dispatch(5), 7u);
    EXPECT_THAT(rig.log, ElementsAre("host 0x48E600", "ProcessFrame", "second"));
}

TEST(Dispatch, TheResetEventRunsItsHandlerOncePerSiteReached) {
    Rig rig;
    rig.SubscribeService();

    for (const std::size_t site : {1, 2, 3}) rig.attachment.Dispatch(site);

    EXPECT_THAT(rig.log, ElementsAre("host 0x452A00", "ResetState", "host 0x48B100", "ResetState",
                                     "host 0x48B200", "ResetState"));
}

}  // namespace
