#pragma once
// The machine code of a site's stub (host/win32/Dispatchers.h), i686, as bytes. The stub calls
// the host's function through a pointer of its slot, then, while the slot's entry pointer is
// set, that entry with the site's index, and hands the host its function's result. Portable, so
// that its exact bytes are tested natively; the win32 layer writes them into its stub region
// and compares a region found again against them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/HostTypes.h"

namespace host {

// The room each slot's code has; what the stub does not fill is int3.
inline constexpr std::size_t stubCodeSize = 64;
using StubCode = std::array<std::uint8_t, stubCodeSize>;

// The addresses of the 32-bit values the stub reads and counts with.
struct StubFields {
    HostAddress target;    // the host's function, called first
    HostAddress entry;     // what to call after it; 0 calls nothing
    HostAddress inFlight;  // the count of threads inside a stub, shared by every slot
};

// The stub of a site (its index goes in a push imm8). The pad capture's stub (padSiteIndex)
// passes its caller's argument on to the capture and the capture's result on to the entry,
// entry(site, result); every other one calls the host's function with the registers and the
// stack as the caller left them, and its entry as entry(site). Both are cdecl: the stub takes
// its arguments off again.
StubCode EncodeStub(std::uint32_t siteIndex, const StubFields& fields);

}  // namespace host
