// The one-copy marker is believed only when it names a live copy of the plug-in. One left
// behind, garbled, or naming a module that is not ours must not keep the only copy there is
// from serving; it takes the marker over and takes it away again when it unloads.

#include <windows.h>

#include <cstdio>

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
