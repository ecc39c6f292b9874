/*
 * Redirection happens in kernel32's export address table in memory: InstallLoaderWatch has nine
 * entries overwritten by Redirect, and Install keeps the address each led to before. A hook
 * reached that way hands Note the function's name, its argument and its own return address, then
 * forwards the call with its arguments unchanged. Note drops the call unless watching is set, so
 * the hooks can stay in place while StartWatchingLoader and StopWatchingLoader bound what lands in
 * seen. Modules whose imports were resolved earlier, this one included, go on calling the real
 * functions.
 */
#include "LoaderWatch.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

#include "HostProcess.h"

namespace e2e {

namespace {

bool watching = false;
std::vector<std::string> seen;

// The return address lies inside the calling module, so the module is found by it and the text is
// file name plus offset. A return to 0x10001234 in a module based at 0x10000000 gives offset
// 0x1234, which stays the same wherever the module is loaded.
std::string CallerOf(const void* returnAddress) {
    HMODULE module = nullptr;
    // Without UNCHANGED_REFCOUNT this look-up would itself add a reference and keep the caller's
    // module loaded after its last FreeLibrary.
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(returnAddress), &module)) {
        return "no module";
    }
    char path[MAX_PATH]{};
    GetModuleFileNameA(module, path, sizeof path);
    return std::filesystem::path(path).filename().string() + "+" +
           Hex32(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(returnAddress) -
                                            reinterpret_cast<std::uintptr_t>(module)));
}

// Null stays unquoted, so it differs in the log from a module that is named null.
std::string Text(const char* name) {
    if (name == nullptr) return "null";
    std::string text(1, '"');
    return text.append(name).append(1, '"');
}
std::string Text(const wchar_t* name) {
    if (name == nullptr) return "null";
    std::string text(1, '"');
    // Units from 0x80 up become '?', which keeps the log ASCII; a surrogate pair shows as two of
    // them.
    for (const wchar_t* c = name; *c != L'\0'; ++c) text += *c < 0x80 ? static_cast<char>(*c) : '?';
    return text.append(1, '"');
}

template <class Name>
void Note(const char* function, Name name, const void* returnAddress) {
    // Tested before any text is built, so outside a watch a hook costs little more than the
    // forwarded call. The return address comes in as a parameter because taken here it would point
    // into the hook, not into the module that called it.
    if (!watching) return;
    std::string call(function);
    call.append("(").append(Text(name)).append(") from ").append(CallerOf(returnAddress));
    seen.push_back(std::move(call));
}

using LoadLibraryAFn = HMODULE(WINAPI*)(LPCSTR);
using LoadLibraryWFn = HMODULE(WINAPI*)(LPCWSTR);
using LoadLibraryExAFn = HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD);
using LoadLibraryExWFn = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);
using GetModuleHandleAFn = HMODULE(WINAPI*)(LPCSTR);
using GetModuleHandleWFn = HMODULE(WINAPI*)(LPCWSTR);
using GetModuleHandleExAFn = BOOL(WINAPI*)(DWORD, LPCSTR, HMODULE*);
using GetModuleHandleExWFn = BOOL(WINAPI*)(DWORD, LPCWSTR, HMODULE*);
using FreeLibraryFn = BOOL(WINAPI*)(HMODULE);

// The originals the hooks forward to. One stays null only if Redirect failed for it, and then the
// export was left alone and does not lead to the hook.
LoadLibraryAFn realLoadLibraryA = nullptr;
LoadLibraryWFn realLoadLibraryW = nullptr;
LoadLibraryExAFn realLoadLibraryExA = nullptr;
LoadLibraryExWFn realLoadLibraryExW = nullptr;
GetModuleHandleAFn realGetModuleHandleA = nullptr;
GetModuleHandleWFn realGetModuleHandleW = nullptr;
GetModuleHandleExAFn realGetModuleHandleExA = nullptr;
GetModuleHandleExWFn realGetModuleHandleExW = nullptr;
FreeLibraryFn realFreeLibrary = nullptr;

HMODULE WINAPI WatchedLoadLibraryA(LPCSTR name) {
    // Noted before forwarding, so a failing load is recorded too, a load made from the new
    // library's DllMain follows its parent in the list, and the last error the caller reads is the
    // real function's.
    Note("LoadLibraryA", name, __builtin_return_address(0));
    return realLoadLibraryA(name);
}
HMODULE WINAPI WatchedLoadLibraryW(LPCWSTR name) {
    Note("LoadLibraryW", name, __builtin_return_address(0));
    return realLoadLibraryW(name);
}
HMODULE WINAPI WatchedLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
    Note("LoadLibraryExA", name, __builtin_return_address(0));
    return realLoadLibraryExA(name, file, flags);
}
HMODULE WINAPI WatchedLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags) {
    Note("LoadLibraryExW", name, __builtin_return_address(0));
    return realLoadLibraryExW(name, file, flags);
}
HMODULE WINAPI WatchedGetModuleHandleA(LPCSTR name) {
    if (name != nullptr) Note("GetModuleHandleA", name, __builtin_return_address(0));
    return realGetModuleHandleA(name);
}
HMODULE WINAPI WatchedGetModuleHandleW(LPCWSTR name) {
    if (name != nullptr) Note("GetModuleHandleW", name, __builtin_return_address(0));
    return realGetModuleHandleW(name);
}
// By address is no look-up by name.
BOOL WINAPI WatchedGetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module) {
    // With FROM_ADDRESS the name parameter is an address inside some module, not a string, so Text
    // must not read it.
    if (name != nullptr && (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0) {
        Note("GetModuleHandleExA", name, __builtin_return_address(0));
    }
    return realGetModuleHandleExA(flags, name, module);
}
BOOL WINAPI WatchedGetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
    if (name != nullptr && (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0) {
        Note("GetModuleHandleExW", name, __builtin_return_address(0));
    }
    return realGetModuleHandleExW(flags, name, module);
}

std::string ModuleName(HMODULE module) {
    char path[MAX_PATH]{};
    // A handle with no file name to be had is shown as its number instead.
    if (GetModuleFileNameA(module, path, sizeof path) == 0)
        return Hex32(reinterpret_cast<std::uint32_t>(module));
    return std::filesystem::path(path).filename().string();
}
// A library let go of is one that was taken.
BOOL WINAPI WatchedFreeLibrary(HMODULE module) {
    // The name has to be taken before the real call, after which the module may be unmapped.
    // Testing watching here as well spares the file name look-up when nothing is recorded.
    if (watching) Note("FreeLibrary", ModuleName(module).c_str(), __builtin_return_address(0));
    return realFreeLibrary(module);
}

// Points kernel32's export of name at hook; gives the function the export led to before.
void* Redirect(HMODULE kernel32, const char* name, void* hook, std::string& problem) {
    // Read before the entry is overwritten, since afterwards it would give the hook.
    // GetProcAddress also follows an export forwarded to another library, whose table entry is the
    // address of a text and not of code.
    void* real = reinterpret_cast<void*>(GetProcAddress(kernel32, name));
    const auto base = reinterpret_cast<std::uintptr_t>(kernel32);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    // Three tables work together: the index of a name selects an ordinal, and the ordinal selects
    // the function entry. A name at index 5 whose ordinal entry is 9 has its address in
    // functions[9]. These ordinals are already zero-based, so the directory's Base is not
    // subtracted.
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
    auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) != 0) continue;
        DWORD* slot = &functions[ordinals[i]];
        DWORD old = 0;
        // The table is normally read-only, so it is made writable just for the store. If that
        // fails, the loop ends and the name is reported below. The stored value may wrap: a hook
        // at 0x00401000 with kernel32 at 0x76000000 gives 0x8A401000, and adding the base leads
        // back to 0x00401000.
        if (real == nullptr || !VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) break;
        // 32-bit arithmetic: the loader adds the entry to the module's base modulo 2^32.
        *slot = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(hook) - base);
        VirtualProtect(slot, sizeof *slot, old, &old);
        return real;
    }
    // Names are appended, each after a space, so one message can list several exports that failed.
    problem += std::string(" ") + name;
    return nullptr;
}

template <class Fn>
void Install(HMODULE kernel32, const char* name, Fn hook, Fn& real, std::string& problem) {
    // Fn is deduced from both the hook and the kept pointer, so a hook whose signature differs
    // from its pointer's type does not compile.
    real = reinterpret_cast<Fn>(Redirect(kernel32, name, reinterpret_cast<void*>(hook), problem));
}

}  // namespace

// A second run would find the hooks in the table and keep them as the originals, and a hook would
// then call itself without end. When one export fails the rest are still redirected, and those
// stay redirected after the error is returned.
std::string InstallLoaderWatch() {
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    if (kernel32 == nullptr) return "kernel32.dll is not in the process";
    std::string problem;
    Install(kernel32, "LoadLibraryA", &WatchedLoadLibraryA, realLoadLibraryA, problem);
    Install(kernel32, "LoadLibraryW", &WatchedLoadLibraryW, realLoadLibraryW, problem);
    Install(kernel32, "LoadLibraryExA", &WatchedLoadLibraryExA, realLoadLibraryExA, problem);
    Install(kernel32, "LoadLibraryExW", &WatchedLoadLibraryExW, realLoadLibraryExW, problem);
    Install(kernel32, "GetModuleHandleA", &WatchedGetModuleHandleA, realGetModuleHandleA, problem);
    Install(kernel32, "GetModuleHandleW", &WatchedGetModuleHandleW, realGetModuleHandleW, problem);
    Install(kernel32, "GetModuleHandleExA", &WatchedGetModuleHandleExA, realGetModuleHandleExA,
            problem);
    Install(kernel32, "GetModuleHandleExW", &WatchedGetModuleHandleExW, realGetModuleHandleExW,
            problem);
    Install(kernel32, "FreeLibrary", &WatchedFreeLibrary, realFreeLibrary, problem);
    if (!problem.empty()) return "cannot redirect kernel32's" + problem;
    // The redirection must be what a module loaded now gets.
    if (reinterpret_cast<void*>(GetProcAddress(kernel32, "LoadLibraryA")) !=
        reinterpret_cast<void*>(&WatchedLoadLibraryA)) {
        return "kernel32's LoadLibraryA does not resolve to the recorder";
    }
    return {};
}

void StartWatchingLoader() {
    // StopWatchingLoader moves the list out, which leaves its content unspecified, so it is
    // emptied before recording begins.
    seen.clear();
    watching = true;
}

std::vector<std::string> StopWatchingLoader() {
    // Recording ends before the list is handed over.
    watching = false;
    return std::move(seen);
}

}  // namespace e2e
