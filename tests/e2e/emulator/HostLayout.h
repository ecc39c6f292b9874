#pragma once
// Where things lie in each build of the host executable, written down here once more on
// purpose: the emulator lays out the host from its own table, so a wrong address in the
// plug-in's binding table shows up as a wrong call instead of agreeing with itself.

#include <array>
#include <cstdint>
#include <vector>

namespace e2e {

enum class Build : std::uint8_t { v100, v110, v120, unknown };
const char* ToString(Build build);

inline constexpr std::uint32_t imageBase = 0x400000;
// The range the full loader's image covers; every host address below lies in it.
inline constexpr std::uint32_t rangeBegin = 0x402000;
inline constexpr std::uint32_t rangeEnd = 0x982000;
// Everything the layout writes below this is code (entry bytes, call sites, host functions'
// jumps); all host data lies above it.
inline constexpr std::uint32_t codeEnd = 0x600000;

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

// The per-version bindings of one build.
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
};
VersionedAddresses AddressesOf(Build build);

// Fixed bindings: one address in every build.
namespace fixed {
inline constexpr std::uint32_t playerPed = 0x4A1150;
inline constexpr std::uint32_t pad = 0x492F60;
inline constexpr std::uint32_t helpText = 0x5051E0;
inline constexpr std::uint32_t printText = 0x500F50;
inline constexpr std::uint32_t runCommand = 0x439500;
inline constexpr std::uint32_t sceneStepA = 0x40A6D0;
inline constexpr std::uint32_t sceneStepB = 0x454060;
inline constexpr std::uint32_t paused = 0x8F5AE9;
inline constexpr std::uint32_t stauntonIslandOpen = 0x8E2A68;
inline constexpr std::uint32_t shoresideValeOpen = 0x8F4334;
inline constexpr std::uint32_t screenWidth = 0x8F4364;
inline constexpr std::uint32_t screenHeight = 0x8F4368;
inline constexpr std::uint32_t scriptSpace = 0x74B248;

// The thirteen text-style steps, by address.
inline constexpr std::uint32_t styleScale = 0x501B80;       // (float, float)
inline constexpr std::uint32_t styleColour = 0x501BD0;      // (const Rgba*)
inline constexpr std::uint32_t style501C60 = 0x501C60;      // ()
inline constexpr std::uint32_t style501C80 = 0x501C80;      // ()
inline constexpr std::uint32_t style501C90 = 0x501C90;      // ()
inline constexpr std::uint32_t style501CB0 = 0x501CB0;      // ()
inline constexpr std::uint32_t styleWidth = 0x501CD0;       // (float)
inline constexpr std::uint32_t style501CF0 = 0x501CF0;      // ()
inline constexpr std::uint32_t style501D70 = 0x501D70;      // ()
inline constexpr std::uint32_t style501DA0 = 0x501DA0;      // ()
inline constexpr std::uint32_t styleValue = 0x501DB0;       // (16-bit value in 32 bits)
inline constexpr std::uint32_t styleBackColour = 0x501DE0;  // (const Rgba*)
inline constexpr std::uint32_t styleFlag = 0x501E70;        // (int32)
}  // namespace fixed

// Record layouts the emulator builds its host records with.
inline constexpr std::uint32_t pedSize = 0x540;
inline constexpr std::uint32_t pedSubRecord = 0x53C;
inline constexpr std::uint32_t subRecordSize = 0x1C;
inline constexpr std::uint32_t vehicleSize = 0x5A8;  // also the pool's slot stride
inline constexpr std::uint32_t padSize = 0xA2;
inline constexpr std::uint32_t accountSize = 0xB0;
inline constexpr std::uint32_t accountMoney = 0xAC;
inline constexpr std::uint32_t vehicleVirtualTableEntries = 16;
inline constexpr std::uint32_t placeVehicleEntry = 11;
inline constexpr std::uint32_t commandContextSize = 136;

}  // namespace e2e
