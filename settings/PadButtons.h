#pragma once
// The controller's inputs by name, as the settings file writes them: the buttons by number
// (Button1 to Button16, as Windows numbers them), the d-pad's four directions, and the usual
// names of an Xbox pad's and a PlayStation pad's buttons for the numbers Windows gives them.
// They are the controller's own buttons: the game's controller setup does not move them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// A name the file may give, as its index in the table of names.
using PadName = std::uint8_t;
inline constexpr std::size_t padNameCount = 47;
constexpr bool IsPadName(std::uint8_t name) {
    return name < padNameCount;
}

// Any letter case; none for a name no input has.
std::optional<PadName> PadNameNamed(std::string_view name);
// The input (taxi::IsPadInput) a name stands for.
std::uint8_t PadInputOf(PadName name);
// The name as the table spells it: "X", "DpadUp".
const char* PadNameSpelling(PadName name);
// The name as the table spells it, and, for a pad family's name, its button's number:
// "X (button 3)", "Button3", "DpadUp".
std::string PadNameText(PadName name);
// The name an input has without a pad family: "Button7", "DpadUp"; nullptr for no input.
const char* PadInputName(std::uint8_t input);
// What a name no input has is, when it is one a player may well write: an Xbox pad's
// triggers, which Windows reports as an axis and not as buttons. Empty otherwise.
std::string PadNameProblem(std::string_view name);

}  // namespace settings
