#pragma once
// Where things lie in each build of the host executable, written down here once more on
// purpose: the emulator lays out the host from its own table, so a wrong address in the
// plug-in's binding table shows up as a wrong call instead of agreeing with itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Radar.h"

namespace e2e {

enum class Build : std::uint8_t { v100, v110, v120, unknown };
const char* ToString(Build build);

inline constexpr std::uint32_t imageBase = 0x400000;
// The range the full loader's image covers; every host address below lies in it.
inline constexpr std::uint32_t rangeBegin = 0x402000;
inline constexpr std::uint32_t rangeEnd = 0x982000;
// Everything the layout writes below this is code (entry bytes, call sites, host functions'
// jumps); all host data lies above it.
inline constexpr std::uint32_t codeEnd = 0x5F0000;

// The first bytes of each recognised build's entry code, at that build's entry point.
inline constexpr std::array<std::uint8_t, 4> entryBytes{0x55, 0x89, 0xE5, 0x53};
inline constexpr std::array<std::uint32_t, 3> entryPoints{0x5C1E70, 0x5C2130, 0x5C6FD0};

enum class SiteEvent : std::uint8_t { PedCache, Reset, Draw, Process };
const char* ToString(SiteEvent event);

struct Site {
    SiteEvent event;
    std::uint32_t address;
};

// A call site is five bytes of E8 call; the emulator puts a ret right after it so that it
// can call the site itself as a function.
inline constexpr std::uint32_t siteSize = 6;

// The sites of one build, in the host's table order: ped-cache, the three reset sites
// (the shared 0x453B43 first), draw, process. The unknown build keeps build 100's code, only
// its entry bytes are missing.
std::vector<Site> SitesOf(Build build);

// The thirteen text-style steps, one per host function, in the order of their addresses in
// build 100. Each lies elsewhere in the other builds, and one build's address can be another
// step in the next.
enum class Style : std::uint8_t {
    scale,       // (float, float)
    colour,      // (const Rgba*)
    leftC,       // ()
    centreA,     // ()
    centreB,     // ()
    leftA,       // ()
    width,       // (float)
    begin,       // ()
    leftB,       // ()
    common,      // ()
    value,       // (16-bit value in 32 bits)
    backColour,  // (const Rgba*)
    flag,        // (int32)
};
inline constexpr std::size_t styleCount = 13;

// Every host function and datum of one build.
struct VersionedAddresses {
    std::uint32_t clock;
    std::uint32_t vehiclePool;
    std::uint32_t audio;
    std::uint32_t camera;
    std::uint32_t entityPosition;
    std::uint32_t playerAccount;
    std::uint32_t setPedObjective;
    std::uint32_t pedPrepareOrder;
    std::uint32_t rideModeSignal;
    std::uint32_t playSound;
    std::uint32_t setFadeColour;
    std::uint32_t fade;
    std::uint32_t vehicleSetMissionFlag;
    std::uint32_t vehicleRelease;
    std::uint32_t teleportBegin;
    std::uint32_t setHeading;
    std::uint32_t teleportEnd;
    std::uint32_t vehicleHandle;
    std::uint32_t playerPed;
    std::uint32_t pad;
    std::uint32_t helpText;
    std::uint32_t printText;
    std::uint32_t runCommand;
    std::uint32_t sceneStepA;
    std::uint32_t sceneStepB;
    std::uint32_t paused;
    std::uint32_t stauntonIslandOpen;
    std::uint32_t shoresideValeOpen;
    std::uint32_t screenWidth;
    std::uint32_t screenHeight;
    std::uint32_t scriptSpace;
    std::uint32_t maxWantedLevel;
    // The controls manager, where the capture leaves the controller's device state.
    std::uint32_t controls;
    // The host's pad update, called first in its frame, 0x540 bytes long, and the controller
    // capture it calls once, at an offset of each build's own (deep inside in build 120).
    std::uint32_t padUpdate;
    std::uint32_t capturePad;
    std::uint32_t captureCallOffset;
    std::array<std::uint32_t, styleCount> style;
    RadarAddresses radar;

    std::uint32_t StyleAt(Style step) const { return style[static_cast<std::size_t>(step)]; }
};
// The unknown build has build 100's addresses.
VersionedAddresses AddressesOf(Build build);
// The three recognised builds; the others of one build are the ones whose addresses the
// plug-in must never use there.
inline constexpr std::array<Build, 3> recognisedBuilds{Build::v100, Build::v110, Build::v120};

// Record layouts the emulator builds its host records with.
inline constexpr std::uint32_t pedSize = 0x540;
inline constexpr std::uint32_t pedSubRecord = 0x53C;
inline constexpr std::uint32_t subRecordSize = 0x1C;
inline constexpr std::uint32_t vehicleSize = 0x5A8;  // also the pool's slot stride
// Five states of 21 words: new, previous, then the keyboard's, the controller's and the
// mouse's temporary states.
inline constexpr std::uint32_t padSize = 0xFC;
inline constexpr std::uint32_t padStateSize = 0x2A;
inline constexpr std::uint32_t padPrevious = 0x2A;
inline constexpr std::uint32_t padKeyboard = 0x54;
inline constexpr std::uint32_t padController = 0x7E;
inline constexpr std::uint32_t padMouse = 0xA8;
// The controls manager: the device state the capture wrote last, a DirectInput joystick state
// (its hat at 0x20, in hundredths of a degree from up, centred when the low 16 bits are all
// set; button n's byte at 0x30 + n - 1, down with bit 0x80), and the one before it.
inline constexpr std::uint32_t controlsPrevious = 0x4;
inline constexpr std::uint32_t controlsState = 0x114;
inline constexpr std::uint32_t deviceStateSize = 0x110;
inline constexpr std::uint32_t deviceHat = 0x20;
inline constexpr std::uint32_t deviceButtons = 0x30;
// What the emulator writes of a state: the first hat and the game's sixteen buttons. (Other
// builds' data, which it writes as well, lies close by.)
inline constexpr std::uint32_t deviceButtonsWritten = 16;
inline constexpr std::uint32_t hatCentred = 0xFFFFFFFF;
inline constexpr std::uint32_t padUpdateSize = 0x540;
inline constexpr std::uint32_t accountSize = 0xB0;
inline constexpr std::uint32_t accountMoney = 0xAC;
inline constexpr std::uint32_t vehicleVirtualTableEntries = 16;
inline constexpr std::uint32_t placeVehicleEntry = 11;
inline constexpr std::uint32_t commandContextSize = 136;

}  // namespace e2e
