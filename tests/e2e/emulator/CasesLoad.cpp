// The plug-in as a player installs it: it loads into the host, lives through frames with
// the host's results intact, and leaves every site as the host had it when it unloads.
// Also the executable that is not the game at all: an ASI loader loads every .asi of its
// folder, whatever the game.

#include <windows.h>

#include "Case.h"

E2E_CASE(load_unload_100, fullImage) {
    run.LayOut(e2e::Build::v100);
    run.LoadPlugin();
    run.GameStart();
    for (int frame = 0; frame < 3; ++frame) {
        run.host.SetClock(1000u + 16u * static_cast<std::uint32_t>(frame));
        run.Frame();
    }
    for (std::size_t site = 0; site < run.host.Sites().size(); ++site) run.CallSite(site);
    run.UnloadPlugin();
    run.CheckSitesOriginal("after FreeLibrary the site holds the host's own call");
    for (std::size_t site = 0; site < run.host.Sites().size(); ++site) run.CallSite(site);
}

// Nothing readable where the host's entry points would be: looking there would crash.
E2E_CASE(small_image_unmapped, smallImage) {
    const std::string problem = run.host.ReserveOutsideImage(e2e::Build::v100);
    run.Require(problem.empty(), "reserve the entry points' places outside the image: " + problem);
    run.LoadPlugin();
    run.UnloadPlugin();
}

// Committed memory outside the image holds build 100's entry bytes and call sites where they
// would lie after rebasing. It is not the host's image, so the plug-in must neither take it for the
// host nor patch it.
E2E_CASE(small_image_foreign_memory, smallImage) {
    run.LayOutOutsideImage(e2e::Build::v100);
    const auto before = run.SnapshotSites();
    run.LoadPlugin();
    run.CheckSitesAre(before, "memory outside the image stays unpatched");
    run.UnloadPlugin();
    run.CheckSitesAre(before, "memory outside the image stays unpatched after unload");
}

// A hundred loads and unloads, a frame in each: every one attaches afresh, runs its handlers
// and leaves the sites, and the whole host range, as the host had them. The clock stands
// still, so that the range holds only what the plug-in might write.
E2E_CASE(load_unload_100_times, fullImage) {
    run.LayOut(e2e::Build::v100);
    e2e::HostProcess& host = run.host;
    const std::vector<std::uint8_t> rangeBefore = host.RangeWithoutCaptures();
    for (int cycle = 0; cycle < 100; ++cycle) {
        const std::string when = "cycle " + std::to_string(cycle);
        run.LoadPlugin();
        host.ClearLog();
        run.Frame();
        // The process handler asks for the player first; on foot nothing else.
        if (!run.CheckCalls({"HostPlayerPed()"}, when + ": the handlers run")) break;
        run.UnloadPlugin();
        if (!run.CheckSitesOriginal(when + ": after FreeLibrary")) break;
        if (!run.Check(host.RangeWithoutCaptures() == rangeBefore,
                       when + ": the host range is as it was")) {
            break;
        }
    }
    host.ClearLog();
    run.Frame();
    run.CheckCalls({}, "after the last unload no handler runs");
}

// The host's code as a real executable has it, read and execute only: the plug-in patches
// through its own protection changes and leaves no page of the code writable.
E2E_CASE(code_protection_100, fullImage) {
    using namespace e2e;
    run.LayOut(Build::v100);
    const std::string problem = run.host.ProtectCode();
    run.Require(problem.empty(), problem);
    const auto checkPages = [&](const std::string& when) {
        std::uint32_t pages = 0;
        std::uint32_t wrong = 0;
        std::uint32_t firstWrong = 0;
        DWORD firstProtection = 0;
        for (std::uint32_t page = rangeBegin; page < codeEnd; page += 0x1000, ++pages) {
            MEMORY_BASIC_INFORMATION info{};
            const bool known = VirtualQuery(reinterpret_cast<void*>(page), &info, sizeof info) != 0;
            if (known && info.State == MEM_COMMIT && info.Protect == PAGE_EXECUTE_READ) continue;
            if (wrong++ == 0) {
                firstWrong = page;
                firstProtection = known ? info.Protect : 0;
            }
        }
        run.Check(wrong == 0, when + ": " + std::to_string(wrong) + " of " + std::to_string(pages) +
                                  " code pages are not read and execute" +
                                  (wrong == 0 ? std::string()
                                              : ", first " + Hex32(firstWrong) + " with " +
                                                    Hex32(firstProtection)));
    };
    run.Require(run.host.SiteBytes(0) == run.host.OriginalSiteBytes(0), "site 0 laid out");
    checkPages("before the plug-in loads");
    run.LoadPlugin();
    checkPages("after the plug-in loaded");
    for (std::size_t site = 0; site < run.host.Sites().size(); ++site) {
        run.Check(run.host.SiteBytes(site) != run.host.OriginalSiteBytes(site),
                  "site " + Hex32(run.host.Sites()[site].address) + " is patched all the same");
    }
    run.host.ClearLog();
    run.Frame();
    run.CheckCalls({"HostPlayerPed()"}, "the patched sites run");
    run.UnloadPlugin();
    checkPages("after the plug-in unloaded");
    run.CheckSitesOriginal("after FreeLibrary");
}
