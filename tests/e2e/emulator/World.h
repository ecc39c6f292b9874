#pragma once
// A street scene for the plug-in cases: the player on foot, a cab with a cab driver and a
// passenger, money in the player's account; and what the host sees, frame by frame.

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "Case.h"

namespace e2e {

// Virtual-key codes the player presses.
namespace vk {
inline constexpr int hail = 'E';
inline constexpr int menu = 0x26;  // Up
inline constexpr int left = 0x25;
inline constexpr int right = 0x27;
inline constexpr int confirm = 0x28;  // Down
inline constexpr int skip = 'G';
}  // namespace vk

// Record fields the cases set or look at, by offset.
namespace at {
inline constexpr std::uint32_t pedState = 0x224;
inline constexpr std::uint32_t driverReadiness = 0x2C0;
inline constexpr std::uint32_t stampTime = 0x14C;
inline constexpr std::uint32_t driveMode = 0x159;
inline constexpr std::uint32_t driveStatus = 0x15A;
inline constexpr std::uint32_t holdMode = 0x15B;
inline constexpr std::uint32_t holdUntil = 0x15C;
inline constexpr std::uint32_t cruiseSetting = 0x164;
inline constexpr std::uint32_t targetX = 0x168;
inline constexpr std::uint32_t driver = 0x1A4;
inline constexpr std::uint32_t firstOccupant = 0x1A8;
inline constexpr std::uint32_t flags = 0x1F7;
inline constexpr std::uint32_t rideSetting = 0x224;
}  // namespace at

struct World {
    std::uint32_t cab = 0;
    std::uint32_t driver = 0;
    std::uint32_t passenger = 0;
};

// Lays out the build and puts the scene into it; does not load the plug-in.
World StreetScene(Run& run, Build build, Position player, Position cab, std::int32_t money = 1000);

// One frame at the given clock with the key held down for it; key 0 presses nothing.
void FrameAt(Run& run, std::uint32_t clock, int key = 0);

// The controller's hat as it points, in hundredths of a degree clockwise from up.
namespace hat {
inline constexpr std::uint32_t up = 0;
inline constexpr std::uint32_t upRight = 4500;
inline constexpr std::uint32_t right = 9000;
inline constexpr std::uint32_t downRight = 13500;
inline constexpr std::uint32_t down = 18000;
inline constexpr std::uint32_t left = 27000;
inline constexpr std::uint32_t upLeft = 31500;
inline constexpr std::uint32_t centred = 0xFFFFFFFF;
}  // namespace hat
// One frame with the controller's button down for it (its number as Windows gives it), or
// with the hat pointing so; let go again after it.
void ButtonFrameAt(Run& run, std::uint32_t clock, int button);
void HatFrameAt(Run& run, std::uint32_t clock, std::uint32_t direction);

// The host ends the cab's drive where it took the cab: 0x15A := 0.
void EndDrive(Run& run, const World& world, Position at);

// The host calls of the frame without the polls every frame makes (HostPlayerPed from the
// ped-cache event and the process event; HostPad(0), which the copies before 1.3.0 ask for
// behind a button test), so a case reads what changed.
std::vector<std::string> Seen(Run& run);
bool CheckSeen(Run& run, const std::vector<std::string>& want, const std::string& what,
               std::source_location where = std::source_location::current());

std::int32_t Money(Run& run);

// The calls that draw one text: the destination label (left margin) or the fare (centre),
// each style step at its address in the build laid out.
std::vector<std::string> LabelDrawn(const std::string& text, const std::string& colour);
std::vector<std::string> FareDrawn(const std::string& text);

// The three timed steps of a skip to Capital Autos, as the host sees them: the fade-out with the
// controls taken, the cab placed at the destination, and the fade-in that gives the controls
// back and charges the fare given.
std::vector<std::string> SkipFadesOut();
std::vector<std::string> SkipPlacesCabAtCapitalAutos();
std::vector<std::string> SkipFadesInCharging(const std::string& fare);
inline const std::string defaultColour = "rgba(232, 156, 38, 255)";
inline const std::string confirmColour = "rgba(187, 100, 52, 255)";

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts);

// The whole host range and the scene's records, to prove nothing of the host was written.
// Names the first byte that differs, rather than dumping the record.
bool CheckBytesKept(Run& run, std::uint32_t address, const std::vector<std::uint8_t>& before,
                    const std::string& what,
                    std::source_location where = std::source_location::current());

struct HostBytes {
    std::vector<std::uint8_t> range;
    std::vector<std::vector<std::uint8_t>> records;
};
HostBytes Snapshot(Run& run, const World& world);
void CheckUnchanged(Run& run, const HostBytes& before, const World& world, const std::string& when);

// The process's one-copy marker, where every later copy of the plug-in looks for the serving
// one: a variable of this process's environment, named with its id, whose value is the
// serving copy's module base and the address of its tag (eight hex digits each, each followed
// by a semicolon), then its path.
std::string CopyMarkerName();
// Its value; empty when there is none.
std::string CopyMarker();
// Whether the marker names the copy loaded from path, by file name (the loader may write the
// path with other slashes).
bool MarkerNames(const std::string& marker, const std::string& path);

}  // namespace e2e
