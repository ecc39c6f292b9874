/*
 * Wraps one DLL's lifetime: Load maps it, resolves its two exports by name and requires it to
 * report itself attached, Calls forwards to the counting export, and Unload releases it and checks
 * that it has left the process. The order is Load, Calls, Unload, and Load may follow again.
 */
#pragma once
// The second plug-in (second/SecondPlugin.cpp), which the emulator finds next to itself: loaded
// and unloaded by a case, asked how often its stub ran at each site.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "Case.h"

namespace e2e {

class SecondPlugin {
  public:
    explicit SecondPlugin(Run& run) : run_(run), path_(NextToEmulator("TaxiSecondPlugin.dll")) {}

    void Load() {
        module_ = LoadLibraryA(path_.c_str());
        run_.Require(module_ != nullptr, "LoadLibraryA(" + path_ + ")");
        calls_ = reinterpret_cast<std::uint32_t(__cdecl*)(std::uint32_t)>(
            reinterpret_cast<void*>(GetProcAddress(module_, "SecondPluginCalls")));
        const auto attached = reinterpret_cast<int(__cdecl*)()>(
            reinterpret_cast<void*>(GetProcAddress(module_, "SecondPluginAttached")));
        run_.Require(calls_ != nullptr && attached != nullptr, "the second plug-in's exports");
        run_.Require(attached() == 1, "the second plug-in takes the sites");
    }
    void Unload() {
        run_.Require(FreeLibrary(module_) != 0, "FreeLibrary of the second plug-in");
        // FreeLibrary only drops one reference and succeeds even if others remain, so the absence
        // of the module is checked separately.
        run_.Check(GetModuleHandleA("TaxiSecondPlugin.dll") == nullptr,
                   "the second plug-in is gone from the process");
        module_ = nullptr;
        calls_ = nullptr;
    }
    bool Loaded() const { return module_ != nullptr; }
    // Valid only between Load and Unload; outside that the pointer is null and is not tested here.
    std::uint32_t Calls(std::size_t site) const { return calls_(static_cast<std::uint32_t>(site)); }

  private:
    Run& run_;
    std::string path_;
    HMODULE module_ = nullptr;
    std::uint32_t(__cdecl* calls_)(std::uint32_t) = nullptr;
};

}  // namespace e2e
