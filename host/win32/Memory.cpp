#include "host/win32/Memory.h"

#include <windows.h>

#include "host/win32/Protection.h"

namespace host::win32 {

HostAddress ProcessImage::ModuleBase() {
    return AddressOf(GetModuleHandleA(nullptr));
}

bool ProcessImage::InImage(HostAddress address, std::uint32_t size) {
    const HostAddress base = ModuleBase();
    // The loader has mapped the headers of the main module; they are readable as they are.
    const auto* dos = static_cast<const IMAGE_DOS_HEADER*>(Pointer(base));
    const auto* nt = static_cast<const IMAGE_NT_HEADERS32*>(
        Pointer(base + static_cast<std::uint32_t>(dos->e_lfanew)));
    const std::uint32_t imageSize = nt->OptionalHeader.SizeOfImage;
    if (address < base) return false;
    const std::uint32_t offset = address - base;
    return offset <= imageSize && size <= imageSize - offset;
}

std::uint32_t ProcessImage::Read32(HostAddress address) {
    const ProtectionGuard guard(address, 4);
    return ReadAt<std::uint32_t>(address);
}

bool ProcessCode::Read(HostAddress address, std::span<std::uint8_t> out) {
    const ProtectionGuard guard(address, static_cast<std::uint32_t>(out.size()));
    if (!guard.Changed()) return false;
    std::memcpy(out.data(), Pointer(address), out.size());
    return true;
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
    const ProtectionGuard guard(address, width);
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
    if (!CompareExchange8(Pointer(address), oldValue, newValue)) return ReplaceResult::Changed;
    FlushInstructionCache(GetCurrentProcess(), Pointer(address), width);
    return ReplaceResult::Replaced;
}

}  // namespace host::win32
