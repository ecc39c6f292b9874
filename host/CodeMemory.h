#pragma once
// The host's code as the attachment reads and patches it. The win32 layer reads code only as
// it stands (committed, readable and executable, no guard page), opens it for writing only for
// the length of one write and puts the old protection back, and flushes the instruction cache
// after a write; tests use a simulated range of bytes.

#include <cstdint>
#include <span>

#include "host/HostTypes.h"

namespace host {

enum class ReplaceResult : std::uint8_t {
    Replaced,     // the bytes were as expected and now hold the replacement
    Changed,      // the bytes were not as expected: nothing written
    NotWritable,  // the bytes are not code as it stands, or could not be opened: nothing written
};

class CodeMemory {
  public:
    virtual ~CodeMemory() = default;
    // False when the bytes are not code that may be read as it stands; then nothing was read.
    virtual bool Read(HostAddress address, std::span<std::uint8_t> out) = 0;
    // Puts replacement where expected is, in one step that another thread running the code
    // sees either before or after, never halfway; when the bytes there are not expected,
    // leaves them. Both spans are a call's length.
    virtual ReplaceResult Replace(HostAddress address, std::span<const std::uint8_t> expected,
                                  std::span<const std::uint8_t> replacement) = 0;
};

}  // namespace host
