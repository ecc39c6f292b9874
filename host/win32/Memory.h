#pragma once
// This process's memory by 32-bit address, and the two views of the host's image that the
// portable half asks for: the image the build detection reads, the code the attachment patches.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "host/Binding.h"
#include "host/CodeMemory.h"
#include "host/HostTypes.h"

namespace host::win32 {

// The plug-in is a 32-bit DLL: a host address is a pointer of this process.
static_assert(sizeof(void*) == sizeof(HostAddress), "host/win32 is built for 32-bit Windows only");

inline void* Pointer(HostAddress address) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
}
inline HostAddress AddressOf(const void* pointer) {
    return static_cast<HostAddress>(reinterpret_cast<std::uintptr_t>(pointer));
}

template <class T>
T ReadAt(HostAddress address) {
    T value;
    std::memcpy(&value, Pointer(address), sizeof value);
    return value;
}

// The main module, that is the host executable when we are where we belong.
class ProcessImage final : public ImageMemory {
  public:
    HostAddress ModuleBase() override;
    // Against the image size in the module's PE header: outside it there may be nothing
    // mapped at all (another game's smaller executable), or memory that is not the host's.
    // The header is not trusted either (protectors wipe or garble it): its signatures, the
    // offset of its NT headers and the image size are checked against what the system mapped,
    // and every byte read, of the header or of the image, must be committed, readable memory
    // of the main module's own mapping.
    bool InImage(HostAddress address, std::uint32_t size) override;
    // As the bytes stand, with no protection change: none, and nothing read, when they are not
    // committed, readable memory of the main module's own mapping.
    std::optional<std::uint32_t> Read32(HostAddress address) override;
    // Whether the main module's header holds together as the checks above want it; a
    // detection that found no build tells the load report why with this.
    bool HeaderTrusted();
};

// Reads code only as it stands and writes only code that is readable and executable as it
// stands: a page that is kept closed (no access, a guard page) or is not code is refused, never
// opened, for protectors and anti-cheat code watch who touches those.
class ProcessCode final : public CodeMemory {
  public:
    bool Read(HostAddress address, std::span<std::uint8_t> out) override;
    // One locked eight-byte compare-exchange; flushes the instruction cache for the bytes.
    ReplaceResult Replace(HostAddress address, std::span<const std::uint8_t> expected,
                          std::span<const std::uint8_t> replacement) override;

    // The first bytes refused for their protection, and that protection (0 when the memory
    // could not even be queried); none until one is.
    HostAddress RefusedSite() const { return refusedSite_; }
    std::uint32_t RefusedProtection() const { return refusedProtection_; }
    // The first bytes whose old protection could not be put back after a write; none while
    // every one was.
    HostAddress UnrestoredSite() const { return unrestoredSite_; }

  private:
    void Refuse(HostAddress address, std::uint32_t protection);

    HostAddress refusedSite_ = none;
    std::uint32_t refusedProtection_ = 0;
    HostAddress unrestoredSite_ = none;
};

}  // namespace host::win32
