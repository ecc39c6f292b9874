#pragma once
// Where the host keeps what the service uses: the build we run in, every host address per
// build, and how a listed address becomes a run-time address. All of it is data and small
// functions over it, so the win32 layer only has to read memory and call through addresses.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/HostTypes.h"
#include "host/Records.h"
#include "host/TextStyle.h"

namespace host {

// The recognised host builds; Unknown is any other executable, on which the service is inert.
enum class HostVersion : std::uint16_t {
    Unknown = 0,
    Build100 = 100,
    Build110 = 110,
    Build120 = 120
};

inline constexpr std::size_t buildCount = 3;
inline constexpr std::array<HostVersion, buildCount> recognisedBuilds{
    HostVersion::Build100, HostVersion::Build110, HostVersion::Build120};

// The column of a recognised build in the tables, none for Unknown.
constexpr std::optional<std::size_t> BuildColumn(HostVersion version) {
    for (std::size_t column = 0; column < buildCount; ++column) {
        if (recognisedBuilds[column] == version) return column;
    }
    return std::nullopt;
}

// Every address below is where the host executable puts it at its preferred base.
inline constexpr HostAddress preferredBase = 0x400000;

// 32-bit wrap-around is intended: a host loaded below its preferred base still maps right.
constexpr HostAddress Rebase(HostAddress address, HostAddress moduleBase) {
    return static_cast<HostAddress>(address - preferredBase + moduleBase);
}

enum class Binding : std::uint8_t {
    HostClock,
    HostVehiclePool,
    HostAudio,
    HostCamera,
    HostEntityPosition,
    HostPlayerAccount,
    HostSetPedObjective,
    HostPedPrepareOrder,
    HostRideModeSignal,
    HostPlaySound,
    HostSetFadeColour,
    HostFade,
    HostVehicleSetMissionFlag,
    HostVehicleRelease,
    HostTeleportBegin,
    HostSetHeading,
    HostTeleportEnd,
    HostVehicleHandle,
    HostPlayerPed,
    HostHelpText,
    HostPrintText,
    HostRunCommand,
    HostSceneStepA,
    HostSceneStepB,
    HostPaused,
    HostStauntonIslandOpen,
    HostShoresideValeOpen,
    HostScreenWidth,
    HostScreenHeight,
    HostScriptSpace,
    HostMaxWantedLevel,
    // The controls manager, where the capture leaves the controller's own state.
    HostControls,
    // Code the attachment reads to find the optional pad-capture site; never called.
    HostPadUpdate,
    HostCapturePad,
    // The radar's markers and what a marker's destination is found with.
    HostRadarMarkers,
    HostPedPool,
    HostObjectPool,
    HostPoolPed,
    HostPoolVehicle,
    HostPoolObject,
    HostIslandAt,
    HostGroundAt3D,
    HostGroundAt,
    // The text-style steps, in the order of TextStyleStep.
    HostTextStyleLeftMarginA,
    HostTextStyleLeftMarginB,
    HostTextStyleLeftMarginC,
    HostTextStyleCentreA,
    HostTextStyleCentreB,
    HostTextStyleCentreWidth,
    HostTextStyleBegin,
    HostTextStyleScale,
    HostTextStyleCommonA,
    HostTextStyleCommonFlag,
    HostTextStyleBackColour,
    HostTextStyleStyleValue,
    HostTextStyleColour,
};
inline constexpr std::size_t bindingCount = 56;

constexpr Binding TextStyleBinding(TextStyleStep step) {
    return static_cast<Binding>(static_cast<std::size_t>(Binding::HostTextStyleLeftMarginA) +
                                static_cast<std::size_t>(step));
}

struct BindingEntry {
    Binding binding;
    // Columns 100, 110, 120: the same host function or datum lies elsewhere in each build, and
    // one build's address can be another function in the next, so only the running build's
    // column is ever used.
    std::array<HostAddress, buildCount> address;
};

constexpr BindingEntry Entry(Binding binding, HostAddress build100, HostAddress build110,
                             HostAddress build120) {
    return {binding, {build100, build110, build120}};
}

// clang-format off
inline constexpr std::array<BindingEntry, bindingCount> bindingTable{{
    Entry(Binding::HostClock,                  0x885B48, 0x885AF8, 0x895C38),
    Entry(Binding::HostVehiclePool,            0x9430DC, 0x943294, 0x9533D4),
    Entry(Binding::HostAudio,                  0x95CDBE, 0x95CF76, 0x96D0B6),
    Entry(Binding::HostCamera,                 0x6FACF8, 0x6FACF8, 0x70AE38),
    Entry(Binding::HostEntityPosition,         0x4CBAC0, 0x4CBB60, 0x4CBAF0),
    Entry(Binding::HostPlayerAccount,          0x4F36C0, 0x4F3770, 0x4F3700),
    Entry(Binding::HostSetPedObjective,        0x4D83E0, 0x4D8480, 0x4D8410),
    Entry(Binding::HostPedPrepareOrder,        0x4D8DF0, 0x4D8E90, 0x4D8E20),
    Entry(Binding::HostRideModeSignal,         0x4ADAE0, 0x4ADBD0, 0x4ADB60),
    Entry(Binding::HostPlaySound,              0x57CC20, 0x57CF70, 0x57CE70),
    Entry(Binding::HostSetFadeColour,          0x46FD00, 0x46FCE0, 0x46FCE0),
    Entry(Binding::HostFade,                   0x46B3A0, 0x46B370, 0x46B370),
    Entry(Binding::HostVehicleSetMissionFlag,  0x53C420, 0x53C660, 0x53C610),
    Entry(Binding::HostVehicleRelease,         0x41F820, 0x41F820, 0x41F820),
    Entry(Binding::HostTeleportBegin,          0x4AD310, 0x4AD400, 0x4AD390),
    Entry(Binding::HostSetHeading,             0x49FA00, 0x49FAF0, 0x49FA80),
    Entry(Binding::HostTeleportEnd,            0x4AD370, 0x4AD460, 0x4AD3F0),
    Entry(Binding::HostVehicleHandle,          0x4A1AC0, 0x4A1BB0, 0x4A1B40),

    Entry(Binding::HostPlayerPed,              0x4A1150, 0x4A1240, 0x4A11D0),
    Entry(Binding::HostHelpText,               0x5051E0, 0x5052C0, 0x505250),
    Entry(Binding::HostPrintText,              0x500F50, 0x501030, 0x500FC0),
    Entry(Binding::HostRunCommand,             0x439500, 0x439500, 0x439500),
    Entry(Binding::HostSceneStepA,             0x40A6D0, 0x40A6D0, 0x40A6D0),
    Entry(Binding::HostSceneStepB,             0x454060, 0x454060, 0x454060),
    Entry(Binding::HostPaused,                 0x8F5AE9, 0x8F5B9D, 0x905CDD),
    Entry(Binding::HostStauntonIslandOpen,     0x8E2A68, 0x8E2A18, 0x8F2B58),
    Entry(Binding::HostShoresideValeOpen,      0x8F4334, 0x8F43E8, 0x904528),
    Entry(Binding::HostScreenWidth,            0x8F4364, 0x8F4418, 0x904558),
    Entry(Binding::HostScreenHeight,           0x8F4368, 0x8F441C, 0x90455C),
    Entry(Binding::HostScriptSpace,            0x74B248, 0x74B248, 0x75B388),
    Entry(Binding::HostMaxWantedLevel,         0x5F7714, 0x5F74FC, 0x6044F4),
    Entry(Binding::HostControls,               0x8F43A4, 0x8F4458, 0x904598),
    Entry(Binding::HostPadUpdate,              0x492720, 0x4927E0, 0x492770),
    Entry(Binding::HostCapturePad,             0x583190, 0x5834D0, 0x5833C0),

    Entry(Binding::HostRadarMarkers,           0x6ED5E0, 0x6ED5E0, 0x6FD720),
    Entry(Binding::HostPedPool,                0x8F2C60, 0x8F2D14, 0x902E54),
    Entry(Binding::HostObjectPool,             0x880E28, 0x880DD8, 0x890F18),
    Entry(Binding::HostPoolPed,                0x4A1AA0, 0x4A1B90, 0x4A1B20),
    Entry(Binding::HostPoolVehicle,            0x4A1AE0, 0x4A1BD0, 0x4A1B60),
    Entry(Binding::HostPoolObject,             0x4A1B20, 0x4A1C10, 0x4A1BA0),
    Entry(Binding::HostIslandAt,               0x4B6910, 0x4B6A00, 0x4B6990),
    Entry(Binding::HostGroundAt3D,             0x4B3AE0, 0x4B3BD0, 0x4B3B60),
    Entry(Binding::HostGroundAt,               0x4B3A80, 0x4B3B70, 0x4B3B00),

    Entry(Binding::HostTextStyleLeftMarginA,   0x501CB0, 0x501D90, 0x501D20),
    Entry(Binding::HostTextStyleLeftMarginB,   0x501D70, 0x501E50, 0x501DE0),
    Entry(Binding::HostTextStyleLeftMarginC,   0x501C60, 0x501D40, 0x501CD0),
    Entry(Binding::HostTextStyleCentreA,       0x501C80, 0x501D60, 0x501CF0),
    Entry(Binding::HostTextStyleCentreB,       0x501C90, 0x501D70, 0x501D00),
    Entry(Binding::HostTextStyleCentreWidth,   0x501CD0, 0x501DB0, 0x501D40),
    Entry(Binding::HostTextStyleBegin,         0x501CF0, 0x501DD0, 0x501D60),
    Entry(Binding::HostTextStyleScale,         0x501B80, 0x501C60, 0x501BF0),
    Entry(Binding::HostTextStyleCommonA,       0x501DA0, 0x501E80, 0x501E10),
    Entry(Binding::HostTextStyleCommonFlag,    0x501E70, 0x501F50, 0x501EE0),
    Entry(Binding::HostTextStyleBackColour,    0x501DE0, 0x501EC0, 0x501E50),
    Entry(Binding::HostTextStyleStyleValue,    0x501DB0, 0x501E90, 0x501E20),
    Entry(Binding::HostTextStyleColour,        0x501BD0, 0x501CB0, 0x501C40),
}};
// clang-format on

constexpr bool TableInEnumOrder() {
    for (std::size_t i = 0; i < bindingCount; ++i) {
        if (static_cast<std::size_t>(bindingTable[i].binding) != i) return false;
    }
    return true;
}
static_assert(TableInEnumOrder(), "bindingTable must list every Binding in enum order");
static_assert(static_cast<std::size_t>(Binding::HostTextStyleColour) + 1 == bindingCount);
static_assert(static_cast<std::size_t>(Binding::HostTextStyleColour) -
                  static_cast<std::size_t>(Binding::HostTextStyleLeftMarginA) + 1 ==
              textStyleStepCount);

constexpr const BindingEntry& EntryOf(Binding binding) {
    return bindingTable[static_cast<std::size_t>(binding)];
}

// HostPlaceVehicle has no address: it is an entry of the vehicle's table of virtual
// operations, the same in every build.
inline constexpr std::uint32_t hostPlaceVehicleEntry = vehicle::placeVehicleEntry;
// Where a virtual operation's address lies, given the address of the table.
constexpr HostAddress VirtualEntryAddress(HostAddress virtualTable, std::uint32_t entry) {
    return static_cast<HostAddress>(virtualTable + entry * 4u);
}

// Every recognised build has every binding in its column; on an unrecognised executable
// nothing of the table belongs to it, so the service must not run there.
constexpr bool CanRunService(HostVersion version) {
    return BuildColumn(version).has_value();
}

// Every binding at its run-time address for one build and module base.
class ResolvedBindings {
  public:
    ResolvedBindings(HostVersion version, HostAddress moduleBase);

    HostVersion Version() const { return version_; }
    HostAddress ModuleBase() const { return moduleBase_; }
    bool CanRunService() const { return host::CanRunService(version_); }

    HostAddress Address(Binding binding) const {
        return addresses_[static_cast<std::size_t>(binding)];
    }
    HostAddress Address(TextStyleStep step) const { return Address(TextStyleBinding(step)); }

  private:
    HostVersion version_;
    HostAddress moduleBase_;
    std::array<HostAddress, bindingCount> addresses_{};
};

// --- Recognising the running build.

// The main module's own image, as the detection may read it. The win32 layer answers InImage
// from the module's PE header and wraps each read in a protection change.
class ImageMemory {
  public:
    virtual ~ImageMemory() = default;
    // The run-time base of the main module.
    virtual HostAddress ModuleBase() = 0;
    // Whether [address, address + size) lies inside the main module's image.
    virtual bool InImage(HostAddress address, std::uint32_t size) = 0;
    // Little-endian; only called for bytes InImage has accepted. None when the bytes are not
    // readable as they stand (nothing is opened to read them): then nothing was read.
    virtual std::optional<std::uint32_t> Read32(HostAddress address) = 0;
};

// The first bytes of every recognised build's entry code: 55 89 E5 53.
inline constexpr std::uint32_t entryCodeSignature = 0x53E58955;

struct EntryPoint {
    HostVersion version;
    HostAddress address;
};
// Tried in this order; the first that matches decides.
inline constexpr std::array<EntryPoint, buildCount> entryPoints{{
    {HostVersion::Build100, 0x5C1E70},
    {HostVersion::Build110, 0x5C2130},
    {HostVersion::Build120, 0x5C6FD0},
}};

// Reads only bytes inside the image: the plug-in may be loaded into some smaller executable
// where the entry points are not mapped at all.
HostVersion DetectVersion(ImageMemory& image, HostAddress moduleBase);

struct HostIdentity {
    HostVersion version;
    HostAddress moduleBase;
    friend bool operator==(const HostIdentity&, const HostIdentity&) = default;
};

// Module base, then the build found at that base.
HostIdentity IdentifyHost(ImageMemory& image);

// The process-wide identity: computed from the image given at the first call, even when two
// threads ask at once, and returned unchanged by every later call.
const HostIdentity& DetectHostIdentity(ImageMemory& image);
inline HostVersion DetectHostVersion(ImageMemory& image) {
    return DetectHostIdentity(image).version;
}

}  // namespace host
