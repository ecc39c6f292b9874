// The one-copy marker is believed only when it names a live copy of the plug-in. One left
// behind, garbled, or naming a module that is not ours must not keep the only copy there is
// from serving; it takes the marker over and takes it away again when it unloads. With the
// marker and the stub region's variable both wiped, a second copy still finds the first at
// the call sites.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "World.h"

namespace {

using namespace e2e;

std::string Hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

std::string MainModulePath() {
    char path[MAX_PATH]{};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

struct PlantedMarker {
    const char* what;
    std::string value;
};

}  // namespace

E2E_CASE(one_copy_marker_believed_only_when_live, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    const PlantedMarker planted[] = {
        {"a marker naming a module that is gone",
         Hex8(0x12340000) + ";" + Hex8(0x12341000) + ";C:\\games\\scripts\\TaxiService.asi"},
        {"a marker naming the game's executable under its own path",
         Hex8(imageBase) + ";" + Hex8(imageBase + 0x1000) + ";" + MainModulePath()},
        {"a garbled marker", "serving"},
    };
    for (const PlantedMarker& marker : planted) {
        const std::string when = marker.what;
        run.Require(SetEnvironmentVariableA(CopyMarkerName().c_str(), marker.value.c_str()) != 0,
                    when + ": SetEnvironmentVariableA");
        run.LoadPlugin();
        for (std::size_t site = 0; site < host.Sites().size(); ++site) {
            run.Check(host.SiteBytes(site) != host.OriginalSiteBytes(site),
                      when + ": the plug-in serves at site " + Hex32(host.Sites()[site].address));
        }
        host.ClearLog();
        run.Frame();
        run.CheckCalls({"HostPlayerPed()"}, when + ": the handlers run");
        const std::string now = CopyMarker();
        run.Check(MarkerNames(now, run.PluginPath()),
                  when + ": the marker now names the plug-in: \"" + now + "\"");
        run.UnloadPlugin();
        run.CheckSitesOriginal(when + ": after unload");
        run.CheckEqual(CopyMarker(), std::string(), when + ": no marker is left after unload");
    }
}

// A live copy's tag may lie across a page boundary where its image's protection changes, so in
// two regions of the module: every region it spans is looked at, and the marker is believed
// when all of them are readable, and only then. The tag is planted in the last pages of the
// game's image, which the host does not use, and the marker names the game's executable.
E2E_CASE(one_copy_marker_tag_across_two_regions, fullImage) {
    run.UseOwnFolder();
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    constexpr std::uint32_t boundary = rangeEnd - 0x1000;
    constexpr std::uint32_t tagWords[4] = {0x69786154, 0x72655320, 0x65636976, 0x00000001};
    struct Placement {
        const char* what;
        std::uint32_t tag;
        DWORD pageAfter;  // the protection of the page from the boundary on
        bool believed;
    };
    const Placement placements[] = {
        {"the tag within one region", boundary - 0x100, PAGE_READONLY, true},
        {"the tag across two readable regions", boundary - 8, PAGE_READONLY, true},
        {"the tag's second half in a page that cannot be read", boundary - 8, PAGE_NOACCESS, false},
    };
    for (const Placement& placement : placements) {
        const std::string when = placement.what;
        DWORD old = 0;
        run.Require(VirtualProtect(reinterpret_cast<void*>(boundary), 0x1000,
                                   PAGE_EXECUTE_READWRITE, &old) != 0,
                    when + ": the last page opened to plant the tag");
        std::memcpy(reinterpret_cast<void*>(placement.tag), tagWords, sizeof tagWords);
        run.Require(VirtualProtect(reinterpret_cast<void*>(boundary), 0x1000, placement.pageAfter,
                                   &old) != 0,
                    when + ": the last page's protection changed");
        MEMORY_BASIC_INFORMATION info{};
        run.Require(
            VirtualQuery(reinterpret_cast<void*>(placement.tag), &info, sizeof info) ==
                    sizeof info &&
                reinterpret_cast<std::uint32_t>(info.BaseAddress) + info.RegionSize == boundary,
            when + ": the region the tag starts in ends at the boundary");
        const std::string value =
            Hex8(imageBase) + ";" + Hex8(placement.tag) + ";" + MainModulePath();
        run.Require(SetEnvironmentVariableA(CopyMarkerName().c_str(), value.c_str()) != 0,
                    when + ": SetEnvironmentVariableA");
        run.LoadPlugin();
        host.ClearLog();
        run.Frame();
        if (placement.believed) {
            run.CheckSitesOriginal(when + ": the plug-in stays out of the way");
            run.CheckCalls({}, when + ": no handler runs");
            const auto lines = run.LinesBeside("TaxiService.log");
            const std::string found = "found: another copy already running: " + MainModulePath();
            bool named = false;
            for (const std::string& line : lines.value_or(std::vector<std::string>{})) {
                named = named || line.compare(0, found.size(), found) == 0;
            }
            run.Check(named, when + ": the report names the copy the marker tells of");
            run.CheckEqual(CopyMarker(), value, when + ": the marker is left as it was");
        } else {
            for (std::size_t site = 0; site < host.Sites().size(); ++site) {
                run.Check(
                    host.SiteBytes(site) != host.OriginalSiteBytes(site),
                    when + ": the plug-in serves at site " + Hex32(host.Sites()[site].address));
            }
            run.CheckCalls({"HostPlayerPed()"}, when + ": the handlers run");
        }
        run.UnloadPlugin();
        run.CheckSitesOriginal(when + ": after unload");
        SetEnvironmentVariableA(CopyMarkerName().c_str(), nullptr);
    }
}

// --- Both of our variables wiped from the environment (a tool that cleans it, a launcher
// that starts the game with an environment of its own making): the second copy still finds the
// first at the call sites, which lead into its stubs, and stays inert.
E2E_CASE(two_copies_variables_wiped, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    const std::string stubsVariable =
        "TaxiService.SiteStubs." + std::to_string(GetCurrentProcessId());
    const std::string secondPath = run.CopyOfPlugin("TaxiService-2.asi");
    const std::string secondLog =
        std::filesystem::path(secondPath).replace_extension(".log").string();
    for (const bool servingOutFirst : {false, true}) {
        const std::string when =
            servingOutFirst ? "serving copy out first" : "second copy out first";
        run.LoadPlugin();
        run.Require(SetEnvironmentVariableA(CopyMarkerName().c_str(), nullptr) != 0 &&
                        SetEnvironmentVariableA(stubsVariable.c_str(), nullptr) != 0,
                    when + ": both variables are there to wipe");
        void* second = run.LoadPluginFrom(secondPath);
        host.ClearLog();
        run.Frame();
        run.CheckCalls({"HostPlayerPed()"}, when + ": the handlers run once per frame");
        std::ifstream file(secondLog, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        file.close();
        run.Check(text.str().find("\r\nfound: another copy already running: the call sites lead "
                                  "into its stubs\r\ninactive: this copy stays out of the way; "
                                  "nothing attached, and its settings file is not used\r\n") !=
                      std::string::npos,
                  when + ": the second copy's report says why it stays out:\n" + text.str());
        DeleteFileA(secondLog.c_str());
        if (servingOutFirst) {
            run.UnloadPlugin();
            run.CheckSitesOriginal(when + ": after the serving copy's unload");
            run.UnloadPluginModule(second);
        } else {
            run.UnloadPluginModule(second);
            host.ClearLog();
            run.Frame();
            run.CheckCalls({"HostPlayerPed()"}, when + ": the serving copy still serves");
            run.UnloadPlugin();
        }
        run.CheckSitesOriginal(when + ": after both unloads");
        run.CheckEqual(CopyMarker(), std::string(), when + ": no marker is left");
    }
}
