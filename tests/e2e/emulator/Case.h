#pragma once
// End-to-end cases: each one lays out a host, loads the real plug-in into it, drives the
// host's call sites and checks what the host saw. The runner runs one case per process.
//
//   E2E_CASE(name, fullImage) { run.LayOut(Build::v100); run.LoadPlugin(); ... }
//
// fullImage cases run under the loader whose image spans the host's addresses, smallImage
// cases under one whose image ends below them. The build registers every E2E_CASE it finds
// in the Cases*.cpp files as its own test.

#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "HostProcess.h"

namespace e2e {

enum class Image : std::uint8_t { fullImage, smallImage };

std::string Show(std::uint32_t value);
std::string Show(std::int32_t value);
std::string Show(float value);
std::string Show(const std::string& value);
std::string Show(const std::vector<std::uint8_t>& value);

// Whether a module's image is still mapped at base.
bool ModuleMapped(std::uint32_t base);

class Run {
  public:
    // The arguments after the plug-in path are the case's own (an output file, say).
    Run(std::string caseName, std::string pluginPath, std::vector<std::string> arguments = {});
    // Removes the copies of the plug-in's file the case made.
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    HostProcess& host;

    // A failed check prints a FAIL line naming the check and where it is, and the case
    // goes on; Require ends the case at once.
    bool Check(bool ok, const std::string& what,
               std::source_location where = std::source_location::current());
    template <class T>
    bool CheckEqual(const T& got, const T& want, const std::string& what,
                    std::source_location where = std::source_location::current()) {
        if (got == want) return Check(true, what, where);
        return Check(false, what + ": got " + Show(got) + ", want " + Show(want), where);
    }
    // The host calls since the log was last cleared, without the sites' own functions.
    bool CheckCalls(const std::vector<std::string>& want, const std::string& what,
                    std::source_location where = std::source_location::current());
    void Require(bool ok, const std::string& what,
                 std::source_location where = std::source_location::current());

    void LayOut(Build build, std::source_location where = std::source_location::current());
    void LayOutOutsideImage(Build build,
                            std::source_location where = std::source_location::current());

    // The plug-in is loaded the way an ASI loader does it. Loading also checks that it
    // brings in no other library, asks the loader for none (no LoadLibrary* or FreeLibrary,
    // no look-up of a module by name) and starts no thread; unloading, that it asks for none
    // either and is really gone.
    void LoadPlugin(std::source_location where = std::source_location::current());
    void UnloadPlugin(std::source_location where = std::source_location::current());
    bool PluginLoaded() const { return plugin_ != nullptr; }
    const std::string& PluginPath() const { return pluginPath_; }

    // Another copy of the plug-in's file, under its own name in a folder of this process's
    // own, as a player's second copy in scripts/ or an old one under another name would be.
    std::string CopyOfPlugin(const std::string& fileName,
                             std::source_location where = std::source_location::current());
    // Any copy loaded and unloaded with the checks of LoadPlugin and UnloadPlugin.
    void* LoadPluginFrom(const std::string& path,
                         std::source_location where = std::source_location::current());
    void UnloadPluginModule(void*& module,
                            std::source_location where = std::source_location::current());
    // For a case that loads and unloads the plug-in itself, on a thread of its own: the
    // loaded module, which the run hands over and forgets.
    void* TakePlugin();
    // Where the loaded plug-in's image lies, [begin, end); empty while it is not loaded.
    std::uint32_t PluginBegin() const;
    std::uint32_t PluginEnd() const;

    // Copies the plug-in under the file name given into a folder of the case's own,
    // cases/<case>/ beside the emulator, emptied first, so that its settings file and load
    // report lie beside it; LoadPlugin loads that copy from then on. A case that passes
    // leaves no folder behind.
    void UseOwnFolder(const std::string& pluginFileName = "TaxiService.asi",
                      std::source_location where = std::source_location::current());
    // A file beside that copy: written as the bytes given; read as its lines, without their
    // line ends, none when there is no such file.
    void WriteBeside(const std::string& fileName, const std::string& bytes,
                     std::source_location where = std::source_location::current());
    std::optional<std::vector<std::string>> LinesBeside(const std::string& fileName) const;
    bool RemoveBeside(const std::string& fileName);
    // A folder where a file beside the copy would be, so that it cannot be written or read.
    void FolderBeside(const std::string& fileName,
                      std::source_location where = std::source_location::current());
    void RemoveOwnFolder();

    // Executes one site as the host does and checks that the host code after it gets what
    // the host's own function returned, and that this function ran exactly once.
    std::uint32_t CallSite(std::size_t site,
                           std::source_location where = std::source_location::current());
    // The host's order within one frame: process (its host function runs the pad update
    // first), then draw.
    void Frame(std::source_location where = std::source_location::current());
    // A game start or restart: the game's initialisation (the ped-cache site), then the
    // reset event through its first site. A saved game loaded from the pause menu is not one.
    void GameStart(std::source_location where = std::source_location::current());

    // Writes the sites' current bytes, for a check after something happened.
    std::vector<std::vector<std::uint8_t>> SnapshotSites() const;
    bool CheckSitesAre(const std::vector<std::vector<std::uint8_t>>& want, const std::string& what,
                       std::source_location where = std::source_location::current());
    bool CheckSitesOriginal(const std::string& what,
                            std::source_location where = std::source_location::current());

    // A line of the case's own output, for a case that tells what happens as it goes.
    void Say(const std::string& text);

    const std::string& Name() const { return name_; }
    const std::vector<std::string>& Arguments() const { return arguments_; }
    int Checks() const { return checks_; }
    int Failures() const { return failures_; }

  private:
    std::string name_;
    std::string pluginPath_;
    std::string ownFolder_;  // empty until UseOwnFolder
    std::vector<std::string> arguments_;
    void* plugin_ = nullptr;
    std::vector<std::string> copies_;
    int checks_ = 0;
    int failures_ = 0;
};

// A file in the emulator's own folder, where the build puts what the cases load.
std::string NextToEmulator(const std::string& fileName);

// Thrown by Require; the runner reports the case as failed.
struct CaseAbort {};

struct CaseInfo {
    const char* name;
    Image image;
    void (*body)(Run&);
};

const std::vector<CaseInfo>& Cases();

struct CaseRegistration {
    CaseRegistration(const char* name, Image image, void (*body)(Run&));
};

}  // namespace e2e

#define E2E_CASE(name, image)                                                           \
    static void name##Case(::e2e::Run& run);                                            \
    static const ::e2e::CaseRegistration name##Registration{#name, ::e2e::Image::image, \
                                                            &name##Case};               \
    static void name##Case([[maybe_unused]] ::e2e::Run& run)
