// 1.0.0, from before the one-copy marker, loaded after this copy (from scripts\, which loaders
// reach after the game folder, or under a name that sorts later): it takes the six call sites
// over ours and calls our stubs as the host's functions. This copy must find it at its next
// process event and stand aside for good, so that a press acts once and a fare is taken once,
// and its report must say so. Another plug-in chained over the sites is no copy: beside it
// the service goes on.

#include <windows.h>

#include <algorithm>
#include <filesystem>

#include "SecondPlugin.h"
#include "World.h"

namespace {

using namespace e2e;

constexpr Position capitalAutosAt{1201.37f, -82.1f, 12.88f};

std::size_t Count(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}

std::size_t CountStarting(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

const std::string& OlderPlugin(Run& run) {
    run.Require(!run.Arguments().empty() && run.Arguments()[0].rfind("missing:", 0) != 0,
                "the 1.0.0 plug-in was built from its commit (the build needs the commit in the "
                "git history, or TAXI_OLDER_COPY_SOURCE naming its tree)");
    return run.Arguments()[0];
}

// 1.0.0 copied to the path given and loaded there as an ASI loader does it, without the run's
// checks: 1.0.0 still asked the loader for GCC's runtime while it loaded. It must take every
// site over this copy's.
HMODULE LoadOlderAfter(Run& run, const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    run.Require(CopyFileA(OlderPlugin(run).c_str(), path.c_str(), FALSE) != 0,
                "copy the 1.0.0 plug-in to " + path);
    const auto ours = run.SnapshotSites();
    HMODULE older = LoadLibraryA(path.c_str());
    run.Require(older != nullptr, "LoadLibraryA(" + path + ")");
    const auto after = run.SnapshotSites();
    for (std::size_t i = 0; i < after.size(); ++i) {
        run.Check(after[i] != ours[i],
                  "1.0.0 takes site " + Hex32(run.host.Sites()[i].address) + " over this copy");
    }
    return older;
}

// A ride as the player has it: a hail, the menu, six steps right to Capital Autos, the
// confirm, the arrival, getting out. Each press acts once, with one sound, one drive command
// and one fare ($120 of $1000).
void RideOnce(Run& run, const World& world, std::uint32_t& clock) {
    const std::string sound = "HostPlaySound(audio, 160, 0)";
    FrameAt(run, clock += 1000, vk::hail);
    run.CheckEqual(Count(Seen(run), "HostSetPedObjective(player, 14, cab)"), std::size_t{1},
                   "one press of the hail key hails once");
    Poke<std::int32_t>(run.host.player + at::pedState, 44);
    FrameAt(run, clock += 500);
    FrameAt(run, clock += 500, vk::menu);
    run.CheckEqual(Count(Seen(run), sound), std::size_t{1}, "the menu opens with one sound");
    for (int i = 0; i < 6; ++i) {
        FrameAt(run, clock += 300, vk::right);
        run.CheckEqual(Count(Seen(run), sound), std::size_t{1}, "a cursor step, one sound");
    }
    run.Check(Count(Seen(run), "HostPrintText(30, 762, \"Capital Autos (Portland)\")") == 1,
              "the label shows Capital Autos, once");
    FrameAt(run, clock += 300, vk::confirm);
    run.CheckEqual(CountStarting(Seen(run), "HostRunCommand(C2 02 "), std::size_t{1},
                   "the confirm gives one drive command");
    run.CheckEqual(Money(run), 1000, "nothing is charged at the confirm");
    FrameAt(run, clock += 1000);
    run.host.SetPosition(world.cab, capitalAutosAt);
    Poke<std::uint8_t>(world.cab + at::driveStatus, 0);
    FrameAt(run, clock += 6000);
    run.CheckEqual(Money(run), 880, "the arrival takes one fare");
    FrameAt(run, clock += 100);
    run.CheckEqual(Money(run), 880, "and no second one after it");
    Poke<std::int32_t>(run.host.player + at::pedState, 51);
    FrameAt(run, clock += 6000);
    run.CheckEqual(Count(Seen(run), "HostVehicleRelease(cab)"), std::size_t{1},
                   "getting out lets the cab go once");
    run.CheckEqual(Money(run), 880, "getting out after the arrival costs nothing more");
}

std::vector<std::string> StoodAsideLines(Run& run) {
    std::vector<std::string> stood;
    for (const std::string& line :
         run.LinesBeside("TaxiService.log").value_or(std::vector<std::string>{})) {
        if (line.rfind("stood aside:", 0) == 0) stood.push_back(line);
    }
    return stood;
}

void CheckStoodAside(Run& run, const std::string& older) {
    const std::vector<std::string> log =
        run.LinesBeside("TaxiService.log").value_or(std::vector<std::string>{});
    run.Require(!log.empty(), "this copy's report is written");
    run.CheckEqual(log.back(),
                   "stood aside: an older copy (1.0.0) at " + older +
                       " took the call sites after this one loaded; delete it",
                   "the report's last line says this copy stood aside, for which file");
    run.CheckEqual(StoodAsideLines(run).size(), std::size_t{1}, "and says it once");
}

}  // namespace

// This copy in the game folder, 1.0.0 in scripts\ loaded after it.
E2E_CASE(older_copy_loaded_after_from_scripts_100, fullImage) {
    OlderPlugin(run);
    run.UseOwnFolder();
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    const std::string older =
        (std::filesystem::path(run.PluginPath()).parent_path() / "scripts" / "TaxiService.asi")
            .string();
    HMODULE module = LoadOlderAfter(run, older);
    std::uint32_t clock = 1000;
    run.host.SetClock(clock);
    run.GameStart();
    RideOnce(run, world, clock);
    CheckStoodAside(run, older);

    // 1.0.0 gone first puts back the calls of our stubs, which then pass on to the host's
    // functions; ours gone after puts back the host's calls.
    run.Require(FreeLibrary(module) != 0, "FreeLibrary(1.0.0)");
    run.host.ClearLog();
    run.Frame();
    run.CheckCalls({}, "this copy, stood aside, runs nothing once 1.0.0 is gone");
    run.UnloadPlugin();
    run.CheckSitesOriginal("both gone: the sites are the host's");
    DeleteFileA(older.c_str());
    RemoveDirectoryA(std::filesystem::path(older).parent_path().string().c_str());
    run.RemoveOwnFolder();
}

// This copy, then another plug-in over it, which is no copy: the service goes on. Then 1.0.0
// as zTaxi.asi beside this copy, which a loader reaches later, and a game start: it takes the
// sites over both.
E2E_CASE(older_copy_loaded_after_under_later_name_100, fullImage) {
    OlderPlugin(run);
    run.UseOwnFolder();
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    SecondPlugin second(run);
    second.Load();
    std::uint32_t clock = 1000;
    run.host.SetClock(clock);
    run.GameStart();
    for (int frame = 0; frame < 3; ++frame) {
        const std::uint32_t before = second.Calls(run.host.SiteIndex(SiteEvent::Process));
        run.host.ClearLog();
        run.Frame();
        run.CheckCalls({"HostPlayerPed()"}, "beside another plug-in on the sites our handlers run");
        run.CheckEqual(second.Calls(run.host.SiteIndex(SiteEvent::Process)) - before, 1u,
                       "and the other plug-in's, once");
    }
    run.CheckEqual(StoodAsideLines(run).size(), std::size_t{0},
                   "another plug-in is no copy: this one does not stand aside");

    const std::string older =
        std::filesystem::path(run.PluginPath()).replace_filename("zTaxi.asi").string();
    HMODULE module = LoadOlderAfter(run, older);
    // 1.0.0 learns of the player at a game start only.
    run.GameStart();
    RideOnce(run, world, clock);
    CheckStoodAside(run, older);

    run.Require(FreeLibrary(module) != 0, "FreeLibrary(1.0.0)");
    second.Unload();
    run.UnloadPlugin();
    run.CheckSitesOriginal("all three gone: the sites are the host's");
    DeleteFileA(older.c_str());
    run.RemoveOwnFolder();
}
