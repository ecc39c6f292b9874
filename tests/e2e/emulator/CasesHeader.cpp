// The main module's PE header as anti-dump protectors leave it: wiped, garbled or unreadable.
// The detection must believe none of it: the plug-in loads, patches nothing, calls nothing,
// and the process lives. The host's code and entry bytes are build 100's throughout, so only
// the header keeps the plug-in out; the last row, the header as the linker wrote it, shows the
// same plug-in attaching.

#include <windows.h>

#include <cstring>

#include "World.h"

namespace {

using namespace e2e;

// A PE image is mapped with its header first, so the module base is also the address of the DOS
// header. The rows below rewrite this one page.
constexpr std::uint32_t headerPage = imageBase;
constexpr std::uint32_t pageSize = 0x1000;

// The row's expected outcome travels with its damage: attaches picks between the two sets of
// checks in distrusted_header.
struct HeaderDamage {
    const char* what;
    // Changes a copy of the header page; the page then gets protection.
    void (*apply)(std::uint8_t* page);
    DWORD protection;
    bool attaches;
};

// SetNtOffset, SizeOfImage and the signature row rely on the same field. The result is used as an
// index into the page copy, so call this while e_lfanew still holds the linker's value.
std::uint32_t NtOffset(const std::uint8_t* page) {
    std::uint32_t offset = 0;
    std::memcpy(&offset, page + offsetof(IMAGE_DOS_HEADER, e_lfanew), 4);
    return offset;
}
void SetNtOffset(std::uint8_t* page, std::uint32_t offset) {
    std::memcpy(page + offsetof(IMAGE_DOS_HEADER, e_lfanew), &offset, 4);
}
// Returns a place in the page, not the value. The field lies 24 + 56 bytes past the NT headers, so
// with e_lfanew 0x80 it is at 0xD0.
std::uint8_t* SizeOfImage(std::uint8_t* page) {
    return page + NtOffset(page) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
           offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage);
}

// Rows don't build on each other, as each edits a fresh copy of the original page. In the negative
// row 0xFFFFFFF8 is -8 as a signed value, which points 8 bytes before the image.
const HeaderDamage damages[] = {
    {"the header zeroed", [](std::uint8_t* page) { std::memset(page, 0, pageSize); }, PAGE_READONLY,
     false},
    {"the MZ and PE signatures wiped, the rest intact",
     [](std::uint8_t* page) {
         // Only the first two bytes go, so e_lfanew survives and NtOffset can still find the PE
         // signature for the next line.
         std::memset(page, 0, 2);
         std::memset(page + NtOffset(page), 0, 4);
     },
     PAGE_READONLY, false},
    {"the NT headers moved off their 4-byte boundary",
     [](std::uint8_t* page) {
         // The two ranges overlap, hence memmove. With offset 0x80 it moves 0xF7E bytes and ends
         // exactly at the page's end, the last two old bytes dropping off. e_lfanew follows the
         // move, so the headers stay consistent and only their alignment is off.
         const std::uint32_t offset = NtOffset(page);
         std::memmove(page + offset + 2, page + offset, pageSize - offset - 2);
         SetNtOffset(page, offset + 2);
     },
     PAGE_READONLY, false},
    {"SizeOfImage far beyond what is mapped",
     [](std::uint8_t* page) {
         // Added to a base of 0x00400000 this gives an end of 0x803F0000, which doesn't wrap
         // around in 32 bits.
         const std::uint32_t size = 0x7FFF0000;
         std::memcpy(SizeOfImage(page), &size, 4);
     },
     PAGE_READONLY, false},
    {"the header page unreadable", [](std::uint8_t*) {}, PAGE_NOACCESS, false},
    {"e_lfanew far beyond the image", [](std::uint8_t* page) { SetNtOffset(page, 0x7FFF0000); },
     PAGE_READONLY, false},
    {"e_lfanew negative", [](std::uint8_t* page) { SetNtOffset(page, 0xFFFFFFF8u); }, PAGE_READONLY,
     false},
    {"the header as the linker wrote it", [](std::uint8_t*) {}, PAGE_READONLY, true},
};

// VirtualProtect fails without a place for the old protection, so old is passed though its value
// is dropped; the cases take the protection to restore from VirtualQuery.
bool Protect(std::uint32_t address, DWORD protection) {
    DWORD old = 0;
    return VirtualProtect(reinterpret_cast<void*>(address), pageSize, protection, &old) != 0;
}

}  // namespace

E2E_CASE(distrusted_header, fullImage) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    HostProcess& host = run.host;
    host.SetClock(5000);
    // The hail key stays down for all rows, so the quiet rows get the same input as the attaching
    // one.
    run.Require(host.SetKey(vk::hail, true), "SetKeyboardState");
    MEMORY_BASIC_INFORMATION info{};
    run.Require(VirtualQuery(reinterpret_cast<void*>(headerPage), &info, sizeof info) != 0,
                "VirtualQuery of the header page");
    const DWORD protection = info.Protect;
    const std::vector<std::uint8_t> original = PeekBytes(headerPage, pageSize);

    for (const HeaderDamage& damage : damages) {
        const std::string when = damage.what;
        std::vector<std::uint8_t> page = original;
        damage.apply(page.data());
        // Writable first, then the bytes, then the row's protection: after PAGE_NOACCESS the page
        // could no longer be filled.
        run.Require(Protect(headerPage, PAGE_READWRITE), when + ": make the header writable");
        PokeBytes(headerPage, page);
        run.Require(Protect(headerPage, damage.protection), when + ": protect the header");
        // Taken after the damage and before the load, so that CheckUnchanged compares only what
        // happens from the load on.
        const HostBytes before = Snapshot(run, world);

        run.LoadPlugin();
        // Drops what was logged up to here; the call checks below cover GameStart and one frame.
        host.ClearLog();
        run.GameStart();
        run.Frame();
        if (damage.attaches) {
            for (std::size_t site = 0; site < host.Sites().size(); ++site) {
                run.Check(host.SiteBytes(site) != host.OriginalSiteBytes(site),
                          when + ": site " + Hex32(host.Sites()[site].address) + " is patched");
            }
            run.Check(!host.HostCalls().empty(), when + ": the handlers run");
        } else {
            run.CheckSitesOriginal(when + ": no site is patched");
            run.CheckCalls({}, when + ": no host function is called");
            CheckUnchanged(run, before, world, when);
        }
        // Both kinds of row must end with the original site bytes, which for the attaching row
        // means that its patches were taken out again.
        run.UnloadPlugin();
        run.CheckSitesOriginal(when + ": after unload");

        run.Require(Protect(headerPage, PAGE_READWRITE), when + ": make the header writable");
        PokeBytes(headerPage, original);
        run.Require(Protect(headerPage, protection), when + ": put the header's protection back");
    }
}

// The player's view of a header it cannot trust: the report says so and that nothing is attached.
E2E_CASE(report_unreadable_header, fullImage) {
    run.UseOwnFolder();
    run.LayOut(Build::v100);
    MEMORY_BASIC_INFORMATION info{};
    run.Require(VirtualQuery(reinterpret_cast<void*>(headerPage), &info, sizeof info) != 0,
                "VirtualQuery of the header page");
    const DWORD protection = info.Protect;
    const std::vector<std::uint8_t> original = PeekBytes(headerPage, pageSize);
    run.Require(Protect(headerPage, PAGE_READWRITE), "make the header writable");
    PokeBytes(headerPage, std::vector<std::uint8_t>(pageSize, 0));
    run.Require(Protect(headerPage, PAGE_READONLY), "protect the zeroed header");

    run.LoadPlugin();
    run.CheckSitesOriginal("a zeroed header: no site is patched");
    const std::optional<std::vector<std::string>> report = run.LinesBeside("TaxiService.log");
    if (run.Check(report.has_value() && report->size() >= 5, "TaxiService.log is written")) {
        run.CheckEqual((*report)[3],
                       std::string("found: the program's header is unreadable, module base "
                                   "0x00400000"),
                       "the report names the header");
        run.CheckEqual((*report)[4], std::string("inactive: nothing attached"),
                       "and that nothing is attached");
    }
    run.UnloadPlugin();

    run.Require(Protect(headerPage, PAGE_READWRITE), "make the header writable");
    PokeBytes(headerPage, original);
    run.Require(Protect(headerPage, protection), "put the header's protection back");
}
