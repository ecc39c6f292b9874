#pragma once
// The host's code as the attachment reads and patches it. The win32 layer makes the bytes
// read, write and execute for the length of each access, puts the old protection back, and
// flushes the instruction cache after a write; tests use a simulated range of bytes.

#include <cstdint>
#include <span>

#include "host/HostTypes.h"

namespace host {

class CodeMemory {
  public:
    virtual ~CodeMemory() = default;
    // False when the bytes could not be made accessible; then nothing was read or written.
    virtual bool Read(HostAddress address, std::span<std::uint8_t> out) = 0;
    virtual bool Write(HostAddress address, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace host
