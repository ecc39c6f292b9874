// Library entry of the taxi service. The plug-in is the one object below: the runtime's entry
// constructs it at the attach, which runs the start-up's steps in order (TaxiPlugin.h), and
// destroys it at the detach of an unload, which undoes them in reverse. At process exit none of
// that runs (TaxiServiceEntry below). After load, the one file access is a line added to the
// report from the game's thread, once, should this copy stand aside for one loaded after it.

#include <windows.h>

#include "plugin/TaxiPlugin.h"

namespace {

plugin::TaxiPlugin taxiPlugin;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

// The runtime's own entry, which constructs the plug-in above at the attach and destroys it at
// the detach.
extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

namespace {

enum EntryState : LONG { neverAttached = 0, attached = 1, detached = 2 };
volatile LONG entryState = neverAttached;

}  // namespace

// The DLL's entry point (see CMakeLists.txt). Each notification is acted on once: a manual
// mapper or a broken loader may send a second attach or detach, or a detach with no attach
// before it, and the runtime's entry ends the process on those. At process exit the system has
// already ended every other thread, whatever it was doing inside our handlers, and the game's
// memory is about to go: we put nothing back, wait for nothing and free nothing then. Only an
// unload (FreeLibrary) restores the sites and waits.
extern "C" BOOL WINAPI TaxiServiceEntry(HANDLE module, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            if (InterlockedCompareExchange(&entryState, attached, neverAttached) != neverAttached) {
                return TRUE;
            }
            return DllMainCRTStartup(module, reason, reserved);
        case DLL_PROCESS_DETACH:
            if (InterlockedCompareExchange(&entryState, detached, attached) != attached) {
                return TRUE;
            }
            if (reserved != nullptr) return TRUE;
            return DllMainCRTStartup(module, reason, reserved);
        default:
            if (InterlockedCompareExchange(&entryState, attached, attached) != attached) {
                return TRUE;
            }
            return DllMainCRTStartup(module, reason, reserved);
    }
}
