#pragma once
// Host code is normally read and execute only: a write to it is bracketed by a change to read,
// write and execute, and the old protection goes back whatever happens; whether it did is told.

#include <cstdint>

#include "host/HostTypes.h"

namespace host::win32 {

class ProtectionGuard {
  public:
    ProtectionGuard(HostAddress address, std::uint32_t size);
    ~ProtectionGuard();
    ProtectionGuard(const ProtectionGuard&) = delete;
    ProtectionGuard& operator=(const ProtectionGuard&) = delete;

    // Whether the bytes are now read, write and execute.
    bool Changed() const { return changed_; }
    // Puts the old protection back now; false when that failed (the bytes may stay writable).
    // True when nothing was changed.
    bool Restore();

  private:
    HostAddress address_;
    std::uint32_t size_;
    unsigned long oldProtection_ = 0;
    bool changed_ = false;
};

}  // namespace host::win32
