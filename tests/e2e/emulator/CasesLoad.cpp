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
