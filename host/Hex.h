#pragma once
// Upper-case hexadecimal digits of a 32-bit value, in buffers of a fixed length: the load
// report's addresses, and the values of the process variables, which every copy of the
// plug-in of every release writes and reads in this one form. No allocation: the variables
// are read and written under the loader lock.

#include <cstdint>
#include <optional>

namespace host {

// How many digits the value needs: 1 for 0.
constexpr int HexDigitsOf(std::uint32_t value) {
    int count = 1;
    while ((value >>= 4) != 0) ++count;
    return count;
}

// The low count digits of the value into out[0, count), the most significant first.
template <class Char>
constexpr void WriteHex(std::uint32_t value, Char* out, int count) {
    for (int i = count - 1; i >= 0; --i, value >>= 4) {
        out[i] = static_cast<Char>("0123456789ABCDEF"[value & 0xFu]);
    }
}

// The value of the count digits at in; none when one of them is not an upper-case digit (a
// lower-case one included: no copy writes those).
template <class Char>
constexpr std::optional<std::uint32_t> ReadHex(const Char* in, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const Char c = in[i];
        std::uint32_t digit = 0;
        if (c >= Char('0') && c <= Char('9')) {
            digit = static_cast<std::uint32_t>(c - Char('0'));
        } else if (c >= Char('A') && c <= Char('F')) {
            digit = static_cast<std::uint32_t>(c - Char('A')) + 10;
        } else {
            return std::nullopt;
        }
        value = (value << 4) | digit;
    }
    return value;
}

}  // namespace host
