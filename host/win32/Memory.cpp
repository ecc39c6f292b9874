#include "host/win32/Memory.h"

#include <windows.h>

#include "host/win32/Protection.h"

namespace host::win32 {

HostAddress ProcessImage::ModuleBase() {
    return AddressOf(GetModuleHandleA(nullptr));
}

bool ProcessImage::InImage(HostAddress address, std::uint32_t size) {
    const HostAddress base = ModuleBase();
    // The loader has mapped the headers of the main module; they are readable as they are.
    const auto* dos = static_cast<const IMAGE_DOS_HEADER*>(Pointer(base));
    const auto* nt = static_cast<const IMAGE_NT_HEADERS32*>(
        Pointer(base + static_cast<std::uint32_t>(dos->e_lfanew)));
    const std::uint32_t imageSize = nt->OptionalHeader.SizeOfImage;
    if (address < base) return false;
    const std::uint32_t offset = address - base;
    return offset <= imageSize && size <= imageSize - offset;
}

std::uint32_t ProcessImage::Read32(HostAddress address) {
    const ProtectionGuard guard(address, 4);
    return ReadAt<std::uint32_t>(address);
}

bool ProcessCode::Read(HostAddress address, std::span<std::uint8_t> out) {
    const ProtectionGuard guard(address, static_cast<std::uint32_t>(out.size()));
    if (!guard.Changed()) return false;
    std::memcpy(out.data(), Pointer(address), out.size());
    return true;
}

bool ProcessCode::Write(HostAddress address, std::span<const std::uint8_t> bytes) {
    const ProtectionGuard guard(address, static_cast<std::uint32_t>(bytes.size()));
    if (!guard.Changed()) return false;
    std::memcpy(Pointer(address), bytes.data(), bytes.size());
    FlushInstructionCache(GetCurrentProcess(), Pointer(address), bytes.size());
    return true;
}

}  // namespace host::win32
