#pragma once
// One string from many pieces, in one allocation. The load report and the settings build
// their lines from many small pieces; a chain of operator+ makes a temporary string, and its
// code, for each piece, which a plug-in loaded into someone else's game should not carry.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace host {

std::string Cat(std::initializer_list<std::string_view> pieces);

// "0x0048E49B" for (0x48E49B, 8): upper-case digits, at least the number given. Written out
// rather than through snprintf, which would bring MinGW's whole printf into the plug-in.
std::string Hex(std::uint32_t value, int digits);
// Decimal digits, at least the number given: "07" for (7, 2).
std::string Decimal(std::uint32_t value, int digits = 1);

}  // namespace host
