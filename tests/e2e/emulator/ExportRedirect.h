#pragma once
// While it lives, a DLL's export leads to a function of the case's own: a library the loader
// binds meanwhile gets that function for its whole life, and nothing else in the process does.
// The cases use it to play a host whose system functions behave as the case needs (a heap that
// refuses everything, Windows' own file rules) or to record what the plug-in asks of them.

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace e2e {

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

}  // namespace e2e
