#include "host/win32/Memory.h"

#include <windows.h>

#include <cstddef>

#include "host/win32/Protection.h"

namespace host::win32 {

namespace {

constexpr DWORD readableProtection = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                     PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                     PAGE_EXECUTE_WRITECOPY;

// Whether [address, address + size) is committed memory of the image the system mapped at
// base, and, when asked, readable as it stands, without a protection change.
bool ModuleMemory(HostAddress base, HostAddress address, std::uint32_t size, bool readable) {
    const std::uint64_t end = std::uint64_t{address} + size;
    if (size == 0 || end > 0x100000000u) return false;
    std::uint64_t at = address;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(Pointer(static_cast<HostAddress>(at)), &info, sizeof info) !=
            sizeof info) {
            return false;
        }
        if (info.State != MEM_COMMIT || info.Type != MEM_IMAGE ||
            AddressOf(info.AllocationBase) != base) {
            return false;
        }
        if (readable &&
            ((info.Protect & readableProtection) == 0 || (info.Protect & PAGE_GUARD) != 0)) {
            return false;
        }
        const std::uint64_t next = std::uint64_t{AddressOf(info.BaseAddress)} + info.RegionSize;
        if (next <= at) return false;
        at = next;
    }
    return true;
}

template <class T>
bool ReadModule(HostAddress base, HostAddress address, T& out) {
    if (!ModuleMemory(base, address, sizeof out, true)) return false;
    std::memcpy(&out, Pointer(address), sizeof out);
    return true;
}

// The NT headers follow the DOS header, on a 4-byte boundary, within the first 256 MB, as
// the system's own loader wants them.
constexpr std::uint32_t ntHeadersLimit = 0x10000000;

// The image size the main module's header gives, when the header holds together and that size
// is what the system mapped; none otherwise.
std::optional<std::uint32_t> CheckedImageSize(HostAddress base) {
    IMAGE_DOS_HEADER dos{};
    if (!ReadModule(base, base, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) return std::nullopt;
    if (dos.e_lfanew < static_cast<LONG>(sizeof dos) || dos.e_lfanew % 4 != 0 ||
        static_cast<std::uint32_t>(dos.e_lfanew) >= ntHeadersLimit) {
        return std::nullopt;
    }
    const auto ntOffset = static_cast<std::uint32_t>(dos.e_lfanew);
    IMAGE_NT_HEADERS32 nt{};
    if (!ReadModule(base, base + ntOffset, nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC ||
        nt.FileHeader.SizeOfOptionalHeader <
            offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfImage) + sizeof(DWORD)) {
        return std::nullopt;
    }
    const std::uint32_t size = nt.OptionalHeader.SizeOfImage;
    if (size < ntOffset + sizeof nt || std::uint64_t{base} + size > 0x100000000u) {
        return std::nullopt;
    }
    // A size larger than the mapping would let the detection read whatever lies beyond it.
    if (!ModuleMemory(base, base + size - 1, 1, false)) return std::nullopt;
    return size;
}

}  // namespace

HostAddress ProcessImage::ModuleBase() {
    return AddressOf(GetModuleHandleA(nullptr));
}

bool ProcessImage::InImage(HostAddress address, std::uint32_t size) {
    const HostAddress base = ModuleBase();
    if (base == none) return false;
    const std::optional<std::uint32_t> imageSize = CheckedImageSize(base);
    if (!imageSize || address < base) return false;
    const std::uint32_t offset = address - base;
    if (offset > *imageSize || size > *imageSize - offset) return false;
    return ModuleMemory(base, address, size, true);
}

bool ProcessImage::HeaderTrusted() {
    const HostAddress base = ModuleBase();
    return base != none && CheckedImageSize(base).has_value();
}

std::optional<std::uint32_t> ProcessImage::Read32(HostAddress address) {
    // As the bytes stand: a protector or anti-cheat code that keeps a page closed watches who
    // opens it, so nothing is opened to read.
    const HostAddress base = ModuleBase();
    if (base == none || !ModuleMemory(base, address, 4, true)) return std::nullopt;
    return ReadAt<std::uint32_t>(address);
}

namespace {

constexpr DWORD executableReadable =
    PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// The protection of the bytes when they are code we may read and patch as they stand:
// committed, readable and executable, and no guard page; else the first protection found that
// is not, with refused set.
DWORD CodeProtection(HostAddress address, std::uint32_t size, bool& refused) {
    refused = true;
    const std::uint64_t end = std::uint64_t{address} + size;
    if (size == 0 || end > 0x100000000u) return 0;
    std::uint64_t at = address;
    DWORD protection = 0;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(Pointer(static_cast<HostAddress>(at)), &info, sizeof info) !=
            sizeof info) {
            return 0;
        }
        protection = info.State == MEM_COMMIT ? info.Protect : PAGE_NOACCESS;
        if (info.State != MEM_COMMIT || (protection & executableReadable) == 0 ||
            (protection & PAGE_GUARD) != 0) {
            return protection;
        }
        const std::uint64_t next = std::uint64_t{AddressOf(info.BaseAddress)} + info.RegionSize;
        if (next <= at) return protection;
        at = next;
    }
    refused = false;
    return protection;
}

}  // namespace

bool ProcessCode::Read(HostAddress address, std::span<std::uint8_t> out) {
    bool refused = true;
    const DWORD protection =
        CodeProtection(address, static_cast<std::uint32_t>(out.size()), refused);
    if (refused) {
        Refuse(address, protection);
        return false;
    }
    std::memcpy(out.data(), Pointer(address), out.size());
    return true;
}

void ProcessCode::Refuse(HostAddress address, std::uint32_t protection) {
    if (refusedSite_ != none) return;
    refusedSite_ = address;
    refusedProtection_ = protection;
}

namespace {

// Eight bytes at any alignment, as one operand of cmpxchg8b.
struct EightBytes {
    std::uint8_t bytes[8];
};

// One locked compare-exchange of the eight bytes at target: a thread fetching them sees all
// old or all new. The lock makes it atomic at any alignment; every call site in the binding
// table keeps its eight bytes within one cache line, where it costs no more than any lock.
bool CompareExchange8(void* target, std::uint64_t expected, std::uint64_t replacement) {
    auto lowExpected = static_cast<std::uint32_t>(expected);
    auto highExpected = static_cast<std::uint32_t>(expected >> 32);
    bool equal = false;
    __asm__ __volatile__("lock cmpxchg8b %[target]"
                         : [target] "+m"(*static_cast<EightBytes*>(target)), "+a"(lowExpected),
                           "+d"(highExpected), "=@ccz"(equal)
                         : "b"(static_cast<std::uint32_t>(replacement)),
                           "c"(static_cast<std::uint32_t>(replacement >> 32))
                         : "memory");
    return equal;
}

}  // namespace

ReplaceResult ProcessCode::Replace(HostAddress address, std::span<const std::uint8_t> expected,
                                   std::span<const std::uint8_t> replacement) {
    // A call is five bytes and no store of five bytes is atomic: the exchange covers the three
    // bytes after the call too, which it expects, and keeps, as they are.
    constexpr std::size_t width = 8;
    if (expected.size() != replacement.size() || expected.size() > width) {
        return ReplaceResult::NotWritable;
    }
    // Only code that is code as it stands is opened for the write, never a page kept closed.
    bool refused = true;
    const DWORD protection = CodeProtection(address, width, refused);
    if (refused) {
        Refuse(address, protection);
        return ReplaceResult::NotWritable;
    }
    ProtectionGuard guard(address, width);
    if (!guard.Changed()) return ReplaceResult::NotWritable;
    std::uint8_t before[width];
    std::memcpy(before, Pointer(address), width);
    std::uint8_t after[width];
    std::memcpy(after, before, width);
    std::memcpy(before, expected.data(), expected.size());
    std::memcpy(after, replacement.data(), replacement.size());
    std::uint64_t oldValue = 0;
    std::uint64_t newValue = 0;
    std::memcpy(&oldValue, before, width);
    std::memcpy(&newValue, after, width);
    // Fails, writing nothing, when the call is not the expected one or the bytes after it
    // changed since they were read just above.
    const bool replaced = CompareExchange8(Pointer(address), oldValue, newValue);
    if (replaced) FlushInstructionCache(GetCurrentProcess(), Pointer(address), width);
    if (!guard.Restore() && unrestoredSite_ == none) unrestoredSite_ = address;
    return replaced ? ReplaceResult::Replaced : ReplaceResult::Changed;
}

}  // namespace host::win32
