// What the plug-in leaves of the process's own machinery: it asks the loader for no library
// whatever else is in the process, and an unload gives back every handle the load took.

#include <windows.h>

#include <filesystem>

#include "Case.h"

namespace {

using namespace e2e;

// The handles this process holds. GetProcessHandleCount says so where it is implemented;
// Wine 8 answers 0 for every process, so then each handle value the system still answers for
// is counted (Wine hands out multiples of 4 from the bottom of its table).
std::uint32_t HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) != 0 && count != 0) return count;
    for (std::uint32_t value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value)),
                                 &flags) != 0) {
            ++count;
        }
    }
    return count;
}

}  // namespace

// Another MinGW-built plug-in brought GCC's shared runtime into the game before ours. A DLL
// built the usual way finds it by name at load and loads it once more to register its unwind
// tables with it; ours must do neither (Run::LoadPlugin and UnloadPlugin watch every call to
// the loader), and that runtime must know nothing of our code.
E2E_CASE(libgcc_preloaded, fullImage) {
    run.LayOut(Build::v100);
    const std::string path = NextToEmulator("libgcc_s_dw2-1.dll");
    HMODULE libgcc = LoadLibraryA(path.c_str());
    run.Require(libgcc != nullptr, "LoadLibraryA(" + path + ")");
    using FindFde = const void*(__cdecl*)(void* pc, void* bases);
    const auto findFde = reinterpret_cast<FindFde>(
        reinterpret_cast<void*>(GetProcAddress(libgcc, "_Unwind_Find_FDE")));
    run.Require(findFde != nullptr, "libgcc_s_dw2-1.dll exports _Unwind_Find_FDE");

    run.LoadPlugin();
    // Three words: text, data and function base, as the unwinder fills them in.
    void* bases[3] = {};
    const std::uint32_t code = run.host.SiteFunctionAddress(0);
    const std::uint32_t target =
        run.host.Sites()[0].address + 5 + Peek<std::uint32_t>(run.host.Sites()[0].address + 1);
    run.Check(target != code, "the plug-in attached");
    for (std::uint32_t at = run.PluginBegin(); at < run.PluginEnd(); at += 0x100) {
        if (findFde(reinterpret_cast<void*>(at), bases) != nullptr) {
            run.Check(false, "GCC's shared runtime has unwind tables of the plug-in, at " +
                                 Hex32(at - run.PluginBegin()));
            break;
        }
    }
    run.host.ClearLog();
    run.Frame();
    run.CheckCalls({"HostPlayerPed()"}, "the handlers run");
    run.UnloadPlugin();
    run.CheckSitesOriginal("after FreeLibrary");
    FreeLibrary(libgcc);
}

// A hundred loads and unloads, a frame in each: the process holds as many handles after the
// last unload as before the first load.
E2E_CASE(handles_100_cycles, fullImage) {
    run.LayOut(Build::v100);
    const std::uint32_t before = HandleCount();
    run.Require(before != 0, "GetProcessHandleCount");
    for (int cycle = 0; cycle < 100; ++cycle) {
        run.LoadPlugin();
        run.Frame();
        run.UnloadPlugin();
    }
    const std::uint32_t after = HandleCount();
    run.Check(after == before, "handles before the first load: " + std::to_string(before) +
                                   ", after the last unload: " + std::to_string(after));
}
