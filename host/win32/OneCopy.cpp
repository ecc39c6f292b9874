#include "host/win32/OneCopy.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "host/Hex.h"
#include "host/win32/Memory.h"

// The linker's symbol for this DLL's own base: no call needed to find ourselves.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace host::win32 {

namespace {

// Long enough for any path a game folder has in practice; a longer one is cut the same way
// by every copy, so a copy still recognises the serving one by it.
constexpr DWORD pathCapacity = 1024;
constexpr int hexDigits = 8;
// "BBBBBBBB;TTTTTTTT;" then the path: the serving copy's module base and where in it its tag
// lies.
constexpr std::size_t pathOffset = 2 * (hexDigits + 1);
constexpr std::size_t valueCapacity = pathOffset + pathCapacity;

// In every copy's image: "Taxi Service" and the marker's format, 1. A marker naming a module
// that does not hold these words where the marker says is not one of ours, whatever its path
// (the game's own executable, say).
constexpr std::uint32_t copyTag[4] = {0x69786154, 0x72655320, 0x65636976, 0x00000001};

// All of it is set once, in our static construction, under the loader lock: no other copy's
// static construction or destruction runs at the same time.
bool serving = false;
std::uint32_t servingBase = 0;
wchar_t servingPath[pathCapacity + 1] = {};
constinit ProcessVariable marker;
wchar_t ownValue[valueCapacity + 1] = {};
bool ownsMarker = false;

bool SameText(const wchar_t* a, const wchar_t* b) {
    for (; *a == *b; ++a, ++b) {
        if (*a == L'\0') return true;
    }
    return false;
}

void CopyText(wchar_t* out, const wchar_t* in, std::size_t capacity) {
    std::size_t i = 0;
    for (; i + 1 < capacity && in[i] != L'\0'; ++i) out[i] = in[i];
    out[i] = L'\0';
}

// The module path of the image mapped at base, empty when there is none. Asks the loader's own
// list, which takes no library and no lock we do not already hold.
void ModulePath(std::uint32_t base, wchar_t (&path)[pathCapacity + 1]) {
    const DWORD length = GetModuleFileNameW(
        reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(base)), path, pathCapacity);
    path[length < pathCapacity ? length : pathCapacity] = L'\0';
    if (length == 0) path[0] = L'\0';
}

// A marker is believed only while the module it names is still mapped where it says, holds a
// copy's tag where it says, and goes by the path it gives; a marker left by a copy that is
// gone, or inherited, or made up, is not.
bool NamesLiveCopy(const wchar_t* value, std::uint32_t ownBase) {
    // Read no further than the value goes: each field only once the one before it held.
    const std::optional<std::uint32_t> base = ReadHex(value, hexDigits);
    if (!base || value[hexDigits] != L';') return false;
    const std::optional<std::uint32_t> tag = ReadHex(value + hexDigits + 1, hexDigits);
    if (!tag || value[pathOffset - 1] != L';' || *base == ownBase || *base == 0 || *tag <= *base) {
        return false;
    }
    if (!ReadableImageRange(*base, *base, 1) || !ReadableImageRange(*base, *tag, sizeof copyTag)) {
        return false;
    }
    const auto* theirs = static_cast<const std::uint32_t*>(Pointer(*tag));
    for (std::size_t i = 0; i < sizeof copyTag / sizeof copyTag[0]; ++i) {
        if (theirs[i] != copyTag[i]) return false;
    }
    wchar_t path[pathCapacity + 1];
    ModulePath(*base, path);
    return path[0] != L'\0' && SameText(path, value + pathOffset);
}

void Claim() {
    const HostAddress ownBase = AddressOf(&__ImageBase);
    marker = ProcessVariable(L"TaxiService.ServingCopy.", ProcessVariable::IdForm::Hex);

    wchar_t found[valueCapacity + 1];
    if (marker.Find(found) > 0 && NamesLiveCopy(found, ownBase)) {
        CopyText(servingPath, found + pathOffset, pathCapacity + 1);
        servingBase = *ReadHex(found, hexDigits);
        serving = false;
        return;
    }

    WriteHex(ownBase, ownValue, hexDigits);
    ownValue[hexDigits] = L';';
    WriteHex(AddressOf(&copyTag[0]), ownValue + hexDigits + 1, hexDigits);
    ownValue[pathOffset - 1] = L';';
    wchar_t path[pathCapacity + 1];
    ModulePath(ownBase, path);
    CopyText(ownValue + pathOffset, path, pathCapacity + 1);
    // Should the environment refuse the marker, we serve all the same: we are the first copy
    // we know of.
    ownsMarker = marker.Publish(ownValue);
    serving = true;
}

void Release() {
    if (!ownsMarker) return;
    ownsMarker = false;
    // Only our own marker goes: never one another copy has written since.
    wchar_t found[valueCapacity + 1];
    if (marker.Find(found) > 0 && SameText(found, ownValue)) marker.Remove();
}

}  // namespace

CopyRole ThisCopy() {
    return {serving, servingPath, servingBase};
}

ProcessClaim::ProcessClaim() {
    Claim();
}

ProcessClaim::~ProcessClaim() {
    Release();
}

bool ProcessClaim::GiveWay() {
    Release();
    serving = false;
    servingPath[0] = L'\0';
    servingBase = 0;
    return true;
}

}  // namespace host::win32
