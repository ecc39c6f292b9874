/*
 * Builds the street scene the cases share, runs it one frame at a time, and compares what the host
 * logged and what its memory holds with what a case expects. StreetScene comes first, since the
 * other functions work on the build and records it sets up. Each frame function goes through
 * FrameAt, which empties the call log, so Seen and CheckSeen read the calls since the latest frame
 * began. The functions returning lists of calls write them as the host logs them, for CheckSeen to
 * compare; Snapshot and CheckUnchanged do the same job for bytes, before and after.
 */
#include "World.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <utility>

namespace e2e {

World StreetScene(Run& run, Build build, Position player, Position cab, std::int32_t money) {
    run.LayOut(build);
    HostProcess& host = run.host;
    World world;
    host.SetPosition(host.player, player);
    // The expected call lists below spell this name out, as in HostEntityPosition(cab), so it must
    // change together with them.
    world.cab = host.AddVehicle("cab", 110);
    host.SetPosition(world.cab, cab);
    world.driver = host.AddPed("driver", 7, 44);
    Poke<float>(world.driver + at::driverReadiness, 2.0f);
    Poke<std::uint32_t>(world.cab + at::driver, world.driver);
    world.passenger = host.AddPed("passenger", 20, 44);
    Poke<std::uint32_t>(world.cab + at::firstOccupant, world.passenger);
    Poke<std::uint8_t>(world.cab + at::flags, 0xC1);
    Poke<std::int32_t>(host.account + accountMoney, money);
    return world;
}

// The key goes up only after the frame, and no frame runs with it up: two calls in a row with one
// key show it down in both. A case that needs the release noticed runs a frame with key 0 between
// them.
void FrameAt(Run& run, std::uint32_t clock, int key) {
    run.host.SetClock(clock);
    if (key != 0) run.Require(run.host.SetKey(key, true), "SetKeyboardState");
    run.host.ClearLog();
    run.Frame();
    if (key != 0) run.Require(run.host.SetKey(key, false), "SetKeyboardState");
}

void ButtonFrameAt(Run& run, std::uint32_t clock, int button) {
    run.host.SetButton(button, true);
    FrameAt(run, clock);
    run.host.SetButton(button, false);
}

void HatFrameAt(Run& run, std::uint32_t clock, std::uint32_t direction) {
    run.host.device.hat = direction;
    FrameAt(run, clock);
    run.host.device.hat = hat::centred;
}

// Runs no frame itself, so the plug-in can react only in the next one.
void EndDrive(Run& run, const World& world, Position at) {
    run.host.SetPosition(world.cab, at);
    Poke<std::uint8_t>(world.cab + at::driveStatus, 0);
}

std::vector<std::string> Seen(Run& run) {
    std::vector<std::string> seen;
    // Matches the whole text, so HostPad with another argument stays in; order and repeats are
    // kept.
    for (const std::string& call : run.host.HostCalls()) {
        if (call != "HostPlayerPed()" && call != "HostPad(0)") seen.push_back(call);
    }
    return seen;
}

bool CheckSeen(Run& run, const std::vector<std::string>& want, const std::string& what,
               std::source_location where) {
    const std::vector<std::string> got = Seen(run);
    if (got == want) return run.Check(true, what, where);
    // The length of the common beginning. With A, B, C wanted and A, C got it is 1, and the arrow
    // marks B in one list and C in the other. When one list merely stops early, only the longer
    // has an arrow.
    std::size_t first = 0;
    while (first < got.size() && first < want.size() && got[first] == want[first]) ++first;
    run.Check(false, what + ": host calls differ from call " + std::to_string(first), where);
    for (const auto& [name, calls] : {std::pair{"want", &want}, std::pair{"got", &got}}) {
        run.Say(std::string("  ") + name + ":");
        for (std::size_t i = 0; i < calls->size(); ++i) {
            run.Say(std::string(i == first ? "  > " : "    ") + (*calls)[i]);
        }
    }
    return false;
}

std::int32_t Money(Run& run) {
    return Peek<std::int32_t>(run.host.account + accountMoney);
}

namespace {

// A style step as the host logs it: by its address in the build laid out.
std::string StyleCall(Style step, const std::string& arguments = "") {
    // The address is that of the build laid out at the moment of the call, so a list is made after
    // StreetScene, not before.
    return "HostTextStyle[" + Hex32(HostProcess::Get().Addresses().StyleAt(step)) + "](" +
           arguments + ")";
}

}  // namespace

// Floats appear with nine significant digits: 0.9f reads 0.899999976, and a plain 0.9 here would
// not match.
std::vector<std::string> LabelDrawn(const std::string& text, const std::string& colour) {
    // 1920 x 1080 against the reference height 900 of a started game.
    return {StyleCall(Style::leftA),
            StyleCall(Style::leftB),
            StyleCall(Style::leftC),
            StyleCall(Style::begin),
            StyleCall(Style::scale, "0.899999976, 1.5"),
            StyleCall(Style::common),
            StyleCall(Style::flag, "1"),
            StyleCall(Style::backColour, "rgba(0, 0, 0, 255)"),
            StyleCall(Style::value, "0x0"),
            StyleCall(Style::colour, colour),
            "HostPrintText(30, 762, \"" + text + "\")"};
}

std::vector<std::string> SkipFadesOut() {
    return {"HostEntityPosition(cab)", "HostRunCommand(B4 01 01 00 00 00 00 01 00 00 00 00)",
            "HostSetFadeColour(camera, 0, 0, 0)", "HostFade(camera, 0.5, 0)"};
}

// F7 03 is command 0x3F7, low byte first. It loads the island's collision, without which the
// ground lookups find nothing there.
std::vector<std::string> SkipPlacesCabAtCapitalAutos() {
    return {"HostTeleportBegin(cab)",
            "HostRunCommand(F7 03 01 01 00 00 00)",
            "HostSceneStepA(&(1201.37, -82.0999985, 12.8800001))",
            "HostSceneStepB(&(1201.37, -82.0999985, 12.8800001), cab)",
            "HostPlaceVehicle(cab, 1201.37, -82.0999985, 12.8800001)",
            "HostSetHeading(cab, 0)",
            "HostTeleportEnd()"};
}

// The fare here is only the text drawn; whether the account was charged is read with Money.
std::vector<std::string> SkipFadesInCharging(const std::string& fare) {
    return Join({{"HostSetFadeColour(camera, 0, 0, 0)", "HostFade(camera, 2, 1)",
                  "HostRunCommand(B4 01 01 00 00 00 00 01 01 00 00 00)", "HostEntityPosition(cab)",
                  "HostPlayerAccount(player)"},
                 FareDrawn(fare)});
}

std::vector<std::string> FareDrawn(const std::string& text) {
    return {StyleCall(Style::centreA),
            StyleCall(Style::centreB),
            StyleCall(Style::width, "1920"),
            StyleCall(Style::begin),
            StyleCall(Style::scale, "1.20000005, 2.0250001"),
            StyleCall(Style::common),
            StyleCall(Style::flag, "1"),
            StyleCall(Style::backColour, "rgba(0, 0, 0, 255)"),
            StyleCall(Style::value, "0x0"),
            StyleCall(Style::colour, defaultColour),
            "HostPrintText(960, 864, \"" + text + "\")"};
}

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (std::vector<std::string>& part : parts) {
        for (std::string& call : part) all.push_back(std::move(call));
    }
    return all;
}

bool CheckBytesKept(Run& run, std::uint32_t address, const std::vector<std::uint8_t>& before,
                    const std::string& what, std::source_location where) {
    const std::vector<std::uint8_t> now =
        PeekBytes(address, static_cast<std::uint32_t>(before.size()));
    std::size_t first = 0;
    while (first < now.size() && now[first] == before[first]) ++first;
    if (first == now.size()) return run.Check(true, what, where);
    return run.Check(false,
                     what + ": " + run.host.NameOf(address + static_cast<std::uint32_t>(first)) +
                         " changed from " + Hex32(before[first]) + " to " + Hex32(now[first]),
                     where);
}

// Compare only snapshots taken with the same World: a ped address of 0 is left out, which changes
// the number of records.
HostBytes Snapshot(Run& run, const World& world) {
    HostBytes bytes;
    bytes.range = run.host.RangeWithoutCaptures();
    HostProcess& host = run.host;
    for (std::uint32_t ped : {host.player, world.driver, world.passenger}) {
        if (ped != 0) bytes.records.push_back(PeekBytes(ped, pedSize));
    }
    bytes.records.push_back(PeekBytes(host.playerSubRecord, subRecordSize));
    bytes.records.push_back(PeekBytes(host.account, accountSize));
    bytes.records.push_back(PeekBytes(host.poolSlots, HostProcess::poolSlotCount * vehicleSize));
    bytes.records.push_back(PeekBytes(host.poolFlags, HostProcess::poolSlotCount));
    return bytes;
}

void CheckUnchanged(Run& run, const HostBytes& before, const World& world,
                    const std::string& when) {
    const HostBytes now = Snapshot(run, world);
    std::size_t first = 0;
    while (first < now.range.size() && now.range[first] == before.range[first]) ++first;
    run.Check(first == now.range.size(),
              "no byte of the host's image changes " + when +
                  (first < now.range.size() ? ": first at " + Hex32(rangeBegin + first) : ""));
    // Does not tell which record differs; CheckBytesKept names the byte.
    run.Check(now.records == before.records, "no host record changes " + when);
}

// The id is padded to eight digits: process 4660 gives 00001234. A child process inherits the
// environment but has another id, so it does not take its parent's marker for its own.
std::string CopyMarkerName() {
    char name[64];
    std::snprintf(name, sizeof name, "TaxiService.ServingCopy.%08lX",
                  static_cast<unsigned long>(GetCurrentProcessId()));
    return name;
}

std::string CopyMarker() {
    char value[2048]{};
    const DWORD length = GetEnvironmentVariableA(CopyMarkerName().c_str(), value, sizeof value);
    // The call returns 0 for a missing variable and the size needed for one that does not fit;
    // both give an empty string.
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

bool MarkerNames(const std::string& marker, const std::string& path) {
    const std::string file = std::filesystem::path(path).filename().string();
    // Two eight-digit numbers with their semicolons fill 0 to 17, so the path starts at 18. The
    // size test comes first and leaves room for the backslash, which keeps Other.asi from matching
    // MyOther.asi.
    return marker.size() > 18 + file.size() && marker[8] == ';' && marker[17] == ';' &&
           marker.compare(marker.size() - file.size() - 1, std::string::npos, "\\" + file) == 0;
}

}  // namespace e2e
