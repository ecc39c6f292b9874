#pragma once
// The names the settings file uses: of the actions (Hail, CursorLeft) and of the keys (E, Up,
// Space, Numpad1, F5, or a code such as 0x45). Any letter case, ASCII only: no locale at load.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "taxi/KeyMap.h"

namespace settings {

// The action's name in the settings file and the load report.
const char* ActionName(taxi::Action action);
std::optional<taxi::Action> ActionNamed(std::string_view name);

char Lower(char c);
bool SameName(std::string_view a, std::string_view b);

std::optional<std::uint8_t> KeyCodeNamed(std::string_view name);
// The name the settings file would use, "0x.." for a code without one.
std::string KeyName(std::uint8_t code);
// An action's keys or buttons, each by the name given (KeyName, PadNameText): "Up, W",
// "X (button 3), DpadUp"; "None" when it has none.
std::string NameList(std::span<const std::uint8_t> codes, std::string (*name)(std::uint8_t));

}  // namespace settings
