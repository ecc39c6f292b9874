/*
 * Makes a range of bytes writable and puts the earlier protection back, at an explicit Restore or
 * else in the destructor.
 */
#include "host/win32/Protection.h"

#include <windows.h>

#include "host/win32/Memory.h"

namespace host::win32 {

ProtectionGuard::ProtectionGuard(HostAddress address, std::uint32_t size)
    : address_(address), size_(size) {
    DWORD old = 0;
    changed_ = VirtualProtect(Pointer(address_), size_, PAGE_EXECUTE_READWRITE, &old) != 0;
    oldProtection_ = old;
}

ProtectionGuard::~ProtectionGuard() {
    Restore();
}

bool ProtectionGuard::Restore() {
    if (!changed_) return true;
    // Cleared first, so the destructor does not repeat a Restore that failed.
    changed_ = false;
    DWORD replaced = 0;
    return VirtualProtect(Pointer(address_), size_, oldProtection_, &replaced) != 0;
}

}  // namespace host::win32
