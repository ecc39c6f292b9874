/*
 * Opens a range of memory for writing and puts the old protection back on Restore or when the
 * guard is destroyed. changed_ tells whether that is still owed: it is set only when the change
 * succeeded, and a move hands it to the new guard.
 */
#include "host/win32/Protection.h"

#include <windows.h>

#include <utility>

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

ProtectionGuard::ProtectionGuard(ProtectionGuard&& other) noexcept
    : address_(other.address_),
      size_(other.size_),
      oldProtection_(other.oldProtection_),
      changed_(std::exchange(other.changed_, false)) {}

ProtectionGuard& ProtectionGuard::operator=(ProtectionGuard&& other) noexcept {
    if (this != &other) {
        // The range held so far is closed before its address and old protection are overwritten.
        Restore();
        address_ = other.address_;
        size_ = other.size_;
        oldProtection_ = other.oldProtection_;
        changed_ = std::exchange(other.changed_, false);
    }
    return *this;
}

bool ProtectionGuard::Restore() {
    if (!changed_) return true;
    // Cleared first, so the destructor does nothing after an explicit Restore.
    changed_ = false;
    DWORD replaced = 0;
    return VirtualProtect(Pointer(address_), size_, oldProtection_, &replaced) != 0;
}

}  // namespace host::win32
