// The end of the process and the rough edges a hostile one shows: the game quitting while a
// thread is inside one of our handlers or from inside one, a thread that dies in a handler, a
// loader that sends a detach twice, call sites in pages kept closed, a second copy with every
// variable of ours wiped, an old load report that is hidden or read-only, and a heap that is
// exhausted while the plug-in loads.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "World.h"

namespace {

using namespace e2e;

// A thread of the case's own; the case decides whether it ends or is ended.
class Thread {
  public:
    explicit Thread(std::function<void()> body) : body_(std::move(body)) {
        handle_ = CreateThread(nullptr, 0, &Thread::Start, this, 0, nullptr);
    }
    ~Thread() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    HANDLE Handle() const { return handle_; }

  private:
    static DWORD WINAPI Start(void* self) {
        static_cast<Thread*>(self)->body_();
        return 0;
    }
    std::function<void()> body_;
    HANDLE handle_ = nullptr;
};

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

// As the load report writes an address.
std::string Hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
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
    Thread game([&] { host.CallSite(pedCache); });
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
    Thread victim([&] { host.CallSite(pedCache); });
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

// --- Call sites in pages the game keeps closed, or that are not code, are neither opened nor
// patched; the load report names the site and the protection.
E2E_CASE(site_page_protected_100, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    run.UseOwnFolder();
    const std::size_t draw = host.SiteIndex(SiteEvent::Draw);
    const std::uint32_t page = host.Sites()[draw].address & ~0xFFFu;
    // The first site of the table in that page is the one refused.
    std::uint32_t refused = 0;
    for (const Site& site : host.Sites()) {
        if ((site.address & ~0xFFFu) == page) {
            refused = site.address;
            break;
        }
    }
    const struct {
        DWORD protection;
        const char* name;
    } protections[] = {
        {PAGE_NOACCESS, "PAGE_NOACCESS"},
        {PAGE_EXECUTE_READ | PAGE_GUARD, "PAGE_EXECUTE_READ | PAGE_GUARD"},
        {PAGE_READONLY, "PAGE_READONLY"},
        {PAGE_EXECUTE, "PAGE_EXECUTE"},
    };
    for (const auto& protected_ : protections) {
        const std::string when = protected_.name;
        DWORD old = 0;
        run.Require(
            VirtualProtect(reinterpret_cast<void*>(page), 0x1000, protected_.protection, &old) != 0,
            when + ": VirtualProtect");
        run.LoadPlugin();
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(reinterpret_cast<void*>(page), &info, sizeof info);
        run.CheckEqual(static_cast<std::uint32_t>(info.Protect),
                       static_cast<std::uint32_t>(protected_.protection),
                       when + ": the page keeps its protection (a guard page was not touched)");
        run.Require(VirtualProtect(reinterpret_cast<void*>(page), 0x1000, old, &old) != 0,
                    when + ": VirtualProtect back");
        run.CheckSitesOriginal(when + ": no site is patched");
        host.ClearLog();
        run.Frame();
        run.CheckCalls({}, when + ": no handler runs");
        const auto lines = run.LinesBeside("TaxiService.log");
        run.Require(lines.has_value() && lines->size() >= 5, when + ": the load report is written");
        run.CheckEqual((*lines)[4],
                       "inactive: the call site at " + Hex8(refused) + " lies in a page that is " +
                           protected_.name + ", not open code; nothing attached",
                       when + ": the report names the site and the protection");
        run.UnloadPlugin();
        run.CheckSitesOriginal(when + ": after unload");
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

namespace {

// What the plug-in asked of a heap that refuses everything.
std::uint32_t refusedRequests = 0;
std::uint32_t refusedBytes = 0;

extern "C" void* __cdecl RefusingMalloc(std::size_t size) {
    ++refusedRequests;
    refusedBytes += static_cast<std::uint32_t>(size);
    return nullptr;
}

// While it lives, a DLL's export leads to a function of ours: a library the loader binds
// meanwhile gets that function for its whole life, and nothing else in the process does.
class ExportRedirect {
  public:
    ExportRedirect(const char* dll, const char* name, const void* replacement) {
        const auto module = reinterpret_cast<std::uint32_t>(GetModuleHandleA(dll));
        if (module == 0) return;
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(module + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& exports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        const auto* directory =
            reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(module + exports.VirtualAddress);
        const auto* names = reinterpret_cast<const DWORD*>(module + directory->AddressOfNames);
        const auto* ordinals =
            reinterpret_cast<const WORD*>(module + directory->AddressOfNameOrdinals);
        auto* functions = reinterpret_cast<DWORD*>(module + directory->AddressOfFunctions);
        for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
            if (std::strcmp(reinterpret_cast<const char*>(module + names[i]), name) != 0) continue;
            DWORD* entry = &functions[ordinals[i]];
            DWORD old = 0;
            if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old)) return;
            entry_ = entry;
            saved_ = *entry;
            // The loader adds the module's base, modulo 2^32, to what the entry holds.
            *entry = reinterpret_cast<std::uint32_t>(replacement) - module;
            VirtualProtect(entry, sizeof *entry, old, &old);
            return;
        }
    }
    ~ExportRedirect() {
        if (entry_ == nullptr) return;
        DWORD old = 0;
        VirtualProtect(entry_, sizeof *entry_, PAGE_READWRITE, &old);
        *entry_ = saved_;
        VirtualProtect(entry_, sizeof *entry_, old, &old);
    }
    ExportRedirect(const ExportRedirect&) = delete;
    ExportRedirect& operator=(const ExportRedirect&) = delete;
    bool Ready() const { return entry_ != nullptr; }

  private:
    DWORD* entry_ = nullptr;
    DWORD saved_ = 0;
};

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

namespace {

// Windows' own rules for replacing a file, which Wine leaves out (and a root user would get
// round): CREATE_ALWAYS refuses an existing hidden or system file unless asked with the same
// attributes, and a read-only file is not opened for writing.
HANDLE WINAPI CreateFileAsWindows(LPCWSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD creation, DWORD flags,
                                  HANDLE templateFile) {
    const DWORD existing = GetFileAttributesW(path);
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        constexpr DWORD hiddenOrSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        const bool refusedHidden =
            creation == CREATE_ALWAYS &&
            (flags & existing & hiddenOrSystem) != (existing & hiddenOrSystem);
        const bool refusedReadOnly = (existing & FILE_ATTRIBUTE_READONLY) != 0 &&
                                     (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
        if (refusedHidden || refusedReadOnly) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    }
    return CreateFileW(path, access, share, security, creation, flags, templateFile);
}

}  // namespace

// --- An old load report that a player or a tool hid, made a system file or read-only is
// replaced all the same. Hidden and system stay as they were; read-only is what stood in the
// way and goes.
E2E_CASE(old_log_hidden_or_read_only, fullImage) {
    run.LayOut(Build::v100);
    run.UseOwnFolder();
    const std::string log =
        std::filesystem::path(run.PluginPath()).replace_extension(".log").string();
    const struct {
        DWORD attributes;
        const char* name;
    } olds[] = {
        {FILE_ATTRIBUTE_HIDDEN, "hidden"},
        {FILE_ATTRIBUTE_SYSTEM, "system"},
        {FILE_ATTRIBUTE_READONLY, "read-only"},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, "hidden and read-only"},
    };
    for (const auto& old : olds) {
        const std::string when = std::string("an old log ") + old.name;
        SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);
        run.WriteBeside("TaxiService.log", "old log\r\n");
        run.Require(SetFileAttributesA(log.c_str(), old.attributes) != 0 &&
                        (GetFileAttributesA(log.c_str()) & old.attributes) == old.attributes,
                    when + ": the attributes hold on this file system");
        {
            const ExportRedirect windowsRules("kernel32.dll", "CreateFileW",
                                              reinterpret_cast<const void*>(&CreateFileAsWindows));
            run.Require(windowsRules.Ready(), "kernel32.dll's CreateFileW export is redirected");
            run.LoadPlugin();
        }
        const auto lines = run.LinesBeside("TaxiService.log");
        run.Check(
            lines.has_value() && !lines->empty() && (*lines)[0].rfind("Taxi Service ", 0) == 0,
            when + ": is replaced by this start's report, which begins \"" +
                (lines && !lines->empty() ? (*lines)[0] : std::string()) + "\"");
        const DWORD now = GetFileAttributesA(log.c_str());
        const DWORD kept = old.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        run.CheckEqual(
            static_cast<std::uint32_t>(
                now & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY)),
            static_cast<std::uint32_t>(kept), when + ": keeps hidden and system, loses read-only");
        run.UnloadPlugin();
    }
    SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);
}

namespace {

// Every protection change the plug-in asks for in the host's range, in order.
struct ProtectionChange {
    std::uint32_t address;
    std::uint32_t size;
    DWORD protection;
};
std::vector<ProtectionChange> hostProtectionChanges;

BOOL WINAPI RecordingVirtualProtect(LPVOID address, SIZE_T size, DWORD protection, PDWORD old) {
    const auto at = reinterpret_cast<std::uint32_t>(address);
    if (at >= rangeBegin && at < rangeEnd) {
        hostProtectionChanges.push_back({at, static_cast<std::uint32_t>(size), protection});
    }
    return VirtualProtect(address, size, protection, old);
}

}  // namespace

// --- Nothing of the game is opened to be read: the entry code and the call sites are read as
// they stand. The only protection changes in the game's range are those around the write of
// each site: one to read, write and execute, one back.
E2E_CASE(no_protection_change_to_read_100, fullImage) {
    run.LayOut(Build::v100);
    HostProcess& host = run.host;
    run.Require(host.ProtectCode().empty(), "the host's code is read and execute only");
    {
        const ExportRedirect recorded("kernel32.dll", "VirtualProtect",
                                      reinterpret_cast<const void*>(&RecordingVirtualProtect));
        run.Require(recorded.Ready(), "kernel32.dll's VirtualProtect export is redirected");
        run.LoadPlugin();
    }
    std::vector<std::string> want;
    std::vector<std::uint32_t> written;
    for (const Site& site : host.Sites()) written.push_back(site.address);
    // The controller capture's call inside the pad update is written the same way.
    const VersionedAddresses pad = AddressesOf(Build::v100);
    written.push_back(pad.padUpdate + pad.captureCallOffset);
    for (const std::uint32_t address : written) {
        want.push_back(Hex32(address) + " 8 " + Hex32(PAGE_EXECUTE_READWRITE));
        want.push_back(Hex32(address) + " 8 " + Hex32(PAGE_EXECUTE_READ));
    }
    std::vector<std::string> got;
    for (const ProtectionChange& change : hostProtectionChanges) {
        got.push_back(Hex32(change.address) + " " + std::to_string(change.size) + " " +
                      Hex32(change.protection));
    }
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    std::string gotText;
    for (const std::string& change : got) gotText += "\n  " + change;
    run.Check(got == want,
              "only the writes of the sites change a protection in the game's range:" + gotText);
    host.ClearLog();
    run.Frame();
    run.CheckCalls({"HostPlayerPed()"}, "the service runs");
    run.UnloadPlugin();
    run.CheckSitesOriginal("after unload");
}
