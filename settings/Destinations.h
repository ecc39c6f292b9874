#pragma once
// One line of the [Destinations] section: a place of one's own, as the player writes it,
// to the catalogue's entry.
//
//   Lighthouse = Shoreside Vale, -1230.5, 80.25, 12, 90
//   name         island          x        y      z   heading in degrees

#include <string>
#include <string_view>
#include <variant>

#include "taxi/Catalogue.h"

namespace settings {

// The script command that sends a cab carries each coordinate in 1/16 units in 16 bits.
inline constexpr float lowestCoordinate = -2048.0f;
inline constexpr float highestCoordinate = 2047.9375f;

// The place, or why the line is no good (the line is then left out).
std::variant<taxi::OwnDestination, std::string> ParseDestination(std::string_view name,
                                                                 std::string_view value);

// The heading the player reads (degrees, any turn) as the cab is given it: radians in
// [0, 2 pi).
float HeadingRadians(double degrees);

}  // namespace settings
