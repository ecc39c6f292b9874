#include "host/Binding.h"

#include <atomic>

namespace host {

ResolvedBindings::ResolvedBindings(HostVersion version, HostAddress moduleBase)
    : version_(version), moduleBase_(moduleBase) {
    const std::optional<std::size_t> column = BuildColumn(version);
    for (std::size_t i = 0; i < bindingCount; ++i) {
        // Every entry is an image address of the host, so all move with the module. An
        // unknown build has no column: Rebase(0), no usable address, and nothing is ever
        // called through it there.
        const HostAddress listed = column ? bindingTable[i].address[*column] : 0;
        addresses_[i] = Rebase(listed, moduleBase);
    }
}

HostVersion DetectVersion(ImageMemory& image, HostAddress moduleBase) {
    for (const EntryPoint& entry : entryPoints) {
        const HostAddress address = Rebase(entry.address, moduleBase);
        if (!image.InImage(address, 4)) continue;
        if (image.Read32(address) == std::optional{entryCodeSignature}) return entry.version;
    }
    return HostVersion::Unknown;
}

HostIdentity IdentifyHost(ImageMemory& image) {
    const HostAddress moduleBase = image.ModuleBase();
    return {DetectVersion(image, moduleBase), moduleBase};
}

namespace {

// Not a function-local static: its guard would take the threads library's mutex, a kernel
// semaphore the runtime never closes, so every unload of the DLL would leave one behind.
// Both are constant-initialised, so nothing runs before the first call.
enum class Once : std::uint8_t { NotStarted, Running, Done };
constinit std::atomic<Once> identityState{Once::NotStarted};
constinit HostIdentity processIdentity{HostVersion::Unknown, none};

}  // namespace

const HostIdentity& DetectHostIdentity(ImageMemory& image) {
    Once expected = Once::NotStarted;
    if (identityState.compare_exchange_strong(expected, Once::Running, std::memory_order_acquire)) {
        processIdentity = IdentifyHost(image);
        identityState.store(Once::Done, std::memory_order_release);
    } else {
        // Done already, or another thread is reading the image: a few reads, then it
        // publishes.
        while (identityState.load(std::memory_order_acquire) != Once::Done) {
        }
    }
    return processIdentity;
}

}  // namespace host
