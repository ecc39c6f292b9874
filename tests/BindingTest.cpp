// The binding table, rebasing, resolution per build and the recognition of the running build.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "host/Binding.h"
#include "tests/sim/FakeCodeMemory.h"
#include "tests/sim/HostNames.h"

namespace {

using host::Binding;
using host::HostAddress;
using host::HostVersion;
using host::ResolvedBindings;
using host::TextStyleStep;
using sim::FakeCodeMemory;
using sim::Hex;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The number is printed rather than an enumerator's name, so a value cast from a plain integer,
// such as the 101 tried further down, still gives a readable failure message.
std::string Name(HostVersion version) {
    return std::to_string(static_cast<int>(version));
}

// The expected result is address + moduleBase - 0x400000, cut to 32 bits. Unsigned wraparound is
// part of the contract, so clamping at either end of the range would fail the last two rows.
TEST(Rebase, MovesByTheModulesDistanceFromThePreferredBaseModulo32Bits) {
    struct Case {
        HostAddress address, moduleBase, expected;
    };
    // At base 0x10000000 the distance is 0xFC00000, which takes 0x885B48 to 0x10485B48. At
    // 0x300000 the module lies below the preferred base and the address drops by 0x100000 to
    // 0x785B48. In the last row 0x500000 - 0x400000 + 0xFFF00000 is 0x100000000, whose low 32 bits
    // are zero.
    const Case cases[] = {
        {0x885B48, 0x400000, 0x885B48}, {0x885B48, 0x10000000, 0x10485B48},
        {0x885B48, 0x300000, 0x785B48}, {0, 0x400000, 0},
        {0, 0x10000000, 0x0FC00000},    {0, 0, 0xFFC00000},  // wraps below zero
        {0x500000, 0xFFF00000, 0x0},                         // and past the top
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::Rebase(c.address, c.moduleBase), c.expected)
            << Hex(c.address) << " at base " << Hex(c.moduleBase);
    }
}

// Every cell of the table as the host's address lists give it, typed here once more so that
// a slip in one cell of host/Binding.h fails. The text-style steps are listed in the order of
// their build-100 addresses, as those lists have them, each with the role the service calls
// it by; one build's address can be another step in the next.
struct Row {
    Binding binding;
    // The three columns must stand in the order of host::recognisedBuilds, because the table test
    // pairs them with it by index. The values hold for a module loaded at 0x400000.
    HostAddress build100, build110, build120;
};
// clang-format off
constexpr Row listedAddresses[] = {
    {Binding::HostClock,                 0x885B48, 0x885AF8, 0x895C38},
    {Binding::HostVehiclePool,           0x9430DC, 0x943294, 0x9533D4},
    {Binding::HostAudio,                 0x95CDBE, 0x95CF76, 0x96D0B6},
    {Binding::HostCamera,                0x6FACF8, 0x6FACF8, 0x70AE38},
    {Binding::HostEntityPosition,        0x4CBAC0, 0x4CBB60, 0x4CBAF0},
    {Binding::HostPlayerAccount,         0x4F36C0, 0x4F3770, 0x4F3700},
    {Binding::HostSetPedObjective,       0x4D83E0, 0x4D8480, 0x4D8410},
    {Binding::HostPedPrepareOrder,       0x4D8DF0, 0x4D8E90, 0x4D8E20},
    {Binding::HostRideModeSignal,        0x4ADAE0, 0x4ADBD0, 0x4ADB60},
    {Binding::HostPlaySound,             0x57CC20, 0x57CF70, 0x57CE70},
    {Binding::HostSetFadeColour,         0x46FD00, 0x46FCE0, 0x46FCE0},
    {Binding::HostFade,                  0x46B3A0, 0x46B370, 0x46B370},
    {Binding::HostVehicleSetMissionFlag, 0x53C420, 0x53C660, 0x53C610},
    {Binding::HostVehicleRelease,        0x41F820, 0x41F820, 0x41F820},
    {Binding::HostTeleportBegin,         0x4AD310, 0x4AD400, 0x4AD390},
    {Binding::HostSetHeading,            0x49FA00, 0x49FAF0, 0x49FA80},
    {Binding::HostTeleportEnd,           0x4AD370, 0x4AD460, 0x4AD3F0},
    {Binding::HostVehicleHandle,         0x4A1AC0, 0x4A1BB0, 0x4A1B40},
    {Binding::HostPlayerPed,             0x4A1150, 0x4A1240, 0x4A11D0},
    {Binding::HostHelpText,              0x5051E0, 0x5052C0, 0x505250},
    {Binding::HostPrintText,             0x500F50, 0x501030, 0x500FC0},
    {Binding::HostRunCommand,            0x439500, 0x439500, 0x439500},
    {Binding::HostSceneStepA,            0x40A6D0, 0x40A6D0, 0x40A6D0},
    {Binding::HostSceneStepB,            0x454060, 0x454060, 0x454060},
    {Binding::HostPaused,                0x8F5AE9, 0x8F5B9D, 0x905CDD},
    {Binding::HostStauntonIslandOpen,    0x8E2A68, 0x8E2A18, 0x8F2B58},
    {Binding::HostShoresideValeOpen,     0x8F4334, 0x8F43E8, 0x904528},
    {Binding::HostScreenWidth,           0x8F4364, 0x8F4418, 0x904558},
    {Binding::HostScreenHeight,          0x8F4368, 0x8F441C, 0x90455C},
    {Binding::HostScriptSpace,           0x74B248, 0x74B248, 0x75B388},
    {Binding::HostMaxWantedLevel,        0x5F7714, 0x5F74FC, 0x6044F4},
    {Binding::HostControls,              0x8F43A4, 0x8F4458, 0x904598},
    {Binding::HostPadUpdate,             0x492720, 0x4927E0, 0x492770},
    {Binding::HostCapturePad,            0x583190, 0x5834D0, 0x5833C0},
    {Binding::HostRadarMarkers,          0x6ED5E0, 0x6ED5E0, 0x6FD720},
    {Binding::HostPedPool,               0x8F2C60, 0x8F2D14, 0x902E54},
    {Binding::HostObjectPool,            0x880E28, 0x880DD8, 0x890F18},
    {Binding::HostPoolPed,               0x4A1AA0, 0x4A1B90, 0x4A1B20},
    {Binding::HostPoolVehicle,           0x4A1AE0, 0x4A1BD0, 0x4A1B60},
    {Binding::HostPoolObject,            0x4A1B20, 0x4A1C10, 0x4A1BA0},
    {Binding::HostIslandAt,              0x4B6910, 0x4B6A00, 0x4B6990},
    {Binding::HostGroundAt3D,            0x4B3AE0, 0x4B3BD0, 0x4B3B60},
    {Binding::HostGroundAt,              0x4B3A80, 0x4B3B70, 0x4B3B00},
    {host::TextStyleBinding(TextStyleStep::Scale),       0x501B80, 0x501C60, 0x501BF0},
    {host::TextStyleBinding(TextStyleStep::Colour),      0x501BD0, 0x501CB0, 0x501C40},
    {host::TextStyleBinding(TextStyleStep::LeftMarginC), 0x501C60, 0x501D40, 0x501CD0},
    {host::TextStyleBinding(TextStyleStep::CentreA),     0x501C80, 0x501D60, 0x501CF0},
    {host::TextStyleBinding(TextStyleStep::CentreB),     0x501C90, 0x501D70, 0x501D00},
    {host::TextStyleBinding(TextStyleStep::LeftMarginA), 0x501CB0, 0x501D90, 0x501D20},
    {host::TextStyleBinding(TextStyleStep::CentreWidth), 0x501CD0, 0x501DB0, 0x501D40},
    {host::TextStyleBinding(TextStyleStep::Begin),       0x501CF0, 0x501DD0, 0x501D60},
    {host::TextStyleBinding(TextStyleStep::LeftMarginB), 0x501D70, 0x501E50, 0x501DE0},
    {host::TextStyleBinding(TextStyleStep::CommonA),     0x501DA0, 0x501E80, 0x501E10},
    {host::TextStyleBinding(TextStyleStep::StyleValue),  0x501DB0, 0x501E90, 0x501E20},
    {host::TextStyleBinding(TextStyleStep::BackColour),  0x501DE0, 0x501EC0, 0x501E50},
    {host::TextStyleBinding(TextStyleStep::CommonFlag),  0x501E70, 0x501F50, 0x501EE0},
};
// clang-format on
static_assert(std::size(listedAddresses) == host::bindingCount);

// The static_assert above fixes the number of rows but not that they differ: a binding typed twice
// would hide another one left out. The set closes that gap, so row count and uniqueness together
// show that the whole table is covered.
TEST(BindingTable, EveryColumnOfEveryBindingIsTheListedAddress) {
    std::set<Binding> listed;
    for (const Row& row : listedAddresses) {
        // insert reports false in second when the binding was already there, which names the
        // repeated row at once instead of leaving only a wrong total at the end.
        EXPECT_TRUE(listed.insert(row.binding).second) << sim::ToString(row.binding);
        // Index 0 is build 100, 1 is build 110 and 2 is build 120; a new build needs a column in
        // Row and an element here, in the same place as in host::recognisedBuilds.
        const std::array<HostAddress, host::buildCount> want{row.build100, row.build110,
                                                             row.build120};
        for (std::size_t column = 0; column < host::buildCount; ++column) {
            const HostVersion version = host::recognisedBuilds[column];
            // In hex, as the address lists write them.
            EXPECT_EQ(Hex(host::EntryOf(row.binding).address[column]), Hex(want[column]))
                << sim::ToString(row.binding) << " in build " << Name(version);
            // The same cell is reached a second way, through the version instead of the column
            // index. At base 0x400000 rebasing adds nothing, so if this fails while the check
            // above passes, the fault lies in picking the build or looking up the binding, not in
            // the table's data.
            EXPECT_EQ(Hex(ResolvedBindings(version, 0x400000).Address(row.binding)),
                      Hex(want[column]))
                << sim::ToString(row.binding) << " resolved in build " << Name(version);
        }
    }
    EXPECT_EQ(listed.size(), host::bindingCount);
}

// A shared address within one build would mean that two bindings reach the same place in the host,
// most likely through a cell copied from a neighbouring row.
TEST(BindingTable, NoTwoBindingsOfOneBuildShareAnAddress) {
    for (std::size_t column = 0; column < host::buildCount; ++column) {
        // The map starts empty for each build because an address may belong to different bindings
        // in different builds: 0x4A1B20 is HostPoolObject in build 100 and HostPoolPed in build
        // 120.
        std::map<HostAddress, const char*> owner;
        for (const host::BindingEntry& entry : host::bindingTable) {
            // emplace leaves an existing entry alone and returns an iterator to it, so on a clash
            // the message can name the earlier holder through at->second as well as the newcomer.
            const auto [at, fresh] =
                owner.emplace(entry.address[column], sim::ToString(entry.binding));
            EXPECT_TRUE(fresh) << sim::ToString(entry.binding) << " and " << at->second
                               << " both at " << Hex(entry.address[column]) << " in build "
                               << Name(host::recognisedBuilds[column]);
        }
    }
}

// This goes through the Address overload that takes a TextStyleStep, while the table test passes
// the converted Binding. Neighbouring steps are easy to confuse across builds: 0x501C60 is
// LeftMarginC in build 100 but Scale in build 110.
TEST(Resolution, TextStyleStepsMapToTheirAddressesInEachBuild) {
    struct Case {
        TextStyleStep step;
        HostAddress build100, build110, build120;
    };
    const Case cases[] = {
        {TextStyleStep::LeftMarginA, 0x501CB0, 0x501D90, 0x501D20},
        {TextStyleStep::LeftMarginB, 0x501D70, 0x501E50, 0x501DE0},
        {TextStyleStep::LeftMarginC, 0x501C60, 0x501D40, 0x501CD0},
        {TextStyleStep::CentreA, 0x501C80, 0x501D60, 0x501CF0},
        {TextStyleStep::CentreB, 0x501C90, 0x501D70, 0x501D00},
        {TextStyleStep::CentreWidth, 0x501CD0, 0x501DB0, 0x501D40},
        {TextStyleStep::Begin, 0x501CF0, 0x501DD0, 0x501D60},
        {TextStyleStep::Scale, 0x501B80, 0x501C60, 0x501BF0},
        {TextStyleStep::CommonA, 0x501DA0, 0x501E80, 0x501E10},
        {TextStyleStep::CommonFlag, 0x501E70, 0x501F50, 0x501EE0},
        {TextStyleStep::BackColour, 0x501DE0, 0x501EC0, 0x501E50},
        {TextStyleStep::StyleValue, 0x501DB0, 0x501E90, 0x501E20},
        {TextStyleStep::Colour, 0x501BD0, 0x501CB0, 0x501C40},
    };
    // A step added to the enumeration stops the compilation here until its three addresses are
    // listed.
    static_assert(std::size(cases) == host::textStyleStepCount);
    // All three are resolved at the preferred base, so the addresses come back exactly as listed,
    // with no distance added.
    const ResolvedBindings build100(HostVersion::Build100, 0x400000);
    const ResolvedBindings build110(HostVersion::Build110, 0x400000);
    const ResolvedBindings build120(HostVersion::Build120, 0x400000);
    for (const Case& c : cases) {
        EXPECT_EQ(build100.Address(c.step), c.build100) << sim::ToString(c.step);
        EXPECT_EQ(build110.Address(c.step), c.build110) << sim::ToString(c.step);
        EXPECT_EQ(build120.Address(c.step), c.build120) << sim::ToString(c.step);
    }
}

// The loop checks the shift relative to the preferred base for each build; the literals after it
// pin absolute results, which would also catch an error common to both resolved sets.
TEST(Resolution, AModuleAboveThePreferredBaseMovesEveryBinding) {
    constexpr HostAddress base = 0x10000000;
    for (const HostVersion version : host::recognisedBuilds) {
        const ResolvedBindings preferred(version, 0x400000);
        const ResolvedBindings moved(version, base);
        for (std::size_t i = 0; i < host::bindingCount; ++i) {
            // Walking the bindings by index relies on their values running from 0 to bindingCount
            // - 1 without gaps.
            const auto binding = static_cast<Binding>(i);
            EXPECT_EQ(moved.Address(binding), preferred.Address(binding) + (base - 0x400000))
                << sim::ToString(binding) << " in build " << Name(version);
        }
    }
    // Here the distance is 0xFC00000, so HostPlayerPed goes from 0x4A1150 to 0x100A1150 and the
    // Colour step from 0x501BD0 to 0x10101BD0.
    const ResolvedBindings moved(HostVersion::Build100, base);
    EXPECT_EQ(moved.Address(Binding::HostClock), 0x10485B48u);
    EXPECT_EQ(moved.Address(Binding::HostPlayerPed), 0x100A1150u);
    EXPECT_EQ(moved.Address(TextStyleStep::Colour), 0x10101BD0u);
}

// An unknown build has no column, so each address counts as zero before rebasing. The result is 0
// at base 0x400000 but 0xFC00000 at 0x10000000, so comparing an address with zero does not tell
// whether the build is known; CanRunService does.
TEST(Resolution, AnUnknownBuildResolvesEveryEntryToRebasedZero) {
    for (const HostAddress base : {HostAddress{0x400000}, HostAddress{0x10000000}}) {
        const ResolvedBindings bindings(HostVersion::Unknown, base);
        for (const host::BindingEntry& entry : host::bindingTable) {
            EXPECT_EQ(bindings.Address(entry.binding), base - 0x400000)
                << sim::ToString(entry.binding) << " at base " << Hex(base);
        }
    }
}

// The free function and the member of ResolvedBindings must give the same answer. The value 101
// shows that a number near a recognised build is not accepted in its place.
TEST(Resolution, EveryRecognisedBuildRunsTheServiceAndNothingElse) {
    const std::pair<HostVersion, bool> cases[] = {
        {HostVersion::Build100, true},          {HostVersion::Build110, true},
        {HostVersion::Build120, true},          {HostVersion::Unknown, false},
        {static_cast<HostVersion>(101), false},
    };
    for (const auto& [version, runs] : cases) {
        EXPECT_EQ(host::CanRunService(version), runs) << Name(version);
        EXPECT_EQ(ResolvedBindings(version, 0x400000).CanRunService(), runs) << Name(version);
    }
}

// Entries are four bytes wide in the 32-bit host, so entry 11 lies 44 bytes, or 0x2C, past the
// start of the table.
TEST(Resolution, PlaceVehicleIsEntryElevenOfTheVirtualTable) {
    EXPECT_EQ(host::VirtualEntryAddress(0x5F0000, host::hostPlaceVehicleEntry), 0x5F002Cu);
}

// A host image at the preferred base that reaches just past the last entry point.
constexpr std::uint32_t fullImage = 0x1C8000;
// These are addresses at the preferred base. The image ends at 0x400000 + 0x1C8000 = 0x5C8000, so
// the four bytes at each of them, the last at 0x5C6FD0, lie inside.
constexpr HostAddress at100 = 0x5C1E70;
constexpr HostAddress at110 = 0x5C2130;
constexpr HostAddress at120 = 0x5C6FD0;

TEST(Detection, TheFirstMatchingEntryPointInOrder100_110_120Decides) {
    struct Case {
        // signedAt lists the entry points that get the expected value; reads is the exact sequence
        // of addresses that detection may then touch.
        std::vector<HostAddress> signedAt;
        HostVersion expected;
        std::vector<HostAddress> reads;
    };
    // Detection stops at its first match. With all three signed only at100 is read, while a match
    // at at120 comes after two failed tries, the same three reads as when nothing matches.
    const Case cases[] = {
        {{at100, at110, at120}, HostVersion::Build100, {at100}},
        {{at110, at120}, HostVersion::Build110, {at100, at110}},
        {{at110}, HostVersion::Build110, {at100, at110}},
        {{at120}, HostVersion::Build120, {at100, at110, at120}},
        {{}, HostVersion::Unknown, {at100, at110, at120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.expected));
        // A new image for each case keeps both the poked bytes and the log of reads from carrying
        // over.
        FakeCodeMemory image(0x400000, fullImage);
        for (const HostAddress address : c.signedAt) image.Poke32(address, 0x53E58955);
        EXPECT_EQ(host::DetectVersion(image, 0x400000), c.expected);
        // Comparing the whole log checks the order as well as the set: a version that read all
        // three first and then chose would return the right build and still fail here.
        EXPECT_EQ(image.Reads(), c.reads);
    }
}

// Each entry point holds a near miss: the first differs in the lowest byte, the second in the
// highest, and the third has the right bytes in reverse. A comparison of only part of the value
// would accept one of the first two.
TEST(Detection, OnlyTheExactEntryBytesMatch) {
    FakeCodeMemory image(0x400000, fullImage);
    image.Poke32(at100, 0x53E58954);
    image.Poke32(at110, 0x55E58955);
    // Read as a little-endian word these bytes give 0x5589E553 and not 0x53E58955, so the byte
    // order counts too.
    const std::uint8_t swapped[] = {0x53, 0xE5, 0x89, 0x55};
    image.Poke(at120, swapped);
    EXPECT_EQ(host::DetectVersion(image, 0x400000), HostVersion::Unknown);
}

// The bytes could not be made readable: nothing was read, so that build is not the one,
// whatever lies there; the next entry point is tried.
TEST(Detection, AnEntryPointThatCannotBeReadDoesNotMatch) {
    FakeCodeMemory image(0x400000, fullImage);
    image.Poke32(at100, 0x53E58955);
    image.Poke32(at110, 0x53E58955);
    // at100 holds the matching value, so only the failed read can keep build 100 from being
    // reported.
    image.FailReadsAt(at100);
    EXPECT_EQ(host::DetectVersion(image, 0x400000), HostVersion::Build110);
    // The failed attempt at at100 is still logged, unlike an address outside the image, which is
    // not tried at all.
    EXPECT_THAT(image.Reads(), ElementsAre(at100, at110));
}

// IdentifyHost gets no base argument, so the base in the identity has to come from the image
// itself. The entry points move with it: 0x5C6FD0 becomes 0x101C6FD0.
TEST(Detection, ReadsTheEntryPointsAtTheModulesBase) {
    constexpr HostAddress base = 0x10000000;
    FakeCodeMemory image(base, fullImage);
    image.Poke32(host::Rebase(at120, base), 0x53E58955);

    EXPECT_EQ(host::IdentifyHost(image), (host::HostIdentity{HostVersion::Build120, base}));
    EXPECT_THAT(image.Reads(), ElementsAre(0x101C1E70u, 0x101C2130u, 0x101C6FD0u));
}

// All four bytes must lie within the image before a read is tried. No case places a matching
// value, so the log of reads is what tells them apart.
TEST(Detection, EntryPointsOutsideTheImageAreNotReadAndDoNotMatch) {
    struct Case {
        const char* what;
        std::uint32_t imageSize;
        std::vector<HostAddress> reads;
    };
    // In the second row the image is 0x1C2132 bytes long and holds just two of the four bytes at
    // 0x5C2130; in the third it ends exactly where they would begin. Both still contain at100,
    // which is therefore read.
    const Case cases[] = {
        {"a small executable: no entry point inside", 0x100000, {}},
        {"the image ends inside the four bytes of 110's", at110 + 2 - 0x400000, {at100}},
        {"the image ends right at 110's", at110 - 0x400000, {at100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCodeMemory image(0x400000, c.imageSize);
        EXPECT_EQ(host::DetectVersion(image, 0x400000), HostVersion::Unknown);
        EXPECT_EQ(image.Reads(), c.reads);
    }
}

// The stored identity outlives this test, so no test that runs earlier in the same process may ask
// for it with another image. The other detection tests use DetectVersion and IdentifyHost, which
// work from the image they are given.
TEST(Detection, TheProcessWideIdentityIsComputedOnce) {
    FakeCodeMemory first(0x400000, fullImage);
    first.Poke32(at110, 0x53E58955);
    // The second image differs in both build and base, so computing the identity again could not
    // go unnoticed.
    FakeCodeMemory second(0x10000000, fullImage);
    second.Poke32(host::Rebase(at100, 0x10000000), 0x53E58955);

    const host::HostIdentity& identity = host::DetectHostIdentity(first);
    EXPECT_EQ(identity, (host::HostIdentity{HostVersion::Build110, 0x400000}));
    // Comparing addresses shows that the very same object is returned, not an equal copy.
    EXPECT_EQ(&host::DetectHostIdentity(second), &identity);
    // The second image would give build 100 if it were examined; the answer stays with the first
    // one, and the empty log below confirms that its memory was not touched.
    EXPECT_EQ(host::DetectHostVersion(second), HostVersion::Build110);
    EXPECT_THAT(second.Reads(), IsEmpty());
}

}  // namespace
