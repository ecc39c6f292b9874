// The emulated host itself, before any plug-in: each build lays out as the plug-in will
// find it, and every host function answers through its own address in its calling shape.
// If these fail, no plug-in case means anything.

#include <windows.h>

#include <set>

#include "Case.h"

// Calling the host's member functions from here takes GCC's thiscall shape, which it only
// names a "class method" attribute.
#pragma GCC diagnostic ignored "-Wattributes"

namespace {

using namespace e2e;

// The caller names R, while A is deduced from the arguments, so their C++ types decide what is
// pushed: 1.2f goes as a 4-byte float and an array as a pointer.
template <class R, class... A>
R Plain(std::uint32_t address, A... args) {
    return reinterpret_cast<R(__cdecl*)(A...)>(address)(args...);
}

// In this convention self goes in ecx, the other arguments go on the stack and the callee removes
// them. A wrong argument count would therefore leave the stack pointer off after the call.
template <class R, class... A>
R Member(std::uint32_t address, std::uint32_t self, A... args) {
    return reinterpret_cast<R(__thiscall*)(std::uint32_t, A...)>(address)(self, args...);
}

// Gives a braced list a type, since a bare one can't stand as an operand of the ?: in
// CheckBuildLayout.
std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) {
    return bytes;
}

// Lays the build out itself, so a case needs no setup before calling it. The checks go from this
// build's own bytes and data to the addresses of the other builds.
void CheckBuildLayout(Run& run, Build build) {
    run.LayOut(build);
    HostProcess& host = run.host;

    for (std::size_t i = 0; i < entryPoints.size(); ++i) {
        // The value of Build serves as the index into entryPoints. Build::unknown is ruled out
        // first, so for it all entry points must read as zeros.
        const bool ours = build != Build::unknown && static_cast<std::size_t>(build) == i;
        run.CheckEqual(PeekBytes(entryPoints[i], 4),
                       ours ? Bytes({0x55, 0x89, 0xE5, 0x53}) : Bytes({0, 0, 0, 0}),
                       "entry point " + Hex32(entryPoints[i]));
    }

    run.CheckEqual(host.Sites().size(), std::size_t{6}, "six call sites");
    for (std::size_t i = 0; i < host.Sites().size(); ++i) {
        const std::uint32_t address = host.Sites()[i].address;
        const std::vector<std::uint8_t> bytes = host.SiteBytes(i);
        run.CheckEqual(bytes[0], std::uint8_t{0xE8}, "site " + Hex32(address) + " is an E8 call");
        // The operand of an E8 call counts from the next instruction, 5 bytes on. Unsigned
        // wrap-around covers backward calls: at 0x1000 an operand of 0xFFFFFF00 leads to 0x1005 -
        // 0x100 = 0xF05.
        run.CheckEqual(address + 5 + Peek<std::uint32_t>(address + 1), host.SiteFunctionAddress(i),
                       "site " + Hex32(address) + " calls its host function");
        // The return right behind the call lets CallSite run the site on its own and come back
        // here.
        run.CheckEqual(bytes[5], std::uint8_t{0xC3}, "site " + Hex32(address) + " then returns");
        run.CallSite(i);
    }

    // Only the jmp opcode is checked here; CheckHostFunctions shows where the jumps lead by
    // calling through them.
    for (const HostFunction& function : HostFunctionsOf(host.Addresses())) {
        run.CheckEqual(Peek<std::uint8_t>(function.hostAddress), std::uint8_t{0xE9},
                       std::string(function.name) + " starts with a jmp");
    }
    run.CheckEqual(Peek<std::uint32_t>(host.Addresses().vehiclePool), host.pool,
                   "the vehicle pool datum refers to the pool");
    run.CheckEqual(Peek<std::int32_t>(host.Addresses().screenWidth), 1920, "screen width");
    run.CheckEqual(Peek<std::int32_t>(host.Addresses().screenHeight), 1080, "screen height");
    run.CheckEqual(Peek<std::uint8_t>(host.Addresses().paused), std::uint8_t{0}, "not paused");

    // The other builds' addresses: their data contradicts this build's, and their functions
    // that are none of this build's are traps.
    run.CheckEqual(host.OtherBuilds().size(), std::size_t{2}, "two other builds");
    // Builds can have a function address in common. Such an address holds this build's working
    // function, so the loop below must not expect a trap there.
    std::set<std::uint32_t> ours;
    for (const HostFunction& function : HostFunctionsOf(host.Addresses())) {
        ours.insert(function.hostAddress);
    }
    std::size_t traps = 0;
    for (const VersionedAddresses& other : host.OtherBuilds()) {
        // These values differ on purpose from this build's: paused 1 against 0, width 2560 against
        // 1920, pool 0 against a real address. A read through the wrong build's table thus gives a
        // visibly different answer.
        run.CheckEqual(Peek<std::uint8_t>(other.paused), std::uint8_t{1}, "another build's paused");
        run.CheckEqual(Peek<std::int32_t>(other.stauntonIslandOpen), 1,
                       "another build's Staunton Island flag");
        run.CheckEqual(Peek<std::int32_t>(other.shoresideValeOpen), 1,
                       "another build's Shoreside Vale flag");
        run.CheckEqual(Peek<std::int32_t>(other.screenWidth), 2560, "another build's width");
        run.CheckEqual(Peek<std::uint32_t>(other.vehiclePool), 0u, "another build's pool");
        for (const HostFunction& function : HostFunctionsOf(other)) {
            if (ours.contains(function.hostAddress)) continue;
            ++traps;
            const std::uint32_t at = function.hostAddress;
            // A trap is ten bytes: a push (0x68) of its own address, then a call (0xE8) to
            // TrapFunction. The call starts at byte 5 and ends at byte 10, so its operand counts
            // from at + 10. The pushed address tells the traps apart, though they share one
            // function.
            run.Check(Peek<std::uint8_t>(at) == 0x68 && Peek<std::uint32_t>(at + 1) == at &&
                          Peek<std::uint8_t>(at + 5) == 0xE8 &&
                          at + 10 + Peek<std::uint32_t>(at + 6) == TrapFunction() &&
                          !host.TrapAt(at).empty(),
                      "another build's " + std::string(function.name) + " at " + Hex32(at) +
                          " is a trap");
        }
    }
    // Keeps the loop from passing with hardly anything tested if the address tables came to
    // overlap. An address that both other builds use, and this one doesn't, counts twice.
    run.Check(traps > 40,
              "most of the other builds' functions are traps: " + std::to_string(traps));
}

// A style step as the host logs it, by its address in the build.
std::string S(const VersionedAddresses& a, Style step, const std::string& arguments = "") {
    // The address in the text comes from the build's own table, so one expected list in
    // CheckHostFunctions fits the three builds. Without arguments the text ends in "()".
    return "HostTextStyle[" + Hex32(a.StyleAt(step)) + "](" + arguments + ")";
}

}  // namespace

E2E_CASE(layout_100, fullImage) {
    CheckBuildLayout(run, Build::v100);
}
E2E_CASE(layout_110, fullImage) {
    CheckBuildLayout(run, Build::v110);
}
E2E_CASE(layout_120, fullImage) {
    CheckBuildLayout(run, Build::v120);
}
// No entry point is filled in here, yet the call sites, host functions, data and traps must pass
// the same checks as in a known build.
E2E_CASE(layout_unknown, fullImage) {
    CheckBuildLayout(run, Build::unknown);
}

namespace {

// The calls below are logged and compared as one list at CheckCalls, so their order and number
// matter: a call added or moved here needs the same change in that list. Plain memory reads
// through Peek leave no line there.
void CheckHostFunctions(Run& run, Build build) {
    run.LayOut(build);
    HostProcess& host = run.host;
    const VersionedAddresses& a = host.Addresses();
    // The log shows this name in place of the vehicle's address, which is why the expected lines
    // say "cab".
    const std::uint32_t cab = host.AddVehicle("cab", 110);
    host.SetPosition(cab, {10.0f, -20.5f, 3.0f});

    run.CheckEqual(Plain<std::uint32_t>(a.playerPed), host.player, "HostPlayerPed");
    run.CheckEqual(Plain<std::uint32_t>(a.pad, 0), host.pad0, "HostPad(0)");
    // The function returns a pointer to three floats. Exact comparison works because 10, -20.5 and
    // 3 have exact binary forms.
    const float* at = Member<const float*>(a.entityPosition, cab);
    run.Check(at[0] == 10.0f && at[1] == -20.5f && at[2] == 3.0f, "HostEntityPosition(cab)");
    run.CheckEqual(Member<std::uint32_t>(a.playerAccount, host.player), host.account,
                   "HostPlayerAccount(player)");
    Member<void>(a.setPedObjective, host.player, 14, cab);
    Member<void>(a.pedPrepareOrder, host.player);
    Plain<void>(a.rideModeSignal, 6);
    Member<void>(a.playSound, a.audio, 160, 0);
    Member<void>(a.setFadeColour, a.camera, 0, 0, 0);
    Member<void>(a.fade, a.camera, 2.0f, 1);
    Member<void>(a.vehicleSetMissionFlag, cab, 1);
    Member<void>(a.teleportBegin, cab);
    // These values have no exact float form, and the log shows them to nine significant digits
    // without trailing zeros: -82.1f appears as -82.0999985, while 1201.37f stays 1201.37.
    const float xyz[3]{1201.37f, -82.1f, 12.88f};
    Plain<void>(a.sceneStepA, xyz);
    Plain<void>(a.sceneStepB, xyz, cab);
    // This function is reached through the object, as a virtual call would be: the vehicle's first
    // four bytes hold the address of a table with 4-byte entries, and the entry holds the
    // function's address.
    const auto table = Peek<std::uint32_t>(cab);
    Member<void>(Peek<std::uint32_t>(table + 4 * placeVehicleEntry), cab, 1.5f, -2.0f, 3.25f);
    // Asked for anew after the move, which accounts for the second HostEntityPosition(cab) line in
    // the expected list.
    const float* moved = Member<const float*>(a.entityPosition, cab);
    run.Check(moved[0] == 1.5f && moved[1] == -2.0f && moved[2] == 3.25f,
              "HostPlaceVehicle moves the cab");
    Member<void>(a.setHeading, cab, 0.5f);
    Plain<void>(a.teleportEnd);
    Plain<void>(a.vehicleRelease, cab);
    run.CheckEqual(Plain<std::int32_t>(a.vehicleHandle, cab), std::int32_t{0x12345600},
                   "HostVehicleHandle(cab)");
    Plain<void>(a.helpText, u"Hi there", 1);

    // Colours are passed by address, and the log line shows the four bytes found there, such as
    // rgba(232, 156, 38, 255).
    const std::uint8_t black[4]{0, 0, 0, 255};
    const std::uint8_t orange[4]{232, 156, 38, 255};
    Plain<void>(a.StyleAt(Style::centreA));
    Plain<void>(a.StyleAt(Style::centreB));
    Plain<void>(a.StyleAt(Style::width), 1920.0f);
    Plain<void>(a.StyleAt(Style::begin));
    Plain<void>(a.StyleAt(Style::scale), 1.2f, 2.025f);
    Plain<void>(a.StyleAt(Style::common));
    Plain<void>(a.StyleAt(Style::flag), 1);
    Plain<void>(a.StyleAt(Style::backColour), black);
    Plain<void>(a.StyleAt(Style::value), 0u);
    Plain<void>(a.StyleAt(Style::colour), orange);
    Plain<void>(a.printText, 960.0f, 864.0f, u"Cab fare $12");
    Plain<void>(a.StyleAt(Style::leftA));
    Plain<void>(a.StyleAt(Style::leftB));
    Plain<void>(a.StyleAt(Style::leftC));

    // One command the way the service runs it: context rebuilt, offset relative to the
    // script space, condition flag back at byte 120.
    alignas(4) std::uint8_t context[commandContextSize]{};
    const std::uint8_t command[]{0xF7, 0x03, 0x01, 0x02, 0x00, 0x00, 0x00};
    const char name[] = "plg-sdk";
    // Eight bytes are the seven letters and the closing zero. They fill bytes 8 to 15 and stop
    // just short of the offset stored at byte 16.
    std::memcpy(context + 8, name, 8);
    context[131] = 0x01;
    // The subtraction may wrap, and adding the base back undoes it. A command at 0x0019FF00 with
    // script space at 0x0074B000 gives 0xFFA54F00, and the sum is 0x0019FF00 again. The seven
    // bytes in the log line show that the host found the command.
    Poke<std::uint32_t>(reinterpret_cast<std::uint32_t>(context) + 16,
                        reinterpret_cast<std::uint32_t>(command) - a.scriptSpace);
    // The context starts zeroed, so byte 120 can read 1 afterwards only if the call wrote it.
    host.conditionFlag = 1;
    Member<void>(a.runCommand, reinterpret_cast<std::uint32_t>(context));
    run.CheckEqual(context[120], std::uint8_t{1}, "HostRunCommand leaves the condition flag");

    run.CheckCalls(
        {
            "HostPlayerPed()",
            "HostPad(0)",
            "HostEntityPosition(cab)",
            "HostPlayerAccount(player)",
            "HostSetPedObjective(player, 14, cab)",
            "HostPedPrepareOrder(player)",
            "HostRideModeSignal(6)",
            "HostPlaySound(audio, 160, 0)",
            "HostSetFadeColour(camera, 0, 0, 0)",
            "HostFade(camera, 2, 1)",
            "HostVehicleSetMissionFlag(cab, 1)",
            "HostTeleportBegin(cab)",
            "HostSceneStepA(&(1201.37, -82.0999985, 12.8800001))",
            "HostSceneStepB(&(1201.37, -82.0999985, 12.8800001), cab)",
            "HostPlaceVehicle(cab, 1.5, -2, 3.25)",
            "HostEntityPosition(cab)",
            "HostSetHeading(cab, 0.5)",
            "HostTeleportEnd()",
            "HostVehicleRelease(cab)",
            "HostVehicleHandle(cab)",
            "HostHelpText(\"Hi there\", 1)",
            S(a, Style::centreA),
            S(a, Style::centreB),
            S(a, Style::width, "1920"),
            S(a, Style::begin),
            S(a, Style::scale, "1.20000005, 2.0250001"),
            S(a, Style::common),
            S(a, Style::flag, "1"),
            S(a, Style::backColour, "rgba(0, 0, 0, 255)"),
            S(a, Style::value, "0x0"),
            S(a, Style::colour, "rgba(232, 156, 38, 255)"),
            "HostPrintText(960, 864, \"Cab fare $12\")",
            S(a, Style::leftA),
            S(a, Style::leftB),
            S(a, Style::leftC),
            "HostRunCommand(F7 03 01 02 00 00 00)",
        },
        "every host function answers at its address");

    // From here on the host's setters are checked by reading the build's data addresses directly,
    // after the call list has been compared.
    host.SetClock(123456);
    run.CheckEqual(Peek<std::uint32_t>(a.clock), 123456u, "HostClock");
    host.SetPaused(true);
    run.CheckEqual(Peek<std::uint8_t>(a.paused), std::uint8_t{1}, "HostPaused");
    // The two flags get different values, so swapped addresses would show.
    host.SetIslandsOpen(true, false);
    run.CheckEqual(Peek<std::int32_t>(a.stauntonIslandOpen), 1, "HostStauntonIslandOpen");
    run.CheckEqual(Peek<std::int32_t>(a.shoresideValeOpen), 0, "HostShoresideValeOpen");

    // The pool begins with the address of the slots, then that of the flag bytes, one for each
    // slot, then the slot count. Slot n lies at slots + n * vehicleSize, and the top bit of its
    // flag byte marks it free.
    const std::uint32_t slots = Peek<std::uint32_t>(host.pool);
    const std::uint32_t flags = Peek<std::uint32_t>(host.pool + 4);
    run.CheckEqual(slots + 0 * vehicleSize, cab, "the cab is slot 0 of the pool");
    run.CheckEqual(Peek<std::uint8_t>(flags) & 0x80u, 0u, "slot 0 is in use");
    run.CheckEqual(Peek<std::uint8_t>(flags + 1) & 0x80u, 0x80u, "slot 1 is free");
    run.CheckEqual(Peek<std::int32_t>(host.pool + 8),
                   static_cast<std::int32_t>(HostProcess::poolSlotCount), "slot count");
    run.CheckEqual(Peek<std::uint32_t>(host.player + pedSubRecord), host.playerSubRecord,
                   "the player's sub-record");

    // GetKeyState reports a held key in its top bit and the toggle state in the lowest, hence the
    // 0x8000 mask. The G key, left alone, shows that only the requested key changes.
    run.Require(host.SetKey('E', true), "SetKeyboardState");
    run.Check((GetKeyState('E') & 0x8000) != 0, "a key set down reads down");
    run.Check((GetKeyState('G') & 0x8000) == 0, "another key reads up");
    run.Require(host.SetKey('E', false), "SetKeyboardState");
    run.Check((GetKeyState('E') & 0x8000) == 0, "a key set up again reads up");
}

}  // namespace

// Build::unknown has no such case; the three known builds must give the same answers, each through
// its own addresses.
E2E_CASE(host_functions_100, fullImage) {
    CheckHostFunctions(run, Build::v100);
}
E2E_CASE(host_functions_110, fullImage) {
    CheckHostFunctions(run, Build::v110);
}
E2E_CASE(host_functions_120, fullImage) {
    CheckHostFunctions(run, Build::v120);
}

// Build 100's HostPlayerPed lies, in build 110, in the middle of other code: the emulator
// ends the case there with a FAIL that names the address (the test wants that line).
E2E_CASE(trap_100_on_110, fullImage) {
    run.LayOut(Build::v110);
    // The address is written out because host.Addresses() would give build 110's own function,
    // which returns normally.
    Plain<std::uint32_t>(0x4A1150);
    // Reached only if the trap didn't end the case, and then it fails with a message of its own.
    run.Check(false, "the call to build 100's HostPlayerPed returned");
}
