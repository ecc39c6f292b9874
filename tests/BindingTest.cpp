// The binding table, rebasing, resolution per build and the recognition of the running build.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "host/Binding.h"
#include "tests/sim/FakeCodeMemory.h"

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

std::string Name(HostVersion version) {
    return std::to_string(static_cast<int>(version));
}

TEST(Rebase, MovesByTheModulesDistanceFromThePreferredBaseModulo32Bits) {
    struct Case {
        HostAddress address, moduleBase, expected;
    };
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

TEST(Resolution, EachBuildTakesItsOwnColumnAtThePreferredBase) {
    struct Case {
        HostVersion version;
        Binding binding;
        HostAddress expected;
    };
    const Case cases[] = {
        {HostVersion::Build100, Binding::HostClock, 0x885B48},
        {HostVersion::Build110, Binding::HostClock, 0x885AF8},
        {HostVersion::Build120, Binding::HostClock, 0x895C38},
        {HostVersion::Build100, Binding::HostVehiclePool, 0x9430DC},
        {HostVersion::Build110, Binding::HostAudio, 0x95CF76},
        {HostVersion::Build120, Binding::HostVehicleHandle, 0x4A1B40},
        // 110 shares the camera with 100 and the fade functions with 120.
        {HostVersion::Build100, Binding::HostCamera, 0x6FACF8},
        {HostVersion::Build110, Binding::HostCamera, 0x6FACF8},
        {HostVersion::Build120, Binding::HostCamera, 0x70AE38},
        {HostVersion::Build100, Binding::HostFade, 0x46B3A0},
        {HostVersion::Build110, Binding::HostFade, 0x46B370},
        {HostVersion::Build120, Binding::HostFade, 0x46B370},
        {HostVersion::Build100, Binding::HostSetFadeColour, 0x46FD00},
        {HostVersion::Build110, Binding::HostSetFadeColour, 0x46FCE0},
        {HostVersion::Build120, Binding::HostSetFadeColour, 0x46FCE0},
        {HostVersion::Build100, Binding::HostVehicleRelease, 0x41F820},
        {HostVersion::Build110, Binding::HostVehicleRelease, 0x41F820},
        {HostVersion::Build120, Binding::HostVehicleRelease, 0x41F820},
        // Fixed entries keep their one address.
        {HostVersion::Build100, Binding::HostPlayerPed, 0x4A1150},
        {HostVersion::Build100, Binding::HostScriptSpace, 0x74B248},
        {HostVersion::Build110, Binding::HostPaused, 0x8F5AE9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolvedBindings(c.version, 0x400000).Address(c.binding), c.expected)
            << host::ToString(c.binding) << " in build " << Name(c.version);
    }
}

TEST(Resolution, TextStyleStepsMapToTheirAddresses) {
    const std::pair<TextStyleStep, HostAddress> cases[] = {
        {TextStyleStep::LeftMarginA, 0x501CB0}, {TextStyleStep::LeftMarginB, 0x501D70},
        {TextStyleStep::LeftMarginC, 0x501C60}, {TextStyleStep::CentreA, 0x501C80},
        {TextStyleStep::CentreB, 0x501C90},     {TextStyleStep::CentreWidth, 0x501CD0},
        {TextStyleStep::Begin, 0x501CF0},       {TextStyleStep::Scale, 0x501B80},
        {TextStyleStep::CommonA, 0x501DA0},     {TextStyleStep::CommonFlag, 0x501E70},
        {TextStyleStep::BackColour, 0x501DE0},  {TextStyleStep::StyleValue, 0x501DB0},
        {TextStyleStep::Colour, 0x501BD0},
    };
    static_assert(std::size(cases) == host::textStyleStepCount);
    const ResolvedBindings bindings(HostVersion::Build100, 0x400000);
    for (const auto& [step, address] : cases) {
        EXPECT_EQ(bindings.Address(step), address) << host::ToString(step);
    }
}

TEST(Resolution, AModuleAboveThePreferredBaseMovesEveryBinding) {
    constexpr HostAddress base = 0x10000000;
    for (const HostVersion version : host::recognisedBuilds) {
        const ResolvedBindings preferred(version, 0x400000);
        const ResolvedBindings moved(version, base);
        for (std::size_t i = 0; i < host::bindingCount; ++i) {
            const auto binding = static_cast<Binding>(i);
            EXPECT_EQ(moved.Address(binding), preferred.Address(binding) + (base - 0x400000))
                << host::ToString(binding) << " in build " << Name(version);
        }
    }
    const ResolvedBindings moved(HostVersion::Build100, base);
    EXPECT_EQ(moved.Address(Binding::HostClock), 0x10485B48u);
    EXPECT_EQ(moved.Address(Binding::HostPlayerPed), 0x100A1150u);
    EXPECT_EQ(moved.Address(TextStyleStep::Colour), 0x10101BD0u);
}

TEST(Resolution, AnUnknownBuildResolvesEveryPerVersionEntryToRebasedZero) {
    for (const HostAddress base : {HostAddress{0x400000}, HostAddress{0x10000000}}) {
        const ResolvedBindings bindings(HostVersion::Unknown, base);
        for (const host::BindingEntry& entry : host::bindingTable) {
            if (entry.kind != host::BindingKind::PerVersion) continue;
            EXPECT_EQ(bindings.Address(entry.binding), base - 0x400000)
                << entry.name << " at base " << Hex(base);
        }
    }
}

TEST(Resolution, OnlyBuild100HasEveryBindingKnown) {
    EXPECT_TRUE(host::CanRunService(HostVersion::Build100));
    EXPECT_FALSE(host::CanRunService(HostVersion::Build110));
    EXPECT_FALSE(host::CanRunService(HostVersion::Build120));
    EXPECT_FALSE(host::CanRunService(HostVersion::Unknown));
    EXPECT_FALSE(ResolvedBindings(HostVersion::Build110, 0x400000).CanRunService());
    // What keeps 110 and 120 out is exactly the fixed entries.
    for (const host::BindingEntry& entry : host::bindingTable) {
        const bool fixed = entry.kind == host::BindingKind::Fixed;
        EXPECT_THAT(entry.known, ElementsAre(true, !fixed, !fixed)) << entry.name;
    }
}

TEST(Resolution, PlaceVehicleIsEntryElevenOfTheVirtualTable) {
    EXPECT_EQ(host::VirtualEntryAddress(0x5F0000, host::hostPlaceVehicleEntry), 0x5F002Cu);
}

// A host image at the preferred base that reaches just past the last entry point.
constexpr std::uint32_t fullImage = 0x1C8000;
constexpr HostAddress at100 = 0x5C1E70;
constexpr HostAddress at110 = 0x5C2130;
constexpr HostAddress at120 = 0x5C6FD0;

TEST(Detection, TheFirstMatchingEntryPointInOrder100_110_120Decides) {
    struct Case {
        std::vector<HostAddress> signedAt;
        HostVersion expected;
        std::vector<HostAddress> reads;
    };
    const Case cases[] = {
        {{at100, at110, at120}, HostVersion::Build100, {at100}},
        {{at110, at120}, HostVersion::Build110, {at100, at110}},
        {{at110}, HostVersion::Build110, {at100, at110}},
        {{at120}, HostVersion::Build120, {at100, at110, at120}},
        {{}, HostVersion::Unknown, {at100, at110, at120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.expected));
        FakeCodeMemory image(0x400000, fullImage);
        for (const HostAddress address : c.signedAt) image.Poke32(address, 0x53E58955);
        EXPECT_EQ(host::DetectVersion(image, 0x400000), c.expected);
        EXPECT_EQ(image.Reads(), c.reads);
    }
}

TEST(Detection, OnlyTheExactEntryBytesMatch) {
    FakeCodeMemory image(0x400000, fullImage);
    image.Poke32(at100, 0x53E58954);
    image.Poke32(at110, 0x55E58955);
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
    image.FailReadsAt(at100);
    EXPECT_EQ(host::DetectVersion(image, 0x400000), HostVersion::Build110);
    EXPECT_THAT(image.Reads(), ElementsAre(at100, at110));
}

TEST(Detection, ReadsTheEntryPointsAtTheModulesBase) {
    constexpr HostAddress base = 0x10000000;
    FakeCodeMemory image(base, fullImage);
    image.Poke32(host::Rebase(at120, base), 0x53E58955);

    EXPECT_EQ(host::IdentifyHost(image), (host::HostIdentity{HostVersion::Build120, base}));
    EXPECT_THAT(image.Reads(), ElementsAre(0x101C1E70u, 0x101C2130u, 0x101C6FD0u));
}

TEST(Detection, EntryPointsOutsideTheImageAreNotReadAndDoNotMatch) {
    struct Case {
        const char* what;
        std::uint32_t imageSize;
        std::vector<HostAddress> reads;
    };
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

TEST(Detection, TheProcessWideIdentityIsComputedOnce) {
    FakeCodeMemory first(0x400000, fullImage);
    first.Poke32(at110, 0x53E58955);
    FakeCodeMemory second(0x10000000, fullImage);
    second.Poke32(host::Rebase(at100, 0x10000000), 0x53E58955);

    const host::HostIdentity& identity = host::DetectHostIdentity(first);
    EXPECT_EQ(identity, (host::HostIdentity{HostVersion::Build110, 0x400000}));
    EXPECT_EQ(&host::DetectHostIdentity(second), &identity);
    EXPECT_EQ(host::DetectHostVersion(second), HostVersion::Build110);
    EXPECT_THAT(second.Reads(), IsEmpty());
}

}  // namespace
