#pragma once
// The host's text-style steps, by role. Their addresses, which differ per build, live in the
// binding table; the order and the arguments in which the service calls them are the service's.

#include <cstdint>

namespace host {

enum class TextStyleStep : std::uint8_t {
    // Left-margin layout, no arguments.
    LeftMarginA,
    LeftMarginB,
    LeftMarginC,
    // Centre layout.
    CentreA,      // no arguments
    CentreB,      // no arguments
    CentreWidth,  // float32
    // Common to every text.
    Begin,       // no arguments
    Scale,       // float32 sx, float32 sy
    CommonA,     // no arguments
    CommonFlag,  // int32
    BackColour,  // pointer to an Rgba
    StyleValue,  // 16-bit value passed as 32 bits, upper half zero
    Colour,      // pointer to an Rgba
};
inline constexpr int textStyleStepCount = 13;

}  // namespace host
