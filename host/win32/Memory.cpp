#include "host/win32/Memory.h"

#include <windows.h>

#include <cstddef>

#include "host/Hex.h"
#include "host/win32/Protection.h"

namespace host::win32 {

namespace {

constexpr DWORD readableProtection = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                     PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                     PAGE_EXECUTE_WRITECOPY;
constexpr DWORD executableProtection =
    PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

Region::Kind KindOf(const MEMORY_BASIC_INFORMATION& info) {
    if (info.State == MEM_FREE) return Region::Kind::Free;
    if (info.Type == MEM_IMAGE) return Region::Kind::Image;
    return info.Type == MEM_MAPPED ? Region::Kind::Mapped : Region::Kind::Private;
}

}  // namespace

std::optional<Region> RegionAt(HostAddress address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(Pointer(address), &info, sizeof info) != sizeof info) return std::nullopt;
    Region region;
    region.base = AddressOf(info.BaseAddress);
    region.size = static_cast<std::uint32_t>(info.RegionSize);
    region.allocation = AddressOf(info.AllocationBase);
    region.kind = KindOf(info);
    region.committed = info.State == MEM_COMMIT;
    region.protection = region.committed ? info.Protect : PAGE_NOACCESS;
    region.guard = (region.protection & PAGE_GUARD) != 0;
    region.readable = region.committed && (region.protection & readableProtection) != 0 &&
                      (region.protection & PAGE_NOACCESS) == 0 && !region.guard;
    region.executable =
        region.committed && (region.protection & executableProtection) != 0 && !region.guard;
    return region;
}

RangeFacts QueryRange(HostAddress address, std::uint32_t size) {
    const std::uint64_t end = std::uint64_t{address} + size;
    if (size == 0 || end > 0x100000000u) return {};
    RangeFacts facts{true, true, true, false, true, none, 0};
    bool fellShort = false;
    // Nothing more is known once the system stops describing the range.
    const auto unknown = [&](std::uint32_t protection) {
        RangeFacts nothing{};
        nothing.protection = fellShort ? facts.protection : protection;
        return nothing;
    };
    std::uint64_t at = address;
    for (bool first = true; at < end; first = false) {
        const std::optional<Region> region = RegionAt(static_cast<HostAddress>(at));
        if (!region) return unknown(0);
        facts.committed = facts.committed && region->committed;
        facts.readable = facts.readable && region->readable;
        facts.executable = facts.executable && region->executable;
        facts.guard = facts.guard || region->guard;
        facts.image = facts.image && region->kind == Region::Kind::Image;
        if (first) facts.allocation = region->allocation;
        if (region->allocation != facts.allocation) facts.allocation = host::none;
        if (!fellShort) {
            facts.protection = region->protection;
            fellShort = !region->readable || !region->executable;
        }
        const std::uint64_t next = std::uint64_t{region->base} + region->size;
        if (next <= at) return unknown(region->protection);
        at = next;
    }
    return facts;
}

ProcessVariable::ProcessVariable(std::wstring_view prefix, IdForm form) {
    // Room for the id's digits, ten at most, and the null.
    constexpr std::size_t idRoom = 11;
    std::size_t at = 0;
    for (; at < prefix.size() && at + idRoom < capacity; ++at) name_[at] = prefix[at];
    DWORD id = GetCurrentProcessId();
    if (form == IdForm::Hex) {
        WriteHex(id, name_ + at, 8);
        at += 8;
    } else {
        wchar_t digits[10];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<wchar_t>(L'0' + id % 10);
            id /= 10;
        } while (id != 0);
        while (count > 0) name_[at++] = digits[--count];
    }
    name_[at] = L'\0';
}

bool ProcessVariable::Publish(const wchar_t* value) const {
    return SetEnvironmentVariableW(name_, value) != 0;
}

std::size_t ProcessVariable::Find(std::span<wchar_t> out) const {
    if (out.empty()) return 0;
    const auto room = static_cast<DWORD>(out.size());
    // The length without the null when it fitted, the room it needs with the null when not.
    const DWORD length = GetEnvironmentVariableW(name_, out.data(), room);
    return length < room ? length : 0;
}

void ProcessVariable::Remove() const {
    SetEnvironmentVariableW(name_, nullptr);
}

namespace {

template <class T>
bool ReadModule(HostAddress base, HostAddress address, T& out) {
    if (!ReadableImageRange(base, address, sizeof out)) return false;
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
    const RangeFacts last = QueryRange(base + size - 1, 1);
    if (!last.committed || !last.image || last.allocation != base) return std::nullopt;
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
    return ReadableImageRange(base, address, size);
}

bool ProcessImage::HeaderTrusted() {
    const HostAddress base = ModuleBase();
    return base != none && CheckedImageSize(base).has_value();
}

std::optional<std::uint32_t> ProcessImage::Read32(HostAddress address) {
    // As the bytes stand: a protector or anti-cheat code that keeps a page closed watches who
    // opens it, so nothing is opened to read.
    const HostAddress base = ModuleBase();
    if (base == none || !ReadableImageRange(base, address, 4)) return std::nullopt;
    return ReadAt<std::uint32_t>(address);
}

bool ProcessCode::Read(HostAddress address, std::span<std::uint8_t> out) {
    if (!CodeAsItStands(address, static_cast<std::uint32_t>(out.size()))) return false;
    std::memcpy(out.data(), Pointer(address), out.size());
    return true;
}

bool ProcessCode::CodeAsItStands(HostAddress address, std::uint32_t size) {
    const RangeFacts facts = QueryRange(address, size);
    if (facts.readable && facts.executable) return true;
    if (refusedSite_ == none) {
        refusedSite_ = address;
        refusedProtection_ = facts.protection;
    }
    return false;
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
    if (!CodeAsItStands(address, width)) return ReplaceResult::NotWritable;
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
