#pragma once
// The memory the stubs live in: a data page (read and write), then a code page (read and
// execute) holding one stub per slot; never writable and executable at once. Each site has a
// few slots of its own: a slot that another plug-in may still call (it took the site over ours
// and we unloaded under it) is kept as it is, and the site takes another one; a slot the site
// itself calls again is taken up as it is. The region outlives every copy of the plug-in, and
// the next load finds it again through a process variable (host/win32/Memory.h).

#include <cstddef>
#include <cstdint>

#include "host/Attach.h"
#include "host/Binding.h"
#include "host/CodeMemory.h"
#include "host/HostTypes.h"
#include "host/StubCode.h"

namespace host::win32 {

inline constexpr std::size_t slotsPerSite = 4;
inline constexpr std::size_t slotCount = siteCount * slotsPerSite;

enum SlotState : std::uint32_t { freeSlot = 0, takenSlot = 1, keptSlot = 2 };

// The Interlocked functions' LONG, without <windows.h> here.
using Shared32 = volatile long;
static_assert(sizeof(long) == 4);

struct StubSlot {
    Shared32 target;  // what the stub calls first, the host's function
    Shared32 entry;   // RunSiteHandlers (the pad's: RunCaptureHandlers) while taken, else 0
    std::uint32_t state;
    std::uint32_t site;
};

struct StubRegion {
    char signature[16];
    std::uint32_t layout;
    Shared32 owner;     // nonzero while a loaded copy serves from this region
    Shared32 inFlight;  // threads in a stub between raising and lowering it
    // Nonzero once an unload gave up waiting for inFlight: a thread that died inside a handler
    // keeps it raised for ever, so no later load takes this region (and its wait) up again.
    Shared32 givenUp;
    StubSlot slots[slotCount];
};

// The code of a slot's stub.
HostAddress CodeOf(const StubRegion* region, std::size_t slot);

// The region the process variable names, when it is one of ours in this layout: a private
// region of exactly our two pages with their protections, our signature and layout, and every
// stub's code as we would write it there. Whatever the variable says is checked before use.
StubRegion* FindRegion();
// A new region with every slot free and its stub written; the code page is read and execute
// before it is returned.
StubRegion* MakeRegion();
// Names the region in the process variable, for the next load to find.
void PublishRegion(const StubRegion* region);

// Whether a call site of the build already calls a stub of ours (our signature, the stub's
// code where the site leads) in a region that a loaded copy holds: then that copy serves,
// whatever the process's environment says. Reads the sites only as they stand.
bool ServedByAnotherCopy(CodeMemory& code, const HostIdentity& identity);

}  // namespace host::win32
