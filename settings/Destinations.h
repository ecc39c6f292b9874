#pragma once
// One line of the [Destinations] section: a place of one's own, as the player writes it,
// to the catalogue's entry.
//
//   Lighthouse = Shoreside Vale, -1230.5, 80.25, 12, 90
//   name         island          x        y      z   heading in degrees

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "taxi/Catalogue.h"

namespace settings {

// The script command that sends a cab carries each coordinate in 1/16 units in 16 bits.
inline constexpr float lowestCoordinate = -2048.0f;
inline constexpr float highestCoordinate = 2047.9375f;
// The heights the game's ground and buildings lie between: a z outside is taken, with a
// word, since it is more likely a slip (x, y and z in another order) than a place.
inline constexpr float lowestGround = -100.0f;
inline constexpr float highestGround = 1000.0f;

// Why a line is no good, as little as its text needs: the text is made only when the report
// lists it, so that a file of thousands of bad lines costs no memory for each.
struct DestinationProblem {
    enum class Kind : std::uint8_t {
        NoName,         // nothing before the =
        NameTooLong,    // more than taxi::maxOwnNameLength characters
        NameNotAscii,   // a control character or a byte beyond ASCII
        NameTilde,      // a ~, where the game's text starts a formatting code
        NameStar,       // a * first, where the game's text prints nothing
        FieldCount,     // not five fields
        DecimalComma,   // a comma between two digits, as some locales write 1000,5
        NoIsland,       // the first field names no island
        NotANumber,     // a coordinate (axis) that is no plain decimal
        OutOfRange,     // a coordinate (axis) the cab's command cannot carry
        TooManyDigits,  // a coordinate (axis) with more digits than a float holds
        NoHeading,      // the heading is no number of degrees
    };
    Kind kind;
    int axis = 0;  // 0, 1, 2 for x, y, z
};

// The place, or why the line is no good (the line is then left out).
std::variant<taxi::OwnDestination, DestinationProblem> ReadDestination(std::string_view name,
                                                                       std::string_view value);
// What the report says of the line with that problem.
std::string DestinationProblemText(const DestinationProblem& problem, std::string_view name,
                                   std::string_view value);
// Both at once.
std::variant<taxi::OwnDestination, std::string> ParseDestination(std::string_view name,
                                                                 std::string_view value);

// The heading the player reads (degrees, any turn) as the cab is given it: radians in
// [0, 2 pi).
float HeadingRadians(double degrees);

// "staunton  island" and "Staunton Island" are the same words: letter case and the spaces
// between words are free.
bool SameWords(std::string_view a, std::string_view b);
std::optional<taxi::Island> IslandNamed(std::string_view name);

// A coordinate as the report shows it: with the fewest places that give the same float back,
// six at most: "-1230.5", "12", "1201.57".
std::string CoordinateText(float value);

}  // namespace settings
