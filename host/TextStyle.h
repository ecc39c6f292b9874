#pragma once
// The host's text-style steps, by role. Their addresses live in the binding table; the
// order and the arguments in which the service calls them are the service's.

#include <cstdint>

namespace host {

enum class TextStyleStep : std::uint8_t {
    // Left-margin layout, no arguments.
    LeftMarginA,  // 0x501CB0
    LeftMarginB,  // 0x501D70
    LeftMarginC,  // 0x501C60
    // Centre layout.
    CentreA,      // 0x501C80, no arguments
    CentreB,      // 0x501C90, no arguments
    CentreWidth,  // 0x501CD0, float32
    // Common to every text.
    Begin,       // 0x501CF0, no arguments
    Scale,       // 0x501B80, float32 sx, float32 sy
    CommonA,     // 0x501DA0, no arguments
    CommonFlag,  // 0x501E70, int32
    BackColour,  // 0x501DE0, pointer to an Rgba
    StyleValue,  // 0x501DB0, 16-bit value passed as 32 bits, upper half zero
    Colour,      // 0x501BD0, pointer to an Rgba
};
inline constexpr int textStyleStepCount = 13;

const char* ToString(TextStyleStep step);

}  // namespace host
