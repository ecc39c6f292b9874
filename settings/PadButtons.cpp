/*
 * Translates controller button names to offsets and back by scanning one constant table, so both
 * directions agree. A name from either layout is accepted, but only the first layout's name is
 * given back: LB is read as 0x08 and reported as L1.
 */
#include "settings/PadButtons.h"

#include <array>

#include "settings/KeyNames.h"

namespace settings {

namespace {

struct Button {
    std::uint8_t offset;
    const char* name;  // the usual PlayStation layout's name, the one the log uses
    const char* xbox;  // the Xbox 360 layout's button in the same place
};

constexpr std::array<Button, 16> buttons{{
    {0x08, "L1", "LB"},
    {0x0A, "L2", "LT"},
    {0x0C, "R1", "RB"},
    {0x0E, "R2", "RT"},
    {0x10, "DpadUp", nullptr},
    {0x12, "DpadDown", nullptr},
    {0x14, "DpadLeft", nullptr},
    {0x16, "DpadRight", nullptr},
    {0x18, "Start", nullptr},
    {0x1A, "Select", "Back"},
    {0x1C, "Square", "X"},
    {0x1E, "Triangle", "Y"},
    {0x20, "Cross", "A"},
    {0x22, "Circle", "B"},
    {0x24, "L3", "LS"},
    {0x26, "R3", "RS"},
}};

// The null test comes first because the d-pad directions and Start have no second name, and a
// string_view cannot be built from a null pointer.
bool Same(std::string_view a, const char* b) {
    return b != nullptr && SameName(a, b);
}

}  // namespace

std::optional<std::uint8_t> PadButtonNamed(std::string_view name) {
    for (const Button& button : buttons) {
        if (Same(name, button.name) || Same(name, button.xbox)) {
            return button.offset;
        }
    }
    return std::nullopt;
}

const char* PadButtonName(std::uint8_t offset) {
    for (const Button& button : buttons) {
        if (button.offset == offset) return button.name;
    }
    return nullptr;
}

}  // namespace settings
