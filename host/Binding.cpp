#include "host/Binding.h"

namespace host {

const char* ToString(Binding binding) {
    const auto index = static_cast<std::size_t>(binding);
    return index < bindingCount ? bindingTable[index].name : "unknown";
}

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
        if (image.Read32(address) == entryCodeSignature) return entry.version;
    }
    return HostVersion::Unknown;
}

HostIdentity IdentifyHost(ImageMemory& image) {
    const HostAddress moduleBase = image.ModuleBase();
    return {DetectVersion(image, moduleBase), moduleBase};
}

const HostIdentity& DetectHostIdentity(ImageMemory& image) {
    // A function-local static: the language initialises it once, thread-safely, and it needs
    // nothing from the threading library.
    static const HostIdentity identity = IdentifyHost(image);
    return identity;
}

}  // namespace host
