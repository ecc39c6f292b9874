#pragma once
// One copy of the plug-in per process. A player may have the .asi twice (in the game folder
// and in scripts/, or an old copy under another name), and the ASI loader loads both as two
// modules. The first copy to load serves; every later one finds it and stays inert for its
// life, or every effect would happen twice, the fare included.
//
// The marker is a variable of the process's own environment whose name carries the process
// id: it needs no library and no handle, and a child process that inherits the environment
// does not take its parent's marker for its own. Its value names the serving copy's module
// base, where in that module a tag of ours lies, and its path; it is believed only while a
// module with that path is mapped at that base and holds our tag there.

#include <cstdint>

namespace host::win32 {

struct CopyRole {
    bool serving;
    // The module path of the copy that serves, when that is another copy; empty otherwise.
    const wchar_t* servingPath;
    // Where that copy's image lies (its version resource tells its version); 0 otherwise.
    std::uint32_t servingBase;
};

// What the claim found: valid from the claim's construction for the DLL's life.
CopyRole ThisCopy();

// Held by the plug-in's start-up for the DLL's life, constructed before anything else: it
// claims the process when no live copy holds it, and a copy that serves takes its marker
// away when it is destroyed, so that a copy loaded after the unload may serve.
class ProcessClaim {
  public:
    ProcessClaim();
    ~ProcessClaim();
    ProcessClaim(const ProcessClaim&) = delete;
    ProcessClaim& operator=(const ProcessClaim&) = delete;

    bool Serving() const { return ThisCopy().serving; }
    // This copy does not serve after all: another copy does though no marker told (the sites
    // lead into its stubs, or an older copy's that left none). The marker goes, so that a copy
    // loaded later is not told this one serves, and this one stays inert as a later copy does.
    // Returns true.
    bool GiveWay();
};

}  // namespace host::win32
