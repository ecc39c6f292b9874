// Memory that runs out while the plug-in loads: the heap refuses everything, with a small
// settings file and with one as large as is read whose every line is refused. The game goes
// on, the plug-in is inert, its report says why, and the load stays within the reserve.

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ExportRedirect.h"
#include "World.h"

namespace {

using namespace e2e;

// What the plug-in asked of a heap that refuses everything.
std::uint32_t refusedRequests = 0;
std::uint32_t refusedBytes = 0;

extern "C" void* __cdecl RefusingMalloc(std::size_t size) {
    ++refusedRequests;
    refusedBytes += static_cast<std::uint32_t>(size);
    return nullptr;
}

}  // namespace

// --- Memory runs out while the plug-in loads, settings file and all: the game goes on, the
// plug-in is inert and its report says why.
E2E_CASE(out_of_memory_at_load_100, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    run.UseOwnFolder();
    run.WriteBeside("TaxiService.ini", "[Keys]\r\nHail = Q\r\n");
    {
        const ExportRedirect exhausted("msvcrt.dll", "malloc",
                                       reinterpret_cast<const void*>(&RefusingMalloc));
        run.Require(exhausted.Ready(), "msvcrt.dll's malloc export is redirected");
        run.LoadPlugin();
    }
    run.Check(refusedRequests > 0, "the plug-in's heap refused it");
    run.Say("a load on an exhausted heap asked for " + std::to_string(refusedBytes) + " bytes in " +
            std::to_string(refusedRequests) + " requests");
    run.Check(refusedBytes + 16 * refusedRequests < 128 * 1024,
              "a whole load fits the reserve many times over");
    run.CheckSitesOriginal("nothing stays attached");
    host.ClearLog();
    run.Frame();
    run.CheckCalls({}, "no handler runs");
    const auto lines = run.LinesBeside("TaxiService.log");
    run.Require(lines.has_value() && lines->size() >= 5, "the load report is written");
    run.CheckEqual((*lines)[3], std::string("found: build 100, module base 0x00400000"),
                   "the report's found line");
    run.CheckEqual((*lines)[4],
                   std::string("inactive: memory ran out while loading; nothing attached"),
                   "the report says memory ran out");
    run.UnloadPlugin();
    run.CheckSitesOriginal("after unload");
}

// --- A settings file as large as is read, every line of it refused, while the heap refuses
// everything: the load asks for no more than one problem's text for each of those listed and
// stays within the reserve, and the game goes on with the plug-in inert.
E2E_CASE(settings_flood_out_of_memory_100, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    run.UseOwnFolder();
    std::string text = "[Keys]\r\n";
    std::size_t lines = 0;
    while (text.size() + 5 <= 64 * 1024) {
        text += "A=B\r\n";
        ++lines;
    }
    run.WriteBeside("TaxiService.ini", text);
    {
        const ExportRedirect exhausted("msvcrt.dll", "malloc",
                                       reinterpret_cast<const void*>(&RefusingMalloc));
        run.Require(exhausted.Ready(), "msvcrt.dll's malloc export is redirected");
        run.LoadPlugin();
    }
    run.Say("a load with " + std::to_string(lines) +
            " refused lines on an exhausted heap asked for " + std::to_string(refusedBytes) +
            " bytes in " + std::to_string(refusedRequests) + " requests");
    run.Check(refusedBytes + 16 * refusedRequests < 256 * 1024, "the load fits the reserve");
    run.CheckSitesOriginal("nothing stays attached");
    host.ClearLog();
    run.Frame();
    run.CheckCalls({}, "no handler runs");
    const auto report = run.LinesBeside("TaxiService.log");
    run.Require(report.has_value() && report->size() >= 5, "the load report is written");
    run.CheckEqual((*report)[4],
                   std::string("inactive: memory ran out while loading; nothing attached"),
                   "the report says memory ran out");
    const auto at =
        std::find(report->begin(), report->end(),
                  "settings: TaxiService.ini read, " + std::to_string(lines) + " problems");
    run.Require(at != report->end(), "the report counts every line's problem");
    const auto listed = at + 1;
    for (std::size_t i = 0; i < 20; ++i) {
        run.Check(listed[static_cast<std::ptrdiff_t>(i)].rfind(
                      "settings: TaxiService.ini line " + std::to_string(i + 2) +
                          ": unknown setting \"A\" in [Keys]",
                      0) == 0,
                  "problem " + std::to_string(i + 1) + " is listed with its line");
    }
    run.CheckEqual(
        listed[20],
        "settings: TaxiService.ini: and " + std::to_string(lines - 20) + " more problems",
        "the rest are counted in one line");
    run.UnloadPlugin();
    run.CheckSitesOriginal("after unload");
    run.RemoveOwnFolder();
}
