// The one-copy marker is believed only when it names a live copy of the plug-in. One left
// behind, garbled, or naming a module that is not ours must not keep the only copy there is
// from serving; it takes the marker over and takes it away again when it unloads. With the
// marker and the stub region's variable both wiped, a second copy still finds the first at
// the call sites.

#include <windows.h>

#include <cstdio>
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
