// The C++ runtime's throw points, for a DLL without exceptions. The static runtime would throw
// from these; with no unwind tables registered (see CMakeLists.txt) a throw finds no handler
// and ends in std::terminate, after bringing in the whole unwinder, thread-local storage and
// the threads library's mutexes, which leave kernel handles behind at every unload. None of
// them is reachable in the service as built (every index is checked, every std::function
// holds a target, the containers stay tiny); should one be reached anyway, the process ends
// here, as the unhandled exception would have ended it, without unwinding anything.
//
// The library functions below replace the ones in libstdc++.a and libmingw32.a: a static link
// takes the definition it finds in the DLL's own objects first.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "plugin/Runtime.h"

namespace {

[[noreturn]] void Unrecoverable() {
    std::abort();
}

// Out of memory at load must not end the game under the loader lock: what the heap refuses is
// served from this reserve, and the start-up, told that memory ran out, leaves the plug-in
// inert. A whole load asks for far less than this (the README gives the figure measured); its
// pages are committed with the image, so the reserve itself cannot be refused. Blocks come off
// the top and the top goes back down once every block is given back.
constexpr std::size_t reserveSize = 256 * 1024;
constexpr std::size_t reserveAlignment = 16;
alignas(reserveAlignment) unsigned char reserve[reserveSize];
std::size_t reserveTop = 0;
std::size_t reserveBlocks = 0;
std::atomic_flag reserveLock = ATOMIC_FLAG_INIT;
std::atomic<bool> ranOut{false};

class ReserveLock {
  public:
    ReserveLock() {
        while (reserveLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~ReserveLock() { reserveLock.clear(std::memory_order_release); }
    ReserveLock(const ReserveLock&) = delete;
    ReserveLock& operator=(const ReserveLock&) = delete;
};

bool InReserve(const void* memory) {
    const auto at = reinterpret_cast<std::uintptr_t>(memory);
    const auto begin = reinterpret_cast<std::uintptr_t>(&reserve[0]);
    return at >= begin && at - begin < reserveSize;
}

void* FromReserve(std::size_t size) {
    ranOut.store(true);
    if (size > reserveSize) return nullptr;
    const std::size_t rounded = (size + reserveAlignment - 1) / reserveAlignment * reserveAlignment;
    const ReserveLock lock;
    if (reserveSize - reserveTop < rounded) return nullptr;
    void* memory = &reserve[reserveTop];
    reserveTop += rounded;
    ++reserveBlocks;
    return memory;
}

void Free(void* memory) {
    if (!InReserve(memory)) {
        std::free(memory);
        return;
    }
    const ReserveLock lock;
    if (reserveBlocks > 0 && --reserveBlocks == 0) reserveTop = 0;
}

}  // namespace

namespace plugin {

bool MemoryRanOut() {
    return ranOut.load();
}

}  // namespace plugin

// Replaceable global allocation functions that never throw. When the heap and then the reserve
// are both exhausted there is nothing left to run on: that ends the process, as
// std::bad_alloc with nobody to catch it would have.
void* operator new(std::size_t size) {
    const std::size_t asked = size == 0 ? 1 : size;
    if (void* memory = std::malloc(asked)) return memory;
    if (void* memory = FromReserve(asked)) return memory;
    Unrecoverable();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* memory) noexcept {
    Free(memory);
}
void operator delete[](void* memory) noexcept {
    Free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    Free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    Free(memory);
}

namespace std {

// The out-of-line throw helpers the library's headers call (bits/functexcept.h).
void __throw_bad_alloc() {
    Unrecoverable();
}
void __throw_bad_array_new_length() {
    Unrecoverable();
}
void __throw_bad_function_call() {
    Unrecoverable();
}
void __throw_length_error(const char*) {
    Unrecoverable();
}
void __throw_out_of_range(const char*) {
    Unrecoverable();
}
void __throw_out_of_range_fmt(const char*, ...) {
    Unrecoverable();
}
void __throw_logic_error(const char*) {
    Unrecoverable();
}
void __throw_invalid_argument(const char*) {
    Unrecoverable();
}

}  // namespace std

// The MinGW start-up object applies the runtime pseudo-relocations of the image here, at the
// attach: the fixes that the linker leaves for data imported from a DLL without dllimport.
// The DLL imports no data, so there are none (TaxiService.ld fails the link otherwise), and
// the runtime's own relocator would only bring in its error printing and section walking.
extern "C" void _pei386_runtime_relocator() {}
