// The plug-in in a busy game process: the game's thread runs the call sites while another
// thread loads or unloads the plug-in (injectors, late loaders and reload tools do that), and
// another plug-in sits on the same sites. The game must never crash, every site's own
// function must run once per call with its result passed through, FreeLibrary must still take
// the plug-in out, and every unload must leave the sites as the host had them.

#include <windows.h>

#include <array>
#include <atomic>
#include <cstring>
#include <set>

#include "Case.h"
#include "SecondPlugin.h"
#include "Thread.h"

namespace {

using namespace e2e;

// A manual-reset event. Waits are bounded, so that a plug-in that never lets go shows as a
// failed check rather than a case that hangs.
class Event {
  public:
    Event() : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { CloseHandle(handle_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set() { SetEvent(handle_); }
    bool Wait() { return WaitForSingleObject(handle_, 20000) == WAIT_OBJECT_0; }

  private:
    HANDLE handle_;
};

std::string SiteEntry(const HostProcess& host, std::size_t site) {
    // As HostProcess::CountSiteCall writes it.
    std::string entry(1, '[');
    entry.append(ToString(host.Sites()[site].event)).append(" site ");
    return entry.append(Hex32(host.Sites()[site].address)).append("]");
}

bool SitesOriginal(const HostProcess& host) {
    for (std::size_t i = 0; i < host.Sites().size(); ++i) {
        if (host.SiteBytes(i) != host.OriginalSiteBytes(i)) return false;
    }
    return true;
}

// How many stubs a call from the site passes before it reaches the site's own function: each
// stub of ours, and the second plug-in's, starts `call dword ptr [m]` or `jmp dword ptr [m]`
// and goes on to what m holds. -1 when the way leads anywhere else.
int StubsOnTheWay(const HostProcess& host, std::size_t site) {
    const std::uint32_t address = host.Sites()[site].address;
    std::uint32_t at = address + 5 + Peek<std::uint32_t>(address + 1);
    for (int stubs = 0; stubs < 1000; ++stubs) {
        if (at == host.SiteFunctionAddress(site)) return stubs;
        if (!Readable(at, 6) || Peek<std::uint8_t>(at) != 0xFF ||
            (Peek<std::uint8_t>(at + 1) != 0x15 && Peek<std::uint8_t>(at + 1) != 0x25)) {
            return -1;
        }
        const std::uint32_t field = Peek<std::uint32_t>(at + 2);
        if (!Readable(field, 4)) return -1;
        at = Peek<std::uint32_t>(field);
    }
    return -1;
}

// Allocations of committed private memory with executable pages: what a stub region is.
int ExecutableAllocations() {
    std::set<std::uint32_t> bases;
    std::uint32_t at = 0x10000;
    MEMORY_BASIC_INFORMATION info{};
    while (at < 0x7FFF0000 &&
           VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info) == sizeof info) {
        const DWORD executable =
            PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE &&
            (info.Protect & executable) != 0) {
            bases.insert(reinterpret_cast<std::uint32_t>(info.AllocationBase));
        }
        const std::uint32_t next = reinterpret_cast<std::uint32_t>(info.BaseAddress) +
                                   static_cast<std::uint32_t>(info.RegionSize);
        if (next <= at) break;
        at = next;
    }
    return static_cast<int>(bases.size());
}

// The game's thread is inside the host's function at the process site, called from our stub,
// when another thread unloads the plug-in; then it returns. With the second plug-in on top,
// our stub stays behind under it and must still hand on the host's result.
void UnloadWhileHostFunctionRuns(Run& run, bool secondOnTop) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    SecondPlugin second(run);
    run.LoadPlugin();
    if (secondOnTop) second.Load();
    const auto sitesBefore = run.SnapshotSites();
    const std::size_t process = host.SiteIndex(SiteEvent::Process);

    Event entered;
    Event resume;
    bool held = false;
    host.OnRecord([&](const std::string& entry) {
        if (held || entry != SiteEntry(host, process)) return;
        held = true;
        entered.Set();
        resume.Wait();
    });
    const auto plugin = reinterpret_cast<std::uint32_t>(run.TakePlugin());
    bool freed = false;
    bool goneAfterUnload = false;
    std::vector<std::vector<std::uint8_t>> sitesAfterUnload;
    Thread unloader([&] {
        if (entered.Wait()) {
            freed = FreeLibrary(reinterpret_cast<HMODULE>(plugin)) != 0;
            goneAfterUnload = !ModuleMapped(plugin);
            sitesAfterUnload = run.SnapshotSites();
        }
        resume.Set();
    });
    run.Require(unloader.Started(), "CreateThread");
    host.ClearLog();
    run.CallSite(process);  // the host's result and one run of its function, checked there
    unloader.Join();
    host.OnRecord(nullptr);

    run.Check(held, "the game's thread was held inside the process site's function");
    run.Check(freed, "FreeLibrary on the other thread succeeds");
    run.Check(goneAfterUnload,
              "FreeLibrary takes the plug-in out while the game's thread is "
              "inside the host's function");
    if (secondOnTop) {
        run.CheckSitesAre(sitesBefore, "the sites stay the second plug-in's");
        run.Check(sitesAfterUnload == sitesBefore,
                  "the sites stay the second plug-in's once the "
                  "unload is done");
        second.Unload();
        for (std::size_t site = 0; site < host.Sites().size(); ++site) {
            run.CheckEqual(StubsOnTheWay(host, site), 1,
                           "site " + Hex32(host.Sites()[site].address) +
                               " leads through our stub left behind to its function");
        }
    } else {
        std::vector<std::vector<std::uint8_t>> original;
        for (std::size_t i = 0; i < host.Sites().size(); ++i) {
            original.push_back(host.OriginalSiteBytes(i));
        }
        run.Check(sitesAfterUnload == original,
                  "the sites hold the host's own calls once the unload is done");
    }
    host.ClearLog();
    run.GameStart();
    run.Frame();
    run.CheckCalls({}, "after the unload no handler of ours runs");
}

}  // namespace

E2E_CASE(unload_while_host_function_runs, fullImage) {
    UnloadWhileHostFunctionRuns(run, false);
}
E2E_CASE(unload_under_second_while_host_function_runs, fullImage) {
    UnloadWhileHostFunctionRuns(run, true);
}

// The game's thread is inside our process handler (held in the host's HostPlayerPed, which the
// handler calls first) when another thread unloads the plug-in. The unload must wait for the
// handler to return before the DLL goes, however long the handler takes; it still unloads
// after.
E2E_CASE(unload_while_handler_runs, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    run.LoadPlugin();
    Event entered;
    std::atomic<bool> unloaded{false};
    bool held = false;
    bool unloadedUnderHandler = false;
    bool sitesBackWhileHeld = false;
    bool armed = false;  // from the process site on: the ped-cache handler calls it too
    host.OnRecord([&](const std::string& entry) {
        if (held || !armed || entry != "HostPlayerPed()") return;
        held = true;
        entered.Set();
        // The unload begins by putting the sites back; from then on it has every chance to
        // finish under the handler, which it must not take.
        for (int round = 0; round < 20000 && !SitesOriginal(host); ++round) Sleep(0);
        sitesBackWhileHeld = SitesOriginal(host);
        for (int round = 0; round < 500 && !unloaded.load(); ++round) Sleep(1);
        unloadedUnderHandler = unloaded.load();
    });
    const auto plugin = reinterpret_cast<std::uint32_t>(run.TakePlugin());
    bool freed = false;
    Thread unloader([&] {
        if (!entered.Wait()) return;
        freed = FreeLibrary(reinterpret_cast<HMODULE>(plugin)) != 0;
        unloaded.store(true);
    });
    run.Require(unloader.Started(), "CreateThread");
    run.CallSite(host.SiteIndex(SiteEvent::PedCache));  // the player, for the process handler
    host.ClearLog();
    armed = true;
    run.CallSite(host.SiteIndex(SiteEvent::Process));
    const std::vector<std::string> handlerCalls = host.HostCalls();
    unloader.Join();
    host.OnRecord(nullptr);

    run.Check(held, "the process handler was held inside HostPlayerPed");
    run.Check(sitesBackWhileHeld, "the unload put the sites back while the handler was held");
    run.Check(!unloadedUnderHandler, "FreeLibrary waits for the running handler to return");
    run.Check(freed && !ModuleMapped(plugin), "and then takes the plug-in out");
    run.Check(handlerCalls == std::vector<std::string>{"HostPlayerPed()"},
              "the handler ran to its end");
    run.CheckSitesOriginal("after the unload");
    host.ClearLog();
    run.Frame();
    run.CheckCalls({}, "after the unload no handler of ours runs");
}

// A second thread loads and unloads the plug-in thousands of times while the game's thread
// runs every site over and over, spending most of its time in the process site's function, as
// a game spends most of a frame there. Each load patches the sites under the running thread,
// each unload puts them back under it.
E2E_CASE(load_unload_while_sites_run, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    const std::string processEntry = SiteEntry(host, host.SiteIndex(SiteEvent::Process));
    host.OnRecord([&](const std::string& entry) {
        if (entry != processEntry) return;
        volatile std::uint32_t work = 0;
        for (std::uint32_t i = 0; i < 200000; ++i) work = work + i;
    });
    constexpr int cycles = 2000;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    int completed = 0;
    int sitesNotBack = 0;
    std::string problem;
    Thread loader([&] {
        for (int cycle = 0; cycle < cycles && !stop.load(); ++cycle) {
            HMODULE plugin = LoadLibraryA(run.PluginPath().c_str());
            if (plugin == nullptr) {
                problem = "LoadLibraryA fails in cycle " + std::to_string(cycle);
                break;
            }
            const auto base = reinterpret_cast<std::uint32_t>(plugin);
            if (FreeLibrary(plugin) == 0 || ModuleMapped(base)) {
                problem = "FreeLibrary leaves the plug-in in cycle " + std::to_string(cycle);
                break;
            }
            if (!SitesOriginal(host)) ++sitesNotBack;
            ++completed;
        }
        done.store(true);
    });
    run.Require(loader.Started(), "CreateThread");
    int frames = 0;
    int framesWithHandlers = 0;
    while (!done.load()) {
        host.ClearLog();
        for (std::size_t site = 0; site < host.Sites().size(); ++site) run.CallSite(site);
        ++frames;
        if (!host.HostCalls().empty()) ++framesWithHandlers;
        if (run.Failures() != 0) {
            stop.store(true);
            break;
        }
    }
    loader.Join();
    host.OnRecord(nullptr);

    run.Say("  " + std::to_string(completed) + " loads and unloads over " + std::to_string(frames) +
            " frames, our handlers in " + std::to_string(framesWithHandlers));
    run.Check(problem.empty(), problem);
    run.CheckEqual(completed, cycles, "every load and unload completes");
    run.CheckEqual(sitesNotBack, 0, "unloads after which a site was not the host's own call");
    run.Check(framesWithHandlers > 0, "the game's thread ran our handlers in some frames");
    run.CheckSitesOriginal("after the last unload");
    host.ClearLog();
    run.Frame();
    run.CheckCalls({}, "after the last unload no handler of ours runs");
}

// A hundred cycles with the second plug-in on top of ours: ours loads, the second takes the
// sites over it, ours unloads first (its stubs stay, the second calls them), the second
// unloads and puts back the calls to our stubs. Each next load takes those stubs up again.
E2E_CASE(stubs_reused_under_second_100_times, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    SecondPlugin second(run);
    const int allocationsBefore = ExecutableAllocations();
    for (int cycle = 0; cycle < 100; ++cycle) {
        const std::string when = "cycle " + std::to_string(cycle);
        run.LoadPlugin();
        second.Load();
        host.ClearLog();
        run.Frame();
        if (!run.CheckCalls({"HostPlayerPed()"}, when + ": our handlers run once")) {
            break;
        }
        run.UnloadPlugin();
        second.Unload();
        bool ok = run.CheckEqual(ExecutableAllocations() - allocationsBefore, 1,
                                 when + ": stub regions left in the process");
        for (std::size_t site = 0; site < host.Sites().size(); ++site) {
            ok &= run.CheckEqual(
                StubsOnTheWay(host, site), 1,
                when + ": stubs a call from site " + Hex32(host.Sites()[site].address) + " passes");
        }
        host.ClearLog();
        run.Frame();
        ok &= run.CheckCalls({}, when + ": no handler of ours runs after the unload");
        if (!ok) break;
    }
    run.LoadPlugin();
    run.UnloadPlugin();
    run.CheckSitesOriginal("loaded and unloaded alone at last, ours gives the host its own calls");
}

namespace {

// VirtualProtect as some sandboxes and anti-cheat layers have it: turning private memory
// executable is refused. The case's own jump over the function's first five bytes, taken
// back when it ends; everything else goes on to VirtualProtectEx, which it calls itself.
class RefuseExecutablePrivateMemory {
  public:
    RefuseExecutablePrivateMemory() {
        entry_ = reinterpret_cast<std::uint8_t*>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "VirtualProtect"));
        if (entry_ == nullptr) return;
        const auto from = reinterpret_cast<std::uint32_t>(entry_);
        const std::uint32_t displacement = reinterpret_cast<std::uint32_t>(&Refusing) - (from + 5);
        std::uint8_t jump[5] = {0xE9};
        std::memcpy(&jump[1], &displacement, 4);
        std::memcpy(saved_, entry_, 5);
        installed_ = Put(jump);
        refused = 0;
    }
    ~RefuseExecutablePrivateMemory() {
        if (installed_) Put(saved_);
    }
    RefuseExecutablePrivateMemory(const RefuseExecutablePrivateMemory&) = delete;
    RefuseExecutablePrivateMemory& operator=(const RefuseExecutablePrivateMemory&) = delete;
    bool Installed() const { return installed_; }

    static inline int refused = 0;

  private:
    static BOOL WINAPI Refusing(void* address, SIZE_T size, DWORD protection, DWORD* old) {
        const DWORD executable =
            PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        MEMORY_BASIC_INFORMATION info{};
        if ((protection & executable) != 0 &&
            VirtualQuery(address, &info, sizeof info) == sizeof info && info.Type == MEM_PRIVATE) {
            ++refused;
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return VirtualProtectEx(GetCurrentProcess(), address, size, protection, old);
    }
    bool Put(const std::uint8_t (&bytes)[5]) {
        DWORD old = 0;
        if (!VirtualProtectEx(GetCurrentProcess(), entry_, 5, PAGE_EXECUTE_READWRITE, &old)) {
            return false;
        }
        std::memcpy(entry_, bytes, 5);
        VirtualProtectEx(GetCurrentProcess(), entry_, 5, old, &old);
        FlushInstructionCache(GetCurrentProcess(), entry_, 5);
        return true;
    }

    std::uint8_t* entry_ = nullptr;
    std::uint8_t saved_[5]{};
    bool installed_ = false;
};

}  // namespace

// The stubs' code page cannot be made executable: the plug-in must then patch no site (a site
// calling a page that does not execute crashes the game), leave no region behind, run nothing,
// and still load and unload. Loaded again where the change is allowed, it attaches as ever.
E2E_CASE(stub_page_refused_100, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    const int allocationsBefore = ExecutableAllocations();
    {
        RefuseExecutablePrivateMemory refuse;
        run.Require(refuse.Installed(), "VirtualProtect taken over for the case");
        run.LoadPlugin();
        run.Check(RefuseExecutablePrivateMemory::refused > 0,
                  "the plug-in asked to make its stub page executable");
    }
    run.CheckSitesOriginal("with no executable stub page no site is patched");
    run.CheckEqual(ExecutableAllocations() - allocationsBefore, 0,
                   "stub regions left in the process");
    host.ClearLog();
    run.GameStart();
    run.Frame();
    run.CheckCalls({}, "no handler of ours runs");
    run.UnloadPlugin();
    run.CheckSitesOriginal("after FreeLibrary");

    run.LoadPlugin();
    host.ClearLog();
    run.Frame();
    run.CheckCalls({"HostPlayerPed()"}, "loaded again, the handlers run");
    run.UnloadPlugin();
    run.CheckSitesOriginal("after the second FreeLibrary");
}

// Ours unloaded under the second plug-in, which still calls our stub as what its sites called,
// and loaded again while the second stays: that stub must stay as it is (pointing it at the
// second plug-in's call would send each call round in a circle); ours takes another one.
E2E_CASE(reload_under_second, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    SecondPlugin second(run);
    const int allocationsBefore = ExecutableAllocations();
    run.LoadPlugin();
    second.Load();
    run.UnloadPlugin();
    const auto secondsSites = run.SnapshotSites();
    for (int load = 0; load < 3; ++load) {
        const std::string when = "load " + std::to_string(load) + " over the second";
        run.LoadPlugin();
        std::array<std::uint32_t, 6> before{};
        for (std::size_t site = 0; site < before.size(); ++site) before[site] = second.Calls(site);
        host.ClearLog();
        run.GameStart();
        run.Frame();
        run.CheckCalls({"HostPlayerPed()", "HostPlayerPed()"}, when + ": our handlers run once");
        for (std::size_t site : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{5}}) {
            run.CheckEqual(second.Calls(site) - before[site], 1u,
                           when + ": the second plug-in's stub runs once at site " +
                               Hex32(host.Sites()[site].address));
        }
        run.UnloadPlugin();
        run.CheckSitesAre(secondsSites, when + ": unloaded, ours gives the sites back");
    }
    second.Unload();
    run.CheckEqual(ExecutableAllocations() - allocationsBefore, 1, "stub regions left");
    for (std::size_t site = 0; site < host.Sites().size(); ++site) {
        run.CheckEqual(StubsOnTheWay(host, site), 1,
                       "stubs a call from site " + Hex32(host.Sites()[site].address) + " passes");
    }
    host.ClearLog();
    run.Frame();
    run.CheckCalls({}, "no handler of ours runs after both are gone");
}
