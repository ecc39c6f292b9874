#pragma once
// The optional settings file beside the plug-in, from its text to plain data: the keys and
// the controller's buttons of each action, places of one's own, the fare's rate and whether
// the load report is written. Reading the file is the caller's business; this only parses
// what was read, so every bad input can be tried natively.
//
//   [Keys]
//   Hail = E
//   Menu = Up, W        one to four keys separated by commas, by name or code (0x57);
//                       None for no key
//   [Pad]
//   Hail = Button7      one or two buttons or d-pad directions separated by commas, by
//                       number or an Xbox or PlayStation pad's name (Back, L2); None for none
//   [Destinations]
//   Lighthouse = Shoreside Vale, -1230.5, 80.25, 12, 90    island, x, y, z, heading
//   [Fare]
//   PerTenUnits = 1     dollars for every ten units, 0 (free) to 100
//   [Log]
//   Enabled = yes       or no
//
// A line that begins with ; or # is a comment, and so is what follows a ; after a value.
// An entry that cannot be used is named among the problems with its line and value, and its
// action keeps its default keys or buttons, a place is left out, the fare stays as it was.
// Lines may end in CRLF, LF or CR alone (old Mac editors). Whatever the file holds, parsing
// it asks for a bounded amount of memory: a problem's text is made only when it is listed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/PadButtons.h"
#include "taxi/Arithmetic.h"
#include "taxi/Catalogue.h"
#include "taxi/KeyMap.h"

namespace settings {

// More is not a settings file: the caller reads no further and parses nothing.
inline constexpr std::size_t settingsSizeLimit = 64 * 1024;
// The load report names this many problems and counts the rest, so it stays a few lines.
inline constexpr std::size_t listedProblemLimit = 20;

struct SettingsProblem {
    std::size_t line;  // 1 for the first line; 0 for the file as a whole
    std::string text;
    friend bool operator==(const SettingsProblem&, const SettingsProblem&) = default;
};

// The fare's rate: its default is the input map's fare, and a player may go up to this.
inline constexpr std::int32_t highestFarePerTenUnits = 100;

using PadNames = taxi::CodeList<taxi::maxButtonsPerAction, IsPadName>;
// Each input of the map by its own name (Button7, DpadUp).
taxi::ActionMap<PadNames> OwnNames(const taxi::PadMap& buttons);

struct Settings {
    taxi::KeyMap keys = taxi::DefaultKeyMap();
    taxi::PadMap buttons = taxi::DefaultPadMap();
    // The names each action's inputs were given, in the order of buttons: the file's, or
    // the inputs' own names where the file set none.
    taxi::ActionMap<PadNames> buttonNames = OwnNames(buttons);
    // In file order, at most taxi::maxOwnDestinations.
    std::vector<taxi::OwnDestination> destinations;
    // Lines of [Destinations] there were, taken or not: the report speaks of them only then.
    std::size_t destinationLines = 0;
    std::int32_t farePerTenUnits = taxi::defaultFarePerTenUnits;
    bool writeLog = true;
    // In file order, the first listedProblemLimit of them; problemCount counts them all.
    std::vector<SettingsProblem> problems;
    std::size_t problemCount = 0;
};

Settings ParseSettings(std::string_view text);

}  // namespace settings
