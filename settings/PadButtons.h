#pragma once
// The controller's buttons by name, as the settings file writes them, to the offset of the
// button's word in a controller state (0x08 ... 0x26). The names are the game's own buttons:
// which physical button feeds each is the game's controller setting.

#include <cstdint>
#include <optional>
#include <string_view>

namespace settings {

// Any letter case; a name of the usual PlayStation layout (L1, Cross) or its Xbox
// counterpart (LB, A).
std::optional<std::uint8_t> PadButtonNamed(std::string_view name);
// The first name of the button at that offset, nullptr for an offset no button has.
const char* PadButtonName(std::uint8_t offset);

}  // namespace settings
