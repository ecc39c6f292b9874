// The event attachment against a simulated host image: which bytes it writes where and in
// which order, what it leaves alone, and what runs when the host reaches a patched site. The
// pad site, found rather than listed, has its own tests (PadSiteTest.cpp).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/Attach.h"
#include "tests/sim/AttachRig.h"
#include "tests/sim/FakeCodeMemory.h"
#include "tests/sim/HostNames.h"

namespace {

using host::Attachment;
using host::CallBytes;
using host::Handler;
using host::HostAddress;
using host::HostEvent;
using host::HostVersion;
using host::OutcomeKind;
using host::SiteState;
using sim::Bytes;
using sim::FakeCodeMemory;
using sim::FakeStubs;
using sim::Hex;
using sim::hostFunctions;
using sim::Rig;
using sim::Thunk;
using Access = sim::FakeCodeMemory::Access;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CallSites, NoTwoEventsShareASite) {
    for (std::size_t column = 0; column < host::buildCount; ++column) {
        std::map<HostAddress, HostEvent> owner;
        for (const host::CallSite& site : host::callSites) {
            EXPECT_TRUE(owner.emplace(site.address[column], site.event).second)
                << Hex(site.address[column]) << " listed twice in build "
                << static_cast<int>(host::recognisedBuilds[column]);
        }
    }
}

// The sites are patched one after another, in the table's order, as the service subscribes
// their events. Whichever site of whichever build fails, and however, no site stays patched:
// a failure found on the first reading of the sites writes nothing; one at a site's own patch
// puts back every site written before it, last first, and gives back every stub taken.
TEST(CallSites, AFailureAtAnySiteOfAnyBuildLeavesNoSitePatched) {
    enum class Fault { unreadable, notACall, writeRefused, noStub, changed };
    const struct {
        Fault fault;
        const char* what;
        OutcomeKind status;
    } faults[] = {
        {Fault::unreadable, "unreadable", OutcomeKind::SiteUnreadable},
        {Fault::notACall, "no call", OutcomeKind::SiteNotACall},
        {Fault::writeRefused, "its write refused", OutcomeKind::SiteNotWritable},
        {Fault::noStub, "no stub for it", OutcomeKind::NoStub},
        {Fault::changed, "changed between our read and our write", OutcomeKind::SiteChanged},
    };
    const std::vector<std::uint8_t> foreign{0xE9, 0x11, 0x22, 0x33, 0x44};
    for (const HostVersion version : host::recognisedBuilds) {
        for (std::size_t failing = 0; failing < host::callSiteCount; ++failing) {
            for (const auto& f : faults) {
                SCOPED_TRACE("build " + std::to_string(static_cast<int>(version)) + ", site " +
                             std::to_string(failing) + " " + f.what);
                Rig rig(version);
                std::vector<HostAddress> sites;
                std::vector<std::vector<std::uint8_t>> originals;
                for (std::size_t i = 0; i < host::callSiteCount; ++i) {
                    sites.push_back(rig.attachment.SiteAddress(i));
                    originals.push_back(rig.code.Peek(sites[i], 5));
                }
                const HostAddress site = sites[failing];
                switch (f.fault) {
                    case Fault::unreadable:
                        rig.code.FailReadsAt(site);
                        break;
                    case Fault::notACall:
                        rig.code.Poke(site, foreign);
                        break;
                    case Fault::writeRefused:
                        rig.code.FailWritesAt(site);
                        break;
                    case Fault::noStub:
                        rig.stubs.refused.insert(failing);
                        break;
                    case Fault::changed:
                        rig.code.BeforeReplace([&rig, site, &foreign](HostAddress at) {
                            if (at == site) rig.code.Poke(site, foreign);
                        });
                        break;
                }

                rig.SubscribeService();

                EXPECT_EQ(rig.attachment.Result().kind, f.status);
                EXPECT_EQ(rig.attachment.Result().site, site);
                std::vector<Access> writes;
                std::vector<std::string> stubs;
                if (f.fault != Fault::unreadable && f.fault != Fault::notACall) {
                    for (std::size_t i = 0; i < failing; ++i) {
                        writes.push_back({sites[i], Bytes(host::EncodeCall(sites[i], Thunk(i)))});
                    }
                    for (std::size_t i = failing; i-- > 0;)
                        writes.push_back({sites[i], originals[i]});
                    for (std::size_t i = 0; i <= failing; ++i) {
                        stubs.push_back("take " + std::to_string(i) + " " + Hex(hostFunctions[i]));
                    }
                    for (std::size_t i = failing + 1; i-- > 0;) {
                        if (i == failing && f.fault == Fault::noStub) continue;
                        stubs.push_back("give " + std::to_string(i) + " free");
                    }
                }
                EXPECT_EQ(rig.code.Writes(), writes);
                EXPECT_EQ(rig.stubs.log, stubs);
                for (std::size_t i = 0; i < host::callSiteCount; ++i) {
                    EXPECT_NE(rig.attachment.State(i), SiteState::Patched) << i;
                    const bool spoilt =
                        i == failing && (f.fault == Fault::notACall || f.fault == Fault::changed);
                    EXPECT_EQ(rig.code.Peek(sites[i], 5), spoilt ? foreign : originals[i]) << i;
                }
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

    EXPECT_EQ(rig.attachment.Result().kind, OutcomeKind::Attached);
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
    EXPECT_THAT(rig.stubs.log, ElementsAre("take 0 0x100B0010"));
    rig.RunSite(0);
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

        EXPECT_EQ(rig.attachment.Result().kind, OutcomeKind::Attached);
        // Every site read before any is written, then one write per site, in order.
        std::vector<HostAddress> reads(c.sites);
        reads.insert(reads.end(), c.sites.begin(), c.sites.end());
        EXPECT_EQ(rig.code.Reads(), reads);
        std::vector<Access> writes;
        for (std::size_t i = 0; i < c.sites.size(); ++i) {
            writes.push_back({c.sites[i], Bytes(host::EncodeCall(c.sites[i], Thunk(i)))});
        }
        EXPECT_EQ(rig.code.Writes(), writes);

        rig.RunSite(5);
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
    rig.attachment.Subscribe(HostEvent::PadCapture, rig.Logging("CapturePad"));

    EXPECT_EQ(rig.attachment.Result().kind, OutcomeKind::NotTheGame);
    EXPECT_THAT(rig.code.Writes(), IsEmpty());
    EXPECT_THAT(rig.code.Reads(), IsEmpty());
    for (int e = 0; e < host::hostEventCount; ++e) {
        EXPECT_TRUE(rig.attachment.IsAttached(static_cast<HostEvent>(e)));
        EXPECT_EQ(rig.attachment.HandlerCount(static_cast<HostEvent>(e)), 1u);
    }
    // No stub, so nothing leads to the handlers.
    EXPECT_THAT(rig.stubs.log, IsEmpty());
    for (std::size_t i = 0; i < host::callSiteCount; ++i) {
        EXPECT_EQ(rig.attachment.SavedTarget(i), host::none);
    }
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

            EXPECT_EQ(rig.attachment.Result().kind, OutcomeKind::SiteNotACall);
            EXPECT_EQ(rig.attachment.Result().site, site);
            EXPECT_EQ(rig.attachment.Result().found, 0xE9u) << "what the load report names";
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

    EXPECT_EQ(rig.attachment.Result().kind, OutcomeKind::SiteNotWritable);
    EXPECT_EQ(rig.attachment.Result().site, 0x48C26Bu);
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
    FakeStubs stubs;
    {
        Attachment attachment(code, HostVersion::Build100, 0x400000, stubs);
        attachment.Subscribe(HostEvent::Process, Handler::Closure([] {}));
        attachment.Subscribe(HostEvent::Draw, Handler::Closure([] {}));
        EXPECT_EQ(code.Writes().size(), 2u);
    }
    for (std::size_t i = 0; i < host::callSiteCount; ++i) {
        EXPECT_EQ(code.Peek(host::callSites[i].address[0], 5), originals[i]);
    }
    EXPECT_EQ(code.Writes().size(), 4u);  // the two put back, the others never touched
    EXPECT_THAT(stubs.log,
                ElementsAre("take 5 0x48E600", "take 4 0x58F000", "give 5 free", "give 4 free"));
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
    rig.RunSite(4);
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

// The stub calls the host's function and hands the host its result itself (machine code,
// run by the end-to-end cases); the attachment hands it the function and runs the handlers.
TEST(Dispatch, TheStubIsHandedTheSitesFunctionAndTheHandlersRunInOrder) {
    Rig rig;
    rig.attachment.Subscribe(HostEvent::Process, rig.Logging("ProcessFrame"));
    rig.attachment.Subscribe(HostEvent::Process, rig.Logging("second"));

    EXPECT_THAT(rig.stubs.log, ElementsAre("take 5 0x48E600"));
    EXPECT_EQ(rig.attachment.SavedTarget(5), 0x48E600u);
    rig.attachment.RunHandlers(5);
    EXPECT_THAT(rig.log, ElementsAre("ProcessFrame", "second"));
}

TEST(Dispatch, TheResetEventRunsItsHandlerOncePerSiteReached) {
    Rig rig;
    rig.SubscribeService();

    for (const std::size_t site : {1, 2, 3}) rig.RunSite(site);

    EXPECT_THAT(rig.log, ElementsAre("host 0x452A00", "ResetState", "host 0x48B100", "ResetState",
                                     "host 0x48B200", "ResetState"));
}

// --- With other threads and other plug-ins in the process.

// A site runs on the host's thread from the moment it is written, so its event's handler must
// be listed by then.
TEST(Attach, EachHandlerIsListedBeforeItsSitesAreWritten) {
    std::vector<std::string> seen;  // before the rig, whose unload writes too
    Rig rig;
    rig.code.BeforeReplace([&](HostAddress site) {
        for (std::size_t i = 0; i < host::callSiteCount; ++i) {
            if (rig.attachment.SiteAddress(i) != site) continue;
            const HostEvent event = host::callSites[i].event;
            seen.push_back(Hex(site) + " " + sim::ToString(event) + " " +
                           std::to_string(rig.attachment.HandlerCount(event)));
        }
    });

    rig.SubscribeService();

    EXPECT_THAT(seen, ElementsAre("0x582E6C ped-cache 1", "0x453B43 reset 1", "0x48C26B reset 1",
                                  "0x48C575 reset 1", "0x48E420 draw 1", "0x48E49B process 1"));
}

// What another plug-in (or another thread) does to a site between our read and our write, or
// before our unload, is never overwritten: the write compares and replaces in one step.
TEST(Attach, ASiteChangedUnderTheAttachmentIsNeverOverwritten) {
    struct Case {
        const char* when;
        bool atLoad;
        OutcomeKind status;
    };
    const Case cases[] = {
        {"between the read and the write at load", true, OutcomeKind::SiteChanged},
        {"between the read and the write at unload", false, OutcomeKind::Attached},
    };
    const std::uint8_t foreign[] = {0xE8, 0x11, 0x22, 0x33, 0x44};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        bool unloading = false;
        Rig rig;
        const std::vector<std::uint8_t> pedCacheOriginal = rig.code.Peek(0x582E6C, 5);
        rig.code.BeforeReplace([&](HostAddress site) {
            if (site == 0x453B43 && unloading != c.atLoad) rig.code.Poke(site, foreign);
        });

        rig.SubscribeService();
        unloading = true;
        rig.attachment.Detach();

        EXPECT_EQ(rig.attachment.Result().kind, c.status);
        EXPECT_THAT(rig.code.Peek(0x453B43, 5), ElementsAre(0xE8, 0x11, 0x22, 0x33, 0x44));
        EXPECT_EQ(rig.code.Peek(0x582E6C, 5), pedCacheOriginal);
        if (c.atLoad) {
            EXPECT_EQ(rig.attachment.Result().site, 0x453B43u);
            EXPECT_EQ(rig.attachment.State(1), SiteState::Untouched);
            // The site that changed was written by no one but the other party.
            EXPECT_THAT(rig.code.Writes(),
                        ElementsAre(Access{0x582E6C, {0xE8, 0x8F, 0xE1, 0xA7, 0x0F}},
                                    Access{0x582E6C, pedCacheOriginal}));
            // The stub taken for the site that changed was never called from it.
            EXPECT_THAT(rig.stubs.log, ElementsAre("take 0 0x4B0010", "take 1 0x452A00",
                                                   "give 1 free", "give 0 free"));
        } else {
            EXPECT_EQ(rig.attachment.State(1), SiteState::LeftInPlace);
        }
    }
}

// The stubs hand out nothing (no memory for them, or a page that would not turn executable):
// then no site is patched at all, and those already patched go back.
TEST(Attach, NoStubForASiteStopsEveryPatch) {
    Rig rig;
    const std::vector<std::uint8_t> pedCacheOriginal = rig.code.Peek(0x582E6C, 5);
    rig.stubs.refused = {2};

    rig.SubscribeService();

    EXPECT_EQ(rig.attachment.Result().kind, OutcomeKind::NoStub);
    EXPECT_EQ(rig.attachment.Result().site, 0x48C26Bu);
    for (std::size_t i = 0; i < host::callSiteCount; ++i) {
        EXPECT_NE(rig.attachment.State(i), SiteState::Patched) << i;
    }
    EXPECT_EQ(rig.code.Peek(0x582E6C, 5), pedCacheOriginal);
    EXPECT_THAT(rig.stubs.log, ElementsAre("take 0 0x4B0010", "take 1 0x452A00", "take 2 0x48B100",
                                           "give 1 free", "give 0 free"));
    EXPECT_THAT(rig.code.Writes().size(), 4u);  // two patched, two put back
}

// A site that still calls a stub of ours from an earlier load (we were unloaded under another
// plug-in, which has gone since and put back the call to our stub) takes that stub up again:
// no stub is added in front of it, and at unload the site gets a direct call of the function
// the stub called, so that repeated loads never lengthen the way to the host's function.
TEST(Attach, ASiteCallingOurStubFromBeforeTakesItUpAgain) {
    Rig rig;
    constexpr HostAddress oldStub = 0x10002000;
    const HostAddress site = rig.attachment.SiteAddress(5);
    rig.code.Poke(site, host::EncodeCall(site, oldStub));
    rig.stubs.leftOver[oldStub] = 0x48E600;

    rig.attachment.Subscribe(HostEvent::Process, rig.Logging("ProcessFrame"));

    EXPECT_THAT(rig.stubs.log, ElementsAre("take 5 0x10002000"));
    EXPECT_EQ(rig.attachment.SavedTarget(5), 0x48E600u);
    EXPECT_EQ(rig.code.Peek(site, 5), Bytes(host::EncodeCall(site, oldStub)));
    rig.RunSite(5);
    EXPECT_THAT(rig.log, ElementsAre("host 0x48E600", "ProcessFrame"));

    rig.attachment.Detach();

    EXPECT_EQ(rig.attachment.State(5), SiteState::Restored);
    EXPECT_EQ(rig.code.Peek(site, 5), Bytes(host::EncodeCall(site, 0x48E600)));
    EXPECT_THAT(rig.stubs.log, ElementsAre("take 5 0x10002000", "give 5 free"));
}

// When the attachment stops before such a site is written, the site still calls the stub from
// before, which is kept; a stub taken for a site that was never written is not.
TEST(Attach, AStubFromBeforeIsKeptWhenItsSiteIsNotWritten) {
    Rig rig;
    constexpr HostAddress oldStub = 0x10002000;
    const HostAddress site = rig.attachment.SiteAddress(0);
    rig.code.Poke(site, host::EncodeCall(site, oldStub));
    rig.stubs.leftOver[oldStub] = 0x4B0010;
    rig.code.FailWritesAt(site);

    rig.attachment.Subscribe(HostEvent::PedCache, rig.Logging("RefreshPlayerPed"));
    Rig fresh;
    fresh.code.FailWritesAt(fresh.attachment.SiteAddress(0));
    fresh.attachment.Subscribe(HostEvent::PedCache, fresh.Logging("RefreshPlayerPed"));

    EXPECT_EQ(rig.attachment.Result().kind, OutcomeKind::SiteNotWritable);
    EXPECT_THAT(rig.stubs.log, ElementsAre("take 0 0x10002000", "give 0 kept"));
    EXPECT_EQ(rig.code.Peek(site, 5), Bytes(host::EncodeCall(site, oldStub)));
    EXPECT_THAT(fresh.stubs.log, ElementsAre("take 0 0x4B0010", "give 0 free"));
}

// At unload every stub is given back; one whose site another plug-in took over ours may still
// be called and is kept.
TEST(Detach, GivesEveryStubBackKeepingThoseStillCalled) {
    Rig rig;
    rig.SubscribeService();
    const std::uint8_t foreign[] = {0xE8, 0x11, 0x22, 0x33, 0x44};
    rig.code.Poke(0x48E420, foreign);  // the draw site
    rig.stubs.log.clear();

    rig.attachment.Detach();
    rig.attachment.Detach();  // once is all it takes

    EXPECT_THAT(rig.stubs.log, ElementsAre("give 5 free", "give 4 kept", "give 3 free",
                                           "give 2 free", "give 1 free", "give 0 free"));
}

// One locked eight-byte exchange writes a site: the five bytes and the three after them stay
// within one cache line at every site of every build, at any base (bases are 64 KB aligned).
TEST(CallSites, EachSitesEightBytesLieInOneCacheLine) {
    for (const host::CallSite& site : host::callSites) {
        for (const HostAddress address : site.address) {
            EXPECT_LE(address % 64 + 8, 64u) << Hex(address);
        }
    }
}

}  // namespace
