// The C++ runtime's throw points, for a DLL without exceptions. The static runtime would throw
// from these; with no unwind tables registered (see CMakeLists.txt) a throw finds no handler
// and ends in std::terminate, after bringing in the whole unwinder, thread-local storage and
// the threads library's mutexes, which leave kernel handles behind at every unload. None of
// them is reachable in the service as built (every index is checked, every std::function
// holds a target, the containers stay tiny); should one be reached anyway, the process ends
// here, as the unhandled exception would have ended it, without unwinding anything.
//
// The library functions below replace the ones in libstdc++.a: a static link takes the
// definition it finds in the DLL's own objects first.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void Unrecoverable() {
    std::abort();
}

}  // namespace

// Replaceable global allocation functions that never throw: out of memory is unrecoverable
// for us, as std::bad_alloc with nobody to catch it was.
void* operator new(std::size_t size) {
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    Unrecoverable();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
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
