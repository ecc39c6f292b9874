// Two plug-ins on the same six call sites of build 100: ours and a second one
// (second/SecondPlugin.cpp) that redirects them the same way, calling what each site called
// before. Loaded in either order and unloaded in either order, the host's function at every
// site must still run exactly once per call of the site with its result passed through, each
// loaded plug-in's handlers must run, and an unloaded plug-in must leave nothing behind that
// the other one, or the host, would call into and find gone.
//
// The plug-in unloaded last puts back the bytes it found when it loaded. When it was loaded
// last, those are the host's own calls; when it was loaded first, they are the call into the
// other plug-in, which is gone by then: whatever that call leads to must pass straight on to
// the host's function.

#include <array>

#include "Case.h"
#include "SecondPlugin.h"

namespace {

using namespace e2e;

// A game start and a frame: each of the six sites once (Run::CallSite checks that the host's
// function runs once and that its result comes back). Ours, while loaded, asks for the player
// in its ped-cache handler and for the pad in its process handler; the second counts one call
// per site.
void CheckFrame(Run& run, SecondPlugin& second, const std::string& when) {
    HostProcess& host = run.host;
    std::array<std::uint32_t, 6> before{};
    for (std::size_t site = 0; site < before.size() && second.Loaded(); ++site) {
        before[site] = second.Calls(site);
    }
    host.ClearLog();
    // Every site once: a game start (the ped cache and the three resets), then a frame.
    run.CallSite(host.SiteIndex(SiteEvent::PedCache));
    for (std::size_t nth = 0; nth < 3; ++nth) run.CallSite(host.SiteIndex(SiteEvent::Reset, nth));
    run.Frame();
    run.CheckCalls(
        run.PluginLoaded() ? std::vector<std::string>{"HostPlayerPed()", "HostPlayerPed()"}
                           : std::vector<std::string>{},
        when + (run.PluginLoaded() ? ": our handlers run" : ": no handler of ours runs"));
    for (std::size_t site = 0; site < before.size() && second.Loaded(); ++site) {
        run.CheckEqual(second.Calls(site) - before[site], 1u,
                       when + ": the second plug-in's stub runs once at " +
                           ToString(host.Sites()[site].event) + " site " +
                           Hex32(host.Sites()[site].address));
    }
}

void SayWhereSitesLead(Run& run) {
    for (std::size_t i = 0; i < run.host.Sites().size(); ++i) {
        const std::uint32_t site = run.host.Sites()[i].address;
        const std::uint32_t target = site + 5 + Peek<std::uint32_t>(site + 1);
        run.Say("  " + Hex32(site) + " calls " + Hex32(target) +
                (run.host.SiteBytes(i) == run.host.OriginalSiteBytes(i) ? ", the host's own"
                                                                        : ", not the host's own"));
    }
}

void TwoPlugins(Run& run, bool oursFirst, bool unloadOursFirst) {
    run.LayOut(Build::v100);
    SecondPlugin second(run);
    const auto load = [&](bool ours) { ours ? run.LoadPlugin() : second.Load(); };
    const auto unload = [&](bool ours) { ours ? run.UnloadPlugin() : second.Unload(); };
    const std::string first = oursFirst ? "ours" : "the second";
    const std::string last = oursFirst ? "the second" : "ours";

    load(oursFirst);
    const auto lower = run.SnapshotSites();
    CheckFrame(run, second, first + " loaded");
    load(!oursFirst);
    const auto upper = run.SnapshotSites();
    for (std::size_t i = 0; i < lower.size(); ++i) {
        run.Check(upper[i] != lower[i],
                  last + " takes site " + Hex32(run.host.Sites()[i].address) + " over " + first);
    }
    CheckFrame(run, second, "both loaded");

    const bool lowerOut = unloadOursFirst == oursFirst;
    unload(unloadOursFirst);
    if (lowerOut) {
        // The sites hold the later plug-in's calls, which it makes to what it found: a call
        // into the plug-in just gone. That must still reach the host's function.
        run.CheckSitesAre(upper, first + " unloaded first leaves the sites to " + last);
        CheckFrame(run, second, first + " unloaded, " + last + " still loaded");
    } else {
        run.CheckSitesAre(lower, last + " unloaded first gives the sites back to " + first);
        CheckFrame(run, second, last + " unloaded, " + first + " still loaded");
    }

    unload(!unloadOursFirst);
    if (lowerOut) {
        run.CheckSitesAre(lower, last + " unloaded last puts back the calls it found");
        run.Say("after both unloaded, the sites lead where " + last + " found them:");
        SayWhereSitesLead(run);
    } else {
        run.CheckSitesOriginal("after both unloaded every site holds the host's own call");
    }
    CheckFrame(run, second, "both unloaded");
}

}  // namespace

E2E_CASE(two_plugins_ours_first_out_last, fullImage) {
    TwoPlugins(run, true, false);
}
E2E_CASE(two_plugins_ours_first_out_first, fullImage) {
    TwoPlugins(run, true, true);
}
E2E_CASE(two_plugins_second_first_out_last, fullImage) {
    TwoPlugins(run, false, true);
}
E2E_CASE(two_plugins_second_first_out_first, fullImage) {
    TwoPlugins(run, false, false);
}
