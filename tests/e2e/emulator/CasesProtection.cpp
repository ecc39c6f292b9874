// The game's code pages as protectors and anti-cheat code keep them, and what the plug-in asks
// of their protection: call sites in pages kept closed, or that are not code, are neither
// opened nor patched; on a normal load nothing of the game is opened to be read.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ExportRedirect.h"
#include "World.h"

namespace {

using namespace e2e;

// As the load report writes an address.
std::string Hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

// --- Call sites in pages the game keeps closed, or that are not code, are neither opened nor
// patched; the load report names the site and the protection.
E2E_CASE(site_page_protected_100, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    run.UseOwnFolder();
    const std::size_t draw = host.SiteIndex(SiteEvent::Draw);
    const std::uint32_t page = host.Sites()[draw].address & ~0xFFFu;
    // The first site of the table in that page is the one refused.
    std::uint32_t refused = 0;
    for (const Site& site : host.Sites()) {
        if ((site.address & ~0xFFFu) == page) {
            refused = site.address;
            break;
        }
    }
    const struct {
        DWORD protection;
        const char* name;
    } protections[] = {
        {PAGE_NOACCESS, "PAGE_NOACCESS"},
        {PAGE_EXECUTE_READ | PAGE_GUARD, "PAGE_EXECUTE_READ | PAGE_GUARD"},
        {PAGE_READONLY, "PAGE_READONLY"},
        {PAGE_EXECUTE, "PAGE_EXECUTE"},
    };
    for (const auto& protected_ : protections) {
        const std::string when = protected_.name;
        DWORD old = 0;
        run.Require(
            VirtualProtect(reinterpret_cast<void*>(page), 0x1000, protected_.protection, &old) != 0,
            when + ": VirtualProtect");
        run.LoadPlugin();
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(reinterpret_cast<void*>(page), &info, sizeof info);
        run.CheckEqual(static_cast<std::uint32_t>(info.Protect),
                       static_cast<std::uint32_t>(protected_.protection),
                       when + ": the page keeps its protection (a guard page was not touched)");
        run.Require(VirtualProtect(reinterpret_cast<void*>(page), 0x1000, old, &old) != 0,
                    when + ": VirtualProtect back");
        run.CheckSitesOriginal(when + ": no site is patched");
        host.ClearLog();
        run.Frame();
        run.CheckCalls({}, when + ": no handler runs");
        const auto lines = run.LinesBeside("TaxiService.log");
        run.Require(lines.has_value() && lines->size() >= 5, when + ": the load report is written");
        run.CheckEqual((*lines)[4],
                       "inactive: the call site at " + Hex8(refused) + " lies in a page that is " +
                           protected_.name + ", not open code; nothing attached",
                       when + ": the report names the site and the protection");
        run.UnloadPlugin();
        run.CheckSitesOriginal(when + ": after unload");
    }
}

namespace {

// Every protection change the plug-in asks for in the host's range, in order.
struct ProtectionChange {
    std::uint32_t address;
    std::uint32_t size;
    DWORD protection;
};
std::vector<ProtectionChange> hostProtectionChanges;

BOOL WINAPI RecordingVirtualProtect(LPVOID address, SIZE_T size, DWORD protection, PDWORD old) {
    const auto at = reinterpret_cast<std::uint32_t>(address);
    if (at >= rangeBegin && at < rangeEnd) {
        hostProtectionChanges.push_back({at, static_cast<std::uint32_t>(size), protection});
    }
    return VirtualProtect(address, size, protection, old);
}

}  // namespace

// --- Nothing of the game is opened to be read: the entry code and the call sites are read as
// they stand. The only protection changes in the game's range are those around the write of
// each site: one to read, write and execute, one back.
E2E_CASE(no_protection_change_to_read_100, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    run.Require(host.ProtectCode().empty(), "the host's code is read and execute only");
    {
        const ExportRedirect recorded("kernel32.dll", "VirtualProtect",
                                      reinterpret_cast<const void*>(&RecordingVirtualProtect));
        run.Require(recorded.Ready(), "kernel32.dll's VirtualProtect export is redirected");
        run.LoadPlugin();
    }
    std::vector<std::string> want;
    std::vector<std::uint32_t> written;
    for (const Site& site : host.Sites()) written.push_back(site.address);
    // The controller capture's call inside the pad update is written the same way.
    const VersionedAddresses pad = AddressesOf(Build::v100);
    written.push_back(pad.padUpdate + pad.captureCallOffset);
    for (const std::uint32_t address : written) {
        want.push_back(Hex32(address) + " 8 " + Hex32(PAGE_EXECUTE_READWRITE));
        want.push_back(Hex32(address) + " 8 " + Hex32(PAGE_EXECUTE_READ));
    }
    std::vector<std::string> got;
    for (const ProtectionChange& change : hostProtectionChanges) {
        got.push_back(Hex32(change.address) + " " + std::to_string(change.size) + " " +
                      Hex32(change.protection));
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    std::string gotText;
    for (const std::string& change : got) gotText += "\n  " + change;
    run.Check(got == want,
              "only the writes of the sites change a protection in the game's range:" + gotText);
    host.ClearLog();
    run.Frame();
    run.CheckCalls({"HostPlayerPed()"}, "the service runs");
    run.UnloadPlugin();
    run.CheckSitesOriginal("after unload");
}
