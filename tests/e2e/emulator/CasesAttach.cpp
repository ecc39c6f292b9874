// The real plug-in at the host's call sites: on every recognised build it takes that build's
// sites with a call to itself and gives each back at unload; on any other executable, and on
// a build whose code is not what it expects, it touches and calls nothing.

#include <windows.h>

#include <set>

#include "World.h"

namespace {

using namespace e2e;

bool Executable(std::uint32_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) == 0) return false;
    const DWORD executable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return info.State == MEM_COMMIT && (info.Protect & executable) != 0;
}

// Where a call from a site ends up: through a stub that starts `call dword ptr [m]` or
// `jmp dword ptr [m]`, to what m holds.
std::uint32_t Destination(std::uint32_t target) {
    if (!Readable(target, 6) || Peek<std::uint8_t>(target) != 0xFF ||
        (Peek<std::uint8_t>(target + 1) != 0x15 && Peek<std::uint8_t>(target + 1) != 0x25)) {
        return target;
    }
    const std::uint32_t field = Peek<std::uint32_t>(target + 2);
    return Readable(field, 4) ? Peek<std::uint32_t>(field) : 0;
}

// A player on foot, hail key down, next to a cab: a plug-in that ran would act at once.
void CheckInert(Run& run, Build build) {
    const World world = StreetScene(run, build, {0, 0, 0}, {3, 4, 0});
    run.host.SetClock(5000);
    const HostBytes before = Snapshot(run, world);
    run.LoadPlugin();
    run.CheckSitesOriginal("the plug-in patches no site of build " + std::string(ToString(build)));
    CheckUnchanged(run, before, world, "when the plug-in loads");

    run.Require(run.host.SetKey(vk::hail, true), "SetKeyboardState");
    run.host.ClearLog();
    run.GameStart();
    for (std::size_t site = 0; site < run.host.Sites().size(); ++site) run.CallSite(site);
    for (int frame = 0; frame < 3; ++frame) run.Frame();
    run.CheckCalls({}, "no host function is called on build " + std::string(ToString(build)));
    CheckUnchanged(run, before, world, "while the host runs frames");

    run.UnloadPlugin();
    run.CheckSitesOriginal("the sites after unload");
    CheckUnchanged(run, before, world, "when the plug-in unloads");
}

void CheckPatched(Run& run, Build build) {
    run.LayOut(build);
    HostProcess& host = run.host;
    run.CheckSitesOriginal("before the plug-in loads");
    const std::vector<std::uint8_t> rangeBefore = host.RangeWithoutCaptures();
    run.LoadPlugin();

    // Each site now calls a stub of its own, outside the plug-in's code, which calls the host's
    // own function first: a game thread inside that function must not hold a return address
    // into a DLL that another thread may unload. Nothing else of the host's code has changed.
    std::set<std::uint32_t> targets;
    std::vector<std::uint8_t> expectedRange = rangeBefore;
    for (std::size_t i = 0; i < host.Sites().size(); ++i) {
        const std::uint32_t site = host.Sites()[i].address;
        const std::vector<std::uint8_t> bytes = host.SiteBytes(i);
        run.CheckEqual(bytes[0], std::uint8_t{0xE8}, "site " + Hex32(site) + " holds an E8 call");
        run.CheckEqual(bytes[5], std::uint8_t{0xC3}, "the byte after site " + Hex32(site));
        const std::uint32_t target = site + 5 + Peek<std::uint32_t>(site + 1);
        const std::uint32_t first = Destination(target);
        run.Check(Executable(target) && (target < run.PluginBegin() || target >= run.PluginEnd()),
                  "site " + Hex32(site) + " calls " + Hex32(target) +
                      ", executable code outside TaxiService.asi");
        run.CheckEqual(first, host.SiteFunctionAddress(i),
                       "the stub at " + Hex32(target) + " calls the host's function first");
        run.Check(target != host.SiteFunctionAddress(i), "site " + Hex32(site) + " is redirected");
        targets.insert(target);
        for (std::uint32_t b = 0; b < 5; ++b) expectedRange[site - rangeBegin + b] = bytes[b];
    }
    run.CheckEqual(targets.size(), host.Sites().size(), "one dispatcher per site");
    // The capture call in the pad update is the seventh site.
    const std::uint32_t padSite = host.Addresses().padUpdate + host.Addresses().captureCallOffset;
    const std::vector<std::uint8_t> padBytes = PeekBytes(padSite, 5);
    run.CheckEqual(padBytes[0], std::uint8_t{0xE8}, "the capture call is still an E8 call");
    run.Check(padSite + 5 + Peek<std::uint32_t>(padSite + 1) != host.Addresses().capturePad,
              "the capture call is redirected");
    for (std::uint32_t b = 0; b < 5; ++b) expectedRange[padSite - rangeBegin + b] = padBytes[b];
    run.Check(host.RangeWithoutCaptures() == expectedRange,
              "the plug-in writes no other byte of the host's code");

    // The host's own function first, then the handler; the host gets its function's result.
    host.ClearLog();
    run.CallSite(host.SiteIndex(SiteEvent::PedCache));
    run.CallSite(host.SiteIndex(SiteEvent::Process));
    const std::vector<std::string> want{
        "[ped-cache site " + Hex32(host.Sites()[host.SiteIndex(SiteEvent::PedCache)].address) + "]",
        "HostPlayerPed()",
        "[HostPadUpdate]",
        "[HostCapturePad(0)]",
        "[process site " + Hex32(host.Sites()[host.SiteIndex(SiteEvent::Process)].address) + "]",
        "HostPlayerPed()"};
    run.Check(host.Log() == want,
              "at the ped-cache and the process site the handlers run after the host's function");
    for (std::size_t site = 0; site < host.Sites().size(); ++site) run.CallSite(site);

    run.UnloadPlugin();
    run.CheckSitesOriginal("after FreeLibrary every site holds the host's own call");
    run.Check(host.RangeWithoutCaptures() == rangeBefore,
              "after FreeLibrary the host's code is as it was");
    host.ClearLog();
    for (std::size_t site = 0; site < host.Sites().size(); ++site) run.CallSite(site);
    run.CheckCalls({}, "after unload no handler runs");
}

// The last site patched holds no call: checked before any site is written, so none is.
void CheckSiteNotACall(Run& run, Build build) {
    const World world = StreetScene(run, build, {0, 0, 0}, {3, 4, 0});
    HostProcess& host = run.host;
    const std::size_t broken = host.SiteIndex(SiteEvent::Process);
    PokeBytes(host.Sites()[broken].address, {0x90, 0x90, 0x90, 0x90, 0x90});
    host.SetClock(5000);
    const HostBytes before = Snapshot(run, world);
    run.LoadPlugin();
    CheckUnchanged(run, before, world, "when one site holds no call");

    run.Require(host.SetKey(vk::hail, true), "SetKeyboardState");
    host.ClearLog();
    for (std::size_t site = 0; site < host.Sites().size(); ++site) {
        if (site != broken) run.CallSite(site);
    }
    run.CheckCalls({}, "no handler runs when the attachment refused the build");
    run.UnloadPlugin();
    CheckUnchanged(run, before, world, "after unload");
}

}  // namespace

E2E_CASE(patch_100, fullImage) {
    CheckPatched(run, Build::v100);
}
E2E_CASE(patch_110, fullImage) {
    CheckPatched(run, Build::v110);
}
E2E_CASE(patch_120, fullImage) {
    CheckPatched(run, Build::v120);
}

E2E_CASE(inert_unknown, fullImage) {
    CheckInert(run, Build::unknown);
}

E2E_CASE(site_not_a_call_100, fullImage) {
    CheckSiteNotACall(run, Build::v100);
}
E2E_CASE(site_not_a_call_110, fullImage) {
    CheckSiteNotACall(run, Build::v110);
}
E2E_CASE(site_not_a_call_120, fullImage) {
    CheckSiteNotACall(run, Build::v120);
}
