// The end of the process and of a load as a hostile process brings them: the game quitting
// while a thread is inside one of our handlers or from inside one, a thread that dies in a
// handler, and a loader that sends a detach twice.

#include <windows.h>

#include <cstdio>
#include <string>

#include "Thread.h"
#include "World.h"

namespace {

using namespace e2e;

double Seconds() {
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000.0);
    return text;
}

// What the ped-cache handler calls first: a thread held or ended here is inside our handler.
constexpr const char* insideHandler = "HostPlayerPed()";

// --- Quitting. A child process runs the same case with a way to quit as its argument; it
// loads the plug-in, gets where that way needs it, sets the parent's event and calls
// ExitProcess(exitCode). The parent times from the event to the end of the child.
constexpr UINT exitCode = 42;

enum class Quit { plain, threadHeldInHandler, fromInsideHandler };
constexpr const char* quitNames[] = {"plain", "held", "inside"};

void RunChild(Run& run, const std::string& how, const std::string& eventName) {
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName.c_str());
    run.Require(ready != nullptr, "the parent's event opens");
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    run.LoadPlugin();
    run.Frame();
    const std::size_t pedCache = host.SiteIndex(SiteEvent::PedCache);
    if (how == quitNames[static_cast<int>(Quit::plain)]) {
        SetEvent(ready);
        ExitProcess(exitCode);
    }
    if (how == quitNames[static_cast<int>(Quit::fromInsideHandler)]) {
        host.OnRecord([&](const std::string& entry) {
            if (entry != insideHandler) return;
            SetEvent(ready);
            ExitProcess(exitCode);
        });
        host.CallSite(pedCache);
        run.Require(false, "ExitProcess returned");
    }
    HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    host.OnRecord([&](const std::string& entry) {
        if (entry != insideHandler) return;
        SetEvent(entered);
        Sleep(INFINITE);
    });
    // Held for good: the process ends with it inside the handler.
    Thread game([&] { host.CallSite(pedCache); }, Thread::AtScopeEnd::leave);
    run.Require(WaitForSingleObject(entered, 20000) == WAIT_OBJECT_0,
                "the other thread is held inside the handler");
    SetEvent(ready);
    ExitProcess(exitCode);
}

struct Exit {
    bool ended = false;
    DWORD code = 0;
    double seconds = 0;
};

Exit TimeChild(Run& run, Quit how) {
    static int children = 0;
    const std::string eventName = "TaxiServiceE2E.Exit." + std::to_string(GetCurrentProcessId()) +
                                  "." + std::to_string(++children);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    run.Require(ready != nullptr, "CreateEventA");
    char loader[MAX_PATH]{};
    GetModuleFileNameA(nullptr, loader, sizeof loader);
    std::string commandLine(1, '"');
    commandLine.append(loader).append("\" ").append(run.Name()).append(" \"");
    commandLine.append(run.PluginPath()).append("\" ").append(quitNames[static_cast<int>(how)]);
    commandLine.append(" ").append(eventName);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    run.Require(CreateProcessA(loader, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &child) != 0,
                "CreateProcessA " + commandLine);
    Exit exit;
    HANDLE waits[] = {ready, child.hProcess};
    const DWORD first = WaitForMultipleObjects(2, waits, FALSE, 30000);
    const double start = Seconds();
    run.Check(first == WAIT_OBJECT_0, std::string("the child (") +
                                          quitNames[static_cast<int>(how)] +
                                          ") gets to its ExitProcess");
    exit.ended = WaitForSingleObject(child.hProcess, 30000) == WAIT_OBJECT_0;
    exit.seconds = Seconds() - start;
    GetExitCodeProcess(child.hProcess, &exit.code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    CloseHandle(ready);
    return exit;
}

// A quit of the game is not held up by us: as fast as a plain quit in the same run, with
// the game's own exit code.
void QuitNotSlowed(Run& run, Quit how) {
    if (run.Arguments().size() == 2) {
        RunChild(run, run.Arguments()[0], run.Arguments()[1]);
        return;
    }
    const std::string name = quitNames[static_cast<int>(how)];
    const Exit plain = TimeChild(run, Quit::plain);
    const Exit quit = TimeChild(run, how);
    run.Say("exit with the plug-in loaded: plain " + Milliseconds(plain.seconds) + ", " + name +
            " " + Milliseconds(quit.seconds));
    run.Check(plain.ended && quit.ended, "both children end");
    run.CheckEqual(static_cast<std::uint32_t>(plain.code), static_cast<std::uint32_t>(exitCode),
                   "a plain exit's code");
    run.CheckEqual(static_cast<std::uint32_t>(quit.code), static_cast<std::uint32_t>(exitCode),
                   "the " + name + " exit's code");
    run.Check(quit.seconds < plain.seconds + 0.5,
              "the " + name + " exit takes no longer than a plain one: " +
                  Milliseconds(quit.seconds) + " against " + Milliseconds(plain.seconds));
}

}  // namespace

E2E_CASE(exit_while_thread_held_in_handler, fullImage) {
    QuitNotSlowed(run, Quit::threadHeldInHandler);
}

E2E_CASE(exit_from_inside_handler, fullImage) {
    QuitNotSlowed(run, Quit::fromInsideHandler);
}

// --- A thread that dies inside a handler keeps the stubs' counter raised for good. The unload
// after it waits its bound once; the unloads of later loads in the same process do not wait.
E2E_CASE(terminated_thread_costs_one_wait, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    run.LoadPlugin();
    const std::size_t pedCache = host.SiteIndex(SiteEvent::PedCache);
    HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    host.OnRecord([&](const std::string& entry) {
        if (entry != insideHandler) return;
        SetEvent(entered);
        Sleep(INFINITE);
    });
    Thread victim([&] { host.CallSite(pedCache); }, Thread::AtScopeEnd::leave);
    run.Require(WaitForSingleObject(entered, 20000) == WAIT_OBJECT_0,
                "the other thread gets inside the handler");
    run.Require(TerminateThread(victim.Handle(), 0) != 0, "TerminateThread");
    run.Require(WaitForSingleObject(victim.Handle(), 20000) == WAIT_OBJECT_0,
                "the thread is ended");
    host.OnRecord(nullptr);
    CloseHandle(entered);

    double start = Seconds();
    run.UnloadPlugin();
    const double first = Seconds() - start;
    run.CheckSitesOriginal("after the unload that waited");
    std::string figures = "unload after TerminateThread in a handler: " + Milliseconds(first);
    run.Check(first < 1.5, "the wait is bounded by about a second: " + Milliseconds(first));
    for (int cycle = 1; cycle <= 3; ++cycle) {
        const std::string when = "cycle " + std::to_string(cycle);
        run.LoadPlugin();
        host.ClearLog();
        run.Frame();
        run.CheckCalls({"HostPlayerPed()"}, when + ": the handlers run once");
        start = Seconds();
        run.UnloadPlugin();
        const double seconds = Seconds() - start;
        figures += ", " + when + " " + Milliseconds(seconds);
        run.Check(seconds < 0.5, when + ": the unload waits for nothing: " + Milliseconds(seconds));
        run.CheckSitesOriginal(when + ": after unload");
    }
    run.Say(figures);
}

// --- The entry point acts on each notification once. A manual mapper's detach does the
// unload; the loader's own detach after it, and an attach sent twice, do nothing and never end
// the process.
E2E_CASE(second_detach_does_nothing, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    {
        // Mapped with no attach (nor its imports bound): a detach sent to it does nothing.
        HMODULE mapped =
            LoadLibraryExA(run.PluginPath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        run.Require(mapped != nullptr, "LoadLibraryExA with DONT_RESOLVE_DLL_REFERENCES");
        const auto at = reinterpret_cast<std::uint32_t>(mapped);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(at + dos->e_lfanew);
        const auto entry = reinterpret_cast<Entry>(at + nt->OptionalHeader.AddressOfEntryPoint);
        run.Check(entry(mapped, DLL_PROCESS_DETACH, nullptr) != 0,
                  "a detach with no attach before it returns TRUE");
        run.CheckSitesOriginal("a detach with no attach touches nothing");
        FreeLibrary(mapped);
    }
    run.LoadPlugin();
    const std::uint32_t base = run.PluginBegin();
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);

    const auto entry = reinterpret_cast<Entry>(base + nt->OptionalHeader.AddressOfEntryPoint);
    const auto module = reinterpret_cast<HINSTANCE>(base);

    run.Check(entry(module, DLL_PROCESS_ATTACH, nullptr) != 0, "a second attach returns TRUE");
    host.ClearLog();
    run.Frame();
    run.CheckCalls({"HostPlayerPed()"},
                   "after a second attach the handlers still run once per frame");

    run.Check(entry(module, DLL_PROCESS_DETACH, nullptr) != 0, "the first detach returns TRUE");
    run.CheckSitesOriginal("the first detach unloads the service");
    host.ClearLog();
    run.Frame();
    run.CheckCalls({}, "no handler runs after the first detach");

    run.Check(entry(module, DLL_PROCESS_DETACH, nullptr) != 0, "a second detach returns TRUE");
    run.Check(entry(module, DLL_PROCESS_ATTACH, nullptr) != 0, "an attach after it returns TRUE");
    run.CheckSitesOriginal("after the second detach and another attach");
    host.ClearLog();
    run.Frame();
    run.CheckCalls({}, "and still no handler runs");
    run.UnloadPlugin();  // the loader's own detach: the third
    run.CheckSitesOriginal("after FreeLibrary");
}
