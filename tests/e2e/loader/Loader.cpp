// The stand-in for the host executable. It has no C runtime: its image is its one page of
// code, its imports and (in the full variant) the host's address range, so that every host
// address is part of the main module exactly as in the real game. All it does is load the
// emulator and hand it the command line.

#include <windows.h>

namespace {

// No C runtime here, so no strlen either: the length comes from the literal.
template <DWORD size>
void Say(const char (&text)[size]) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, size - 1, &written, nullptr);
}

}  // namespace

extern "C" void __stdcall LoaderMain() {
    UINT result = 90;
    HMODULE emulator = LoadLibraryA("TaxiHostEmulator.dll");
    if (emulator == nullptr) {
        Say("FAIL loader: TaxiHostEmulator.dll does not load\r\n");
    } else {
        using Entry = int(__cdecl*)(const char*);
        auto entry = reinterpret_cast<Entry>(
            reinterpret_cast<void*>(GetProcAddress(emulator, "EmulatorMain")));
        if (entry == nullptr) {
            Say("FAIL loader: TaxiHostEmulator.dll has no EmulatorMain\r\n");
            result = 91;
        } else {
            result = static_cast<UINT>(entry(GetCommandLineA()));
        }
    }
    ExitProcess(result);
}
