#pragma once
// This process's memory by 32-bit address: what a range of it is as it stands, the process's
// own variables, and the two views of the host's image that the portable half asks for: the
// image the build detection reads, the code the attachment patches. Every question about what
// memory is, and every variable of ours in the environment, goes through here.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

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

// One region of memory as the system describes it: pages of one allocation that all have the
// same state, type and protection.
struct Region {
    enum class Kind : std::uint8_t { Free, Image, Mapped, Private };

    HostAddress base = none;        // where the region starts
    std::uint32_t size = 0;         // its length in bytes, up to the end of the address space
    HostAddress allocation = none;  // where the allocation it belongs to starts
    Kind kind = Kind::Free;
    bool committed = false;
    // The protection as it stands; PAGE_NOACCESS where the memory is not committed.
    std::uint32_t protection = 0;
    bool readable = false;    // committed, and may be read as it stands: no guard page
    bool executable = false;  // committed, and may be run as it stands
    bool guard = false;       // a guard page: the first touch raises the guard's exception
};
// None when the system does not describe the address.
std::optional<Region> RegionAt(HostAddress address);

// What [address, address + size) is as it stands, over every region it spans: each fact holds
// only when it holds for every byte. All false for an empty range or one past 4 GB.
struct RangeFacts {
    bool committed = false;
    bool readable = false;
    bool executable = false;
    bool guard = false;  // some byte lies on a guard page
    bool image = false;  // every byte belongs to a mapped image
    // The allocation every byte belongs to; none when they belong to more than one.
    HostAddress allocation = none;
    // Where the range first falls short of readable, executable memory, the protection there
    // (0 when the system does not describe it there); when it does not, that of its last region.
    std::uint32_t protection = 0;
};
RangeFacts QueryRange(HostAddress address, std::uint32_t size);

// Committed memory that may be read as it stands, all of it in the allocation that starts at
// allocation (in any one, for none).
inline bool ReadableRange(HostAddress address, std::uint32_t size, HostAddress allocation) {
    const RangeFacts facts = QueryRange(address, size);
    return facts.readable && (allocation == none || facts.allocation == allocation);
}
// The same, of the image mapped at base.
inline bool ReadableImageRange(HostAddress base, HostAddress address, std::uint32_t size) {
    const RangeFacts facts = QueryRange(address, size);
    return facts.readable && facts.image && facts.allocation == base;
}

// A variable of this process's own environment whose name carries the process id. It needs no
// handle and no library, so nothing of ours outlives an unload but what it names, and a child
// process, which inherits the environment, does not take its parent's for its own. Fixed
// buffers only, for it is used under the loader lock. Zero-initialised, it names nothing.
class ProcessVariable {
  public:
    // How the id is written after the prefix: each variable keeps the form it was first
    // published in, since copies of every release read it.
    enum class IdForm : std::uint8_t { Decimal, Hex };

    ProcessVariable() = default;
    ProcessVariable(std::wstring_view prefix, IdForm form);

    // False when the environment refuses it.
    bool Publish(const wchar_t* value) const;
    // The value, ended by a null, when it fits in out with that null; its length, or 0 when it
    // does not fit, is empty or there is none (out then holds nothing of use).
    std::size_t Find(std::span<wchar_t> out) const;
    void Remove() const;

  private:
    static constexpr std::size_t capacity = 48;
    wchar_t name_[capacity] = {};
};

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
    // Whether the bytes are readable, executable code as they stand; the first bytes that are
    // not are noted as refused.
    bool CodeAsItStands(HostAddress address, std::uint32_t size);

    HostAddress refusedSite_ = none;
    std::uint32_t refusedProtection_ = 0;
    HostAddress unrestoredSite_ = none;
};

}  // namespace host::win32
