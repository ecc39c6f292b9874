#pragma once
// Copies of the plug-in that the one-copy marker does not tell of. 1.0.0 left no marker, but
// it leaves its mark at the host's call sites: each one calls a stub in memory of its own,
// `jmp dword ptr [target]`, whose target lies in its DLL. A later copy looks there before it
// patches anything and reads the version resource of the module a site leads into: a module
// that calls itself the Taxi Service is a copy of the plug-in, and it serves.
//
// Everything here only reads, and only committed, readable memory as it stands: no protection
// is changed to look.

#include <cstdint>
#include <optional>
#include <string>

#include "host/Attach.h"
#include "host/Binding.h"
#include "host/HostTypes.h"

namespace host::win32 {

struct FoundCopy {
    std::uint32_t base = 0;  // where its image lies; 0 when there is none
    std::string path;        // UTF-8; empty when Windows does not tell
    std::string version;     // "1.0.0"; empty when its version resource has no number
};

// The copy of the plug-in that one of the build's call sites leads into, directly or through
// 1.0.0's stub; never this copy itself nor the host's own module.
FoundCopy CopyAtSites(HostVersion version, HostAddress moduleBase);
// The same for one call, as read at its site: the copy the call leads into, directly or
// through a stub of 1.0.0's shape (another plug-in's stub of that shape leads into a module
// that is no copy).
FoundCopy CopyBehindCall(HostAddress site, const CallBytes& bytes, HostAddress moduleBase);

// The version the version resource of the image mapped at base gives, when its product name
// is the Taxi Service ("" when it gives no number); none when it is not ours or cannot be read.
std::optional<std::string> TaxiServiceVersion(std::uint32_t base);

}  // namespace host::win32
