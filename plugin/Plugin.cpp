// Library entry of the taxi service. Everything the service does at load happens in static
// construction, under the loader lock of the host's ASI loader; the entry function itself has
// nothing to add.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
