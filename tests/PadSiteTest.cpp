// The pad site: the one call of the controller capture found in the pad update rather than
// listed, patched after the six event sites, and left alone (with the six attached) whenever
// it cannot be told or patched.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/Attach.h"
#include "tests/sim/AttachRig.h"
#include "tests/sim/FakeCodeMemory.h"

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
using sim::Hex;
using sim::Rig;
using sim::Thunk;
using Access = sim::FakeCodeMemory::Access;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// These two are the defaults of LayOutPadUpdate, for the tests that build a Rig without naming a
// version.
constexpr HostAddress padUpdate100 = 0x492720;
constexpr HostAddress capture100 = 0x583190;

// A pad update that calls the capture with an E8 at each offset given, and something else
// (a call of another function) at offset 0 and past its end.
void LayOutPadUpdate(FakeCodeMemory& code, const std::vector<std::uint32_t>& captureCalls,
                     HostAddress update = padUpdate100, HostAddress capture = capture100) {
    // The eight spare bytes give room for a call that runs past the scanned length: one at 0x53C
    // ends at 0x541, one byte beyond 0x540. The filler 0x90 is the one-byte x86 NOP.
    std::vector<std::uint8_t> bytes(host::padUpdateScanLength + 8, 0x90);
    // This is a call as well, but with another target, so a search that went by the opcode alone
    // would count it wrongly.
    const CallBytes other = host::EncodeCall(update, 0x492000);
    std::copy(other.begin(), other.end(), bytes.begin());
    for (const std::uint32_t at : captureCalls) {
        // The operand of an E8 call is relative to the call's own place, so each call has to be
        // encoded for the address where it will lie.
        const CallBytes call = host::EncodeCall(update + at, capture);
        std::copy(call.begin(), call.end(), bytes.begin() + at);
    }
    code.Poke(update, bytes);
}

// The pad capture's handler, logging the capture's result its stub hands it.
Handler LoggingResult(std::vector<std::string>& log) {
    // The log is captured by reference and must outlive the attachment that holds this handler.
    // The result is logged as a signed decimal.
    return Handler::OfResult([&log](std::int32_t result) {
        log.push_back("CapturePad(" + std::to_string(result) + ")");
    });
}

TEST(PadSite, TheOneCaptureCallInThePadUpdateIsTheSeventhSiteAndRunsThePadHandler) {
    // Anywhere in the pad update's 0x540 bytes: near its start, deep inside, at its end.
    const std::uint32_t offsets[] = {0x31, 0x2F3, 0x53B};
    for (const HostVersion version : host::recognisedBuilds) {
        const std::size_t column = *host::BuildColumn(version);
        const HostAddress update = host::EntryOf(host::Binding::HostPadUpdate).address[column];
        const HostAddress capture = host::EntryOf(host::Binding::HostCapturePad).address[column];
        const std::uint32_t at = offsets[column];
        SCOPED_TRACE("build " + std::to_string(static_cast<int>(version)));
        Rig rig(version);
        LayOutPadUpdate(rig.code, {at}, update, capture);
        // Read before anything subscribes, because subscribing patches the call; Detach is held to
        // these bytes below.
        const std::vector<std::uint8_t> original = rig.code.Peek(update + at, 5);
        rig.SubscribeService();
        rig.attachment.Subscribe(HostEvent::PadCapture, LoggingResult(rig.log));

        EXPECT_EQ(rig.attachment.Result().kind, OutcomeKind::Attached);
        EXPECT_EQ(rig.attachment.PadResult().kind, OutcomeKind::Attached);
        EXPECT_EQ(rig.attachment.SiteAddress(host::padSiteIndex), update + at);
        // As many writes as there are sites, with the pad's the last of them: the listed sites are
        // patched before it.
        ASSERT_EQ(rig.code.Writes().size(), host::siteCount);
        EXPECT_EQ(
            rig.code.Writes().back(),
            (Access{update + at, Bytes(host::EncodeCall(update + at, Thunk(host::padSiteIndex)))}));
        EXPECT_EQ(rig.attachment.SavedTarget(host::padSiteIndex), capture);
        rig.RunSite(host::padSiteIndex, 0);
        // A failing result has its top bit set and reaches the handler as a negative number,
        // 0x8007001E as -2147024866. The log also shows the order: the host's capture runs first,
        // then the handler with what it returned.
        rig.RunSite(host::padSiteIndex, static_cast<std::int32_t>(0x8007001Eu));
        EXPECT_THAT(rig.log, ElementsAre("host " + Hex(capture), "CapturePad(0)",
                                         "host " + Hex(capture), "CapturePad(-2147024866)"));

        rig.attachment.Detach();
        EXPECT_EQ(rig.code.Peek(update + at, 5), original);
        EXPECT_EQ(rig.attachment.State(host::padSiteIndex), SiteState::Restored);
    }
}

// We were unloaded under another plug-in that had taken the capture call over ours; it has
// gone since and put back what it found there, a call of our stub, kept. The call is found
// again and that stub taken up, as at the six listed sites.
TEST(PadSite, ACaptureCallLeadingIntoAStubOfOursFromBeforeIsTakenBack) {
    constexpr HostAddress oldStub = 0x10002060;
    constexpr std::uint32_t at = 0x2F3;
    Rig rig;
    // No direct call is laid out, so the only way to the capture is through the old stub, whose
    // target the rig's leftOver map gives.
    LayOutPadUpdate(rig.code, {});
    rig.code.Poke(padUpdate100 + at, host::EncodeCall(padUpdate100 + at, oldStub));
    rig.stubs.leftOver[oldStub] = capture100;
    rig.SubscribeService();
    rig.attachment.Subscribe(HostEvent::PadCapture, LoggingResult(rig.log));

    EXPECT_EQ(rig.attachment.PadResult().kind, OutcomeKind::Attached);
    EXPECT_EQ(rig.attachment.SiteAddress(host::padSiteIndex), padUpdate100 + at);
    // The pad's site has index 6, after the listed sites 0 to 5. The old stub is taken by its
    // address.
    EXPECT_EQ(rig.stubs.log.back(), "take 6 " + Hex(oldStub));
    // The saved target is the function behind the stub, not the stub itself; otherwise the site
    // would end up calling its own stub.
    EXPECT_EQ(rig.attachment.SavedTarget(host::padSiteIndex), capture100);
    rig.RunSite(host::padSiteIndex, 0);
    EXPECT_THAT(rig.log, ElementsAre("host " + Hex(capture100), "CapturePad(0)"));
    // Detaching does not put back the bytes found here, which called the old stub, but a direct
    // call of the capture.
    rig.attachment.Detach();
    EXPECT_EQ(rig.code.Peek(padUpdate100 + at, 5),
              Bytes(host::EncodeCall(padUpdate100 + at, capture100)));

    // A stub of ours that calls something else is no call of the capture; one beside a direct
    // call of the capture makes two.
    Rig other;
    LayOutPadUpdate(other.code, {});
    other.code.Poke(padUpdate100 + at, host::EncodeCall(padUpdate100 + at, oldStub));
    // The stub is one of ours, but the function behind it decides, and this one is not the
    // capture.
    other.stubs.leftOver[oldStub] = 0x492000;
    other.SubscribeService();
    other.attachment.Subscribe(HostEvent::PadCapture, LoggingResult(other.log));
    EXPECT_EQ(other.attachment.PadResult().kind, OutcomeKind::NoCaptureCall);
    Rig both;
    LayOutPadUpdate(both.code, {0x40});
    both.code.Poke(padUpdate100 + at, host::EncodeCall(padUpdate100 + at, oldStub));
    both.stubs.leftOver[oldStub] = capture100;
    both.SubscribeService();
    both.attachment.Subscribe(HostEvent::PadCapture, LoggingResult(both.log));
    EXPECT_EQ(both.attachment.PadResult().kind, OutcomeKind::SeveralCalls);
    EXPECT_EQ(both.attachment.PadResult().found, 2u);
}

TEST(PadSite, WithoutOneUsableCaptureCallTheSixAttachAndThePadStaysOff) {
    // Each case lays out its calls, then spoils the rig before anything subscribes. The found
    // field is the count of capture calls the search met: it stays 1 where the search succeeded
    // and a later step failed, and 0 where the pad update could not be read.
    struct Case {
        const char* what;
        std::vector<std::uint32_t> calls;
        void (*spoil)(Rig&);
        OutcomeKind status;
        std::size_t found;
    };
    const Case cases[] = {
        {"no call of the capture", {}, [](Rig&) {}, OutcomeKind::NoCaptureCall, 0},
        {"two calls of the capture", {0x10, 0x40}, [](Rig&) {}, OutcomeKind::SeveralCalls, 2},
        {"two calls far apart", {0x10, 0x4F0}, [](Rig&) {}, OutcomeKind::SeveralCalls, 2},
        {"a call ending past the pad update's 0x540 bytes",
         {0x53C},
         [](Rig&) {},
         OutcomeKind::NoCaptureCall,
         0},
        {"the last call within them", {0x53B}, [](Rig&) {}, OutcomeKind::Attached, 1},
        {"the pad update unreadable",
         {0x10},
         [](Rig& r) { r.code.FailReadsAt(padUpdate100); },
         OutcomeKind::SiteUnreadable,
         0},
        {"the call not writable",
         {0x10},
         [](Rig& r) { r.code.FailWritesAt(padUpdate100 + 0x10); },
         OutcomeKind::SiteNotWritable,
         1},
        {"no stub for it",
         {0x10},
         [](Rig& r) { r.stubs.refused.insert(host::padSiteIndex); },
         OutcomeKind::NoStub,
         1},
        {"changed under us",
         {0x10},
         [](Rig& r) {
             // Runs between the look at the site and its replacement. Writing at + 1 leaves the E8
             // opcode and changes the operand, so the bytes are no longer those that were checked.
             // The address test keeps the hook away from the six listed sites.
             r.code.BeforeReplace([&r](HostAddress at) {
                 if (at == padUpdate100 + 0x10) r.code.Poke32(at + 1, 0x1234);
             });
         },
         OutcomeKind::SiteChanged,
         1},
    };
    for (const Case& c : cases) {
        Rig rig;
        LayOutPadUpdate(rig.code, c.calls);
        c.spoil(rig);
        // Taken after the spoiling and before the subscriptions, so that any difference later
        // comes from attaching.
        const std::vector<std::uint8_t> before =
            rig.code.Peek(padUpdate100, host::padUpdateScanLength);
        rig.SubscribeService();
        rig.attachment.Subscribe(HostEvent::PadCapture, rig.Logging("CapturePad"));

        EXPECT_EQ(rig.attachment.PadResult().kind, c.status) << c.what;
        EXPECT_EQ(rig.attachment.PadResult().found, c.found) << c.what;
        EXPECT_EQ(rig.attachment.Result().kind, OutcomeKind::Attached) << c.what;
        // Whatever happens at the pad's site, the listed ones must stay patched; a failure there
        // may not undo them.
        for (std::size_t i = 0; i < host::callSiteCount; ++i) {
            EXPECT_EQ(rig.attachment.State(i), SiteState::Patched) << c.what;
        }
        // The rest concerns failures only; the attached case has one more write and changed bytes.
        if (c.status == OutcomeKind::Attached) continue;
        EXPECT_EQ(rig.code.Writes().size(), host::callSiteCount) << c.what;
        // In the changed case the hook itself altered the bytes, so they cannot equal the earlier
        // copy.
        if (c.status != OutcomeKind::SiteChanged) {
            EXPECT_EQ(rig.code.Peek(padUpdate100, host::padUpdateScanLength), before) << c.what;
        }
        // A stub taken for a site that failed goes back at once.
        const std::string take = "take " + std::to_string(host::padSiteIndex);
        const bool taken = std::any_of(rig.stubs.log.begin(), rig.stubs.log.end(),
                                       [&](const std::string& l) { return l.starts_with(take); });
        const bool given = std::find(rig.stubs.log.begin(), rig.stubs.log.end(),
                                     "give " + std::to_string(host::padSiteIndex) + " free") !=
                           rig.stubs.log.end();
        // A stub is given back exactly when one was obtained. Cases that fail before asking for
        // one have no take in the log, and a refused request leaves nothing to return.
        EXPECT_EQ(given, taken && c.status != OutcomeKind::NoStub) << c.what;
    }
}

TEST(PadSite, NothingOfThePadUpdateIsReadWhereTheServiceDoesNotRun) {
    // With an unknown version there are no addresses to go by, so not a single read may happen.
    Rig unknown(HostVersion::Unknown);
    unknown.attachment.Subscribe(HostEvent::PadCapture, unknown.Logging("CapturePad"));
    EXPECT_THAT(unknown.code.Reads(), IsEmpty());
    EXPECT_EQ(unknown.attachment.PadResult().kind, OutcomeKind::NotAttached);

    Rig refused;
    LayOutPadUpdate(refused.code, {0x10});
    // Overwrites one of the listed call sites with five NOPs, so that it no longer holds a call.
    // That refuses the whole service: no site at all is written, and the pad, though its own call
    // is intact, is not attempted.
    refused.code.Poke(0x48E49B, std::vector<std::uint8_t>{0x90, 0x90, 0x90, 0x90, 0x90});
    refused.SubscribeService();
    refused.attachment.Subscribe(HostEvent::PadCapture, refused.Logging("CapturePad"));
    EXPECT_EQ(refused.attachment.Result().kind, OutcomeKind::SiteNotACall);
    EXPECT_EQ(refused.attachment.PadResult().kind, OutcomeKind::NotAttached);
    EXPECT_THAT(refused.code.Writes(), IsEmpty());
}

}  // namespace
