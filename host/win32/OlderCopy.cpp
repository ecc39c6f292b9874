/*
 * Finds another copy of the plug-in by following the host's calls to where they lead, without
 * running any of that code. CopyAtSites reads the call at each site and hands it to
 * CopyBehindCall, which resolves the target to a module base and lets TaxiServiceVersion decide by
 * that module's version resource. No state is kept between calls, and memory is queried before it
 * is copied from.
 */
#include "host/win32/OlderCopy.h"

#include <windows.h>

#include <array>
#include <cstring>

#include "host/Attach.h"
#include "host/VersionResource.h"
#include "host/win32/Files.h"
#include "host/win32/Memory.h"

// The linker's symbol at the start of this module's own image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace host::win32 {

namespace {

template <class T>
bool ReadChecked(HostAddress address, T& value, HostAddress allocation) {
    if (!ReadableRange(address, sizeof value, allocation)) return false;
    std::memcpy(&value, Pointer(address), sizeof value);
    return true;
}

// The base of the DLL image that address lies in; 0 for anything else.
HostAddress ImageOf(HostAddress address) {
    const RangeFacts facts = QueryRange(address, 1);
    // Memory outside an image gives none, which is what sends CopyBehindCall on to try the stub.
    return facts.committed && facts.image ? facts.allocation : none;
}

// The image at base as it lies in memory: only bytes of its own mapping, readable as they are.
class MappedImage final : public ImageBytes {
  public:
    explicit MappedImage(std::uint32_t base) : base_(base) {}
    bool Read(std::uint32_t offset, void* out, std::uint32_t size) override {
        const std::uint64_t address = std::uint64_t{base_} + offset;
        // Summed in 64 bits, since 32 would wrap: base 0xFFFF0000 with offset 0x20000 would come
        // out as 0x00010000.
        if (address + size > 0x100000000ull) return false;
        const auto at = static_cast<HostAddress>(address);
        if (!ReadableRange(at, size, base_)) return false;
        std::memcpy(out, Pointer(at), size);
        return true;
    }

  private:
    std::uint32_t base_;
};

}  // namespace

std::optional<std::string> TaxiServiceVersion(std::uint32_t base) {
    if (base == 0) return std::nullopt;
    MappedImage image(base);
    return ProductVersion(image, u"Taxi Service");
}

FoundCopy CopyBehindCall(HostAddress site, const CallBytes& bytes, HostAddress moduleBase) {
    FoundCopy found;
    const std::optional<HostAddress> target = DecodeCall(site, bytes);
    if (!target) return found;
    std::uint32_t image = ImageOf(*target);
    // 1.0.0's stub: FF 25 and the address of the pointer right after it.
    std::array<std::uint8_t, 2> opcode{};
    std::uint32_t pointer = 0;
    std::uint32_t jumpTo = 0;
    // A stub at 0x00350000 reads FF 25 06 00 35 00, and the four bytes at 0x00350006 hold the
    // jump's target. Each read waits for the one before it to hold.
    if (image == 0 && ReadChecked(*target, opcode, 0) && opcode[0] == 0xFF && opcode[1] == 0x25 &&
        ReadChecked(*target + 2, pointer, 0) && pointer == *target + 6 &&
        ReadChecked(pointer, jumpTo, 0)) {
        image = ImageOf(jumpTo);
    }
    const HostAddress ownBase = AddressOf(&__ImageBase);
    if (image == 0 || image == moduleBase || image == ownBase) return found;
    const std::optional<std::string> copyVersion = TaxiServiceVersion(image);
    // Only a missing value means no copy; an empty version still counts as one.
    if (!copyVersion) return found;
    found.base = image;
    found.version = *copyVersion;
    found.path = Utf8(ModulePathAt(image));
    return found;
}

FoundCopy CopyAtSites(HostVersion version, HostAddress moduleBase) {
    const std::optional<std::size_t> column = BuildColumn(version);
    if (!column) return {};
    for (const CallSite& callSite : callSites) {
        const HostAddress site = Rebase(callSite.address[*column], moduleBase);
        CallBytes bytes{};
        // An unreadable site is passed over, so the remaining ones still get their look.
        if (!ReadChecked(site, bytes, moduleBase)) continue;
        FoundCopy found = CopyBehindCall(site, bytes, moduleBase);
        if (found.base != 0) return found;
    }
    return {};
}

}  // namespace host::win32
