#include "host/win32/OneCopy.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The linker's symbol for this DLL's own base: no call needed to find ourselves.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace host::win32 {

namespace {

// Long enough for any path a game folder has in practice; a longer one is cut the same way
// by every copy, so a copy still recognises the serving one by it.
constexpr DWORD pathCapacity = 1024;
constexpr std::size_t hexDigits = 8;
// "BBBBBBBB;TTTTTTTT;" then the path: the serving copy's module base and where in it its tag
// lies.
constexpr std::size_t pathOffset = 2 * (hexDigits + 1);
constexpr std::size_t valueCapacity = pathOffset + pathCapacity;

// In every copy's image: "Taxi Service" and the marker's format, 1. A marker naming a module
// that does not hold these words where the marker says is not one of ours, whatever its path
// (the game's own executable, say).
constexpr std::uint32_t copyTag[4] = {0x69786154, 0x72655320, 0x65636976, 0x00000001};

constexpr wchar_t namePrefix[] = L"TaxiService.ServingCopy.";
constexpr std::size_t nameCapacity = sizeof namePrefix / sizeof namePrefix[0] - 1 + hexDigits + 1;

// All of it is set once, in our static construction, under the loader lock: no other copy's
// static construction or destruction runs at the same time.
bool serving = false;
std::uint32_t servingBase = 0;
wchar_t servingPath[pathCapacity + 1] = {};
wchar_t markerName[nameCapacity] = {};
wchar_t ownValue[valueCapacity + 1] = {};
bool ownsMarker = false;

void PutHex(wchar_t* out, std::uint32_t value) {
    for (std::size_t i = 0; i < hexDigits; ++i) {
        const std::uint32_t digit = (value >> (4 * (hexDigits - 1 - i))) & 0xF;
        out[i] = static_cast<wchar_t>(digit < 10 ? L'0' + digit : L'A' + (digit - 10));
    }
}

bool GetHex(const wchar_t* in, std::uint32_t& value) {
    value = 0;
    for (std::size_t i = 0; i < hexDigits; ++i) {
        const wchar_t c = in[i];
        std::uint32_t digit = 0;
        if (c >= L'0' && c <= L'9') {
            digit = static_cast<std::uint32_t>(c - L'0');
        } else if (c >= L'A' && c <= L'F') {
            digit = static_cast<std::uint32_t>(c - L'A' + 10);
        } else {
            return false;
        }
        value = (value << 4) | digit;
    }
    return true;
}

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

// Whether [address, address + size) is committed, readable memory of the image mapped at base.
bool ReadableImageBytes(std::uint32_t base, std::uint32_t address, std::uint32_t size) {
    constexpr DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &info,
                     sizeof info) != sizeof info ||
        info.State != MEM_COMMIT || info.Type != MEM_IMAGE ||
        reinterpret_cast<std::uintptr_t>(info.AllocationBase) != base ||
        (info.Protect & readable) == 0 || (info.Protect & PAGE_GUARD) != 0) {
        return false;
    }
    const std::uint64_t regionEnd =
        std::uint64_t{reinterpret_cast<std::uintptr_t>(info.BaseAddress)} + info.RegionSize;
    return std::uint64_t{address} + size <= regionEnd;
}

// A marker is believed only while the module it names is still mapped where it says, holds a
// copy's tag where it says, and goes by the path it gives; a marker left by a copy that is
// gone, or inherited, or made up, is not.
bool NamesLiveCopy(const wchar_t* value, std::uint32_t ownBase) {
    std::uint32_t base = 0;
    std::uint32_t tag = 0;
    if (!GetHex(value, base) || value[hexDigits] != L';' || !GetHex(value + hexDigits + 1, tag) ||
        value[pathOffset - 1] != L';' || base == ownBase || base == 0 || tag <= base) {
        return false;
    }
    if (!ReadableImageBytes(base, base, 1) || !ReadableImageBytes(base, tag, sizeof copyTag)) {
        return false;
    }
    const auto* theirs = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(tag));
    for (std::size_t i = 0; i < sizeof copyTag / sizeof copyTag[0]; ++i) {
        if (theirs[i] != copyTag[i]) return false;
    }
    wchar_t path[pathCapacity + 1];
    ModulePath(base, path);
    return path[0] != L'\0' && SameText(path, value + pathOffset);
}

void Claim() {
    const auto ownBase = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&__ImageBase));
    CopyText(markerName, namePrefix, nameCapacity);
    PutHex(markerName + (nameCapacity - 1 - hexDigits), GetCurrentProcessId());
    markerName[nameCapacity - 1] = L'\0';

    wchar_t found[valueCapacity + 1];
    const DWORD length = GetEnvironmentVariableW(markerName, found, valueCapacity + 1);
    if (length > 0 && length <= valueCapacity && NamesLiveCopy(found, ownBase)) {
        CopyText(servingPath, found + pathOffset, pathCapacity + 1);
        GetHex(found, servingBase);
        serving = false;
        return;
    }

    PutHex(ownValue, ownBase);
    ownValue[hexDigits] = L';';
    PutHex(ownValue + hexDigits + 1,
           static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&copyTag[0])));
    ownValue[pathOffset - 1] = L';';
    wchar_t path[pathCapacity + 1];
    ModulePath(ownBase, path);
    CopyText(ownValue + pathOffset, path, pathCapacity + 1);
    // Should the environment refuse the marker, we serve all the same: we are the first copy
    // we know of.
    ownsMarker = SetEnvironmentVariableW(markerName, ownValue) != 0;
    serving = true;
}

void Release() {
    if (!ownsMarker) return;
    ownsMarker = false;
    // Only our own marker goes: never one another copy has written since.
    wchar_t found[valueCapacity + 1];
    const DWORD length = GetEnvironmentVariableW(markerName, found, valueCapacity + 1);
    if (length > 0 && length <= valueCapacity && SameText(found, ownValue)) {
        SetEnvironmentVariableW(markerName, nullptr);
    }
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
