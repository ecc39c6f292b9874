// [Destinations]: a place of one's own as the settings file writes it, one line read to the
// place or to why not; the lines of a file taken in order, at most thirty-two, or left out with
// their line; and a place taken but likely not as it was meant.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "settings/Destinations.h"
#include "settings/Settings.h"
#include "tests/SettingsTexts.h"

namespace settings {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// ParseDestination returns either the place or a text saying why there is none. Spaces around the
// name and the fields are dropped, and the island is matched without regard to case or doubled
// spaces.
TEST(SettingsDestinations, ALineGivesThePlaceAsWritten) {
    const auto parsed = ParseDestination(" Lighthouse ", " shoreside  VALE, -1230.5, 80.25 ,12,90");
    // The message after the << is evaluated only when the check fails, and then the variant does
    // hold the text. Taking the string out of a good result would throw.
    ASSERT_TRUE(std::holds_alternative<taxi::OwnDestination>(parsed))
        << std::get<std::string>(parsed);
    const taxi::OwnDestination& place = std::get<taxi::OwnDestination>(parsed);
    EXPECT_STREQ(place.name.data(), "Lighthouse");
    EXPECT_EQ(place.island, taxi::Island::ShoresideVale);
    // The coordinates here have exact floats, so they can be compared with ==.
    EXPECT_EQ(place.x, -1230.5f);
    EXPECT_EQ(place.y, 80.25f);
    EXPECT_EQ(place.z, 12.0f);
    // The heading is written in degrees and kept in radians. The expected value is worked out in
    // double and rounded to float once at the end; rounding earlier could change the last bit, and
    // the comparison is exact.
    EXPECT_EQ(place.heading, static_cast<float>(90.0 * (3.14159265358979323846 / 180.0)));
}

TEST(SettingsDestinations, EdgesOfTheCoordinatesAndHeadings) {
    struct Case {
        const char* value;
        float x, heading;
    };
    // Both ends of the coordinate range are taken, and the upper one is a sixteenth below 2048.
    // Headings are brought into one turn: -90 becomes 270, 720.5 becomes 0.5 and 360 becomes 0.
    // 359.99999999 is below a whole turn in degrees, but its radians round to the float of a whole
    // turn, so it has to become 0 as well.
    const Case cases[] = {
        {"Portland, -2048, 0, 0, 0", -2048.0f, 0.0f},
        {"Portland, 2047.9375, 0, 0, 360", 2047.9375f, 0.0f},
        {"Portland, 0.1, 0, 0, -90", 0.1f,
         static_cast<float>(270.0 * (3.14159265358979323846 / 180.0))},
        {"Portland, +1000.000, 0, 0, 720.5", 1000.0f,
         static_cast<float>(0.5 * (3.14159265358979323846 / 180.0))},
        {"Portland, 0, 0, 0, 359.99999999", 0.0f, 0.0f},  // rounds to a whole turn
    };
    for (const Case& c : cases) {
        const auto parsed = ParseDestination("Pier", c.value);
        ASSERT_TRUE(std::holds_alternative<taxi::OwnDestination>(parsed)) << c.value;
        const taxi::OwnDestination& place = std::get<taxi::OwnDestination>(parsed);
        EXPECT_EQ(place.x, c.x) << c.value;
        EXPECT_EQ(place.heading, c.heading) << c.value;
        EXPECT_GE(place.heading, 0.0f) << c.value;
        // 6.2831855f is the float nearest to a whole turn. It must not come out itself, as it is
        // the same direction as 0.
        EXPECT_LT(place.heading, 6.2831855f) << c.value;
    }
}

// Every coordinate is the float nearest to what was written, as the C library's own
// conversion rounds it: up to nine digits, at any place, ties to even.
TEST(SettingsDestinations, ACoordinateIsTheNearestFloatToItsDecimal) {
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::string> written = {"2047.9375", "-2048",       "0.1",
                                        "1e0",       "0.000000001", "1234.56789",
                                        "-0.5",      "16777217",    "2047.99999"};
    for (int i = 0; i < 20000; ++i) {
        // From 0 to 9 decimal places, put into a number of at most nine digits.
        const int places = static_cast<int>(random() % 10);
        const std::uint32_t digits = random() % 1000000000u;
        std::string text = std::to_string(digits);
        if (places > 0) {
            // Zeros are put in front until there is one digit more than there are places, so that
            // a digit stands before the point. With digits 57 and 4 places, three zeros give
            // "00057", and the point makes it "0.0057". For a longer number the min makes the
            // count 0; without it the unsigned subtraction would wrap around.
            text.insert(
                0,
                static_cast<std::size_t>(places + 1) -
                    std::min<std::size_t>(text.size(), static_cast<std::size_t>(places + 1)),
                '0');
            text.insert(text.size() - static_cast<std::size_t>(places), ".");
        }
        if (random() % 2 == 0) text.insert(0, "-");
        written.push_back(text);
    }
    for (const std::string& x : written) {
        const float expected = std::strtof(x.c_str(), nullptr);
        // Numbers outside the map would be refused and have no float to compare, so they are
        // passed over. What counts is the rounded value: 2047.99999 becomes 2048 as a float and is
        // passed over too, as is 16777217.
        if (!(expected >= -2048.0f && expected <= 2047.9375f)) continue;
        const auto parsed = ParseDestination("Pier", "Portland, " + x + ", 0, 0, 0");
        // strtof reads this as 1, which is within range, so it gets this far. The parser differs
        // from the C library on purpose here: an exponent is not part of a coordinate.
        if (x == "1e0") {
            EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << "no exponents";
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<taxi::OwnDestination>(parsed))
            << x << ": " << std::get<std::string>(parsed);
        // Exact equality is meant: a parser that is off by one float in the last place fails.
        EXPECT_EQ(std::get<taxi::OwnDestination>(parsed).x, expected) << x;
    }
}

// Commas without spaces are a list all the same; a * after the first character and every
// other printable character make a name the game's text prints as it is.
TEST(SettingsDestinations, ListsWithoutSpacesAndNamesWithPunctuationAreTaken) {
    struct Case {
        const char* name;
        const char* value;
        float x, y, z;
    };
    // The first two rows have commas directly between digits, which must be read as separators
    // because the fields then come out as an island and four numbers. Compare "Portland, 1000,5,
    // -920, 12" in ALineThatFailsSaysWhy, where such a comma is taken for a decimal point.
    const Case cases[] = {
        {"Pier", "Portland,1000,920,12,90", 1000.0f, 920.0f, 12.0f},
        {"Pier", "Portland, 1000, -920,12,90", 1000.0f, -920.0f, 12.0f},
        {"Pier", "Portland, 1000.5, -920.25, 12, 90", 1000.5f, -920.25f, 12.0f},
        {"Joe's Bar & Grill (old)", "Portland, 1, 2, 3, 0", 1.0f, 2.0f, 3.0f},
        {"Five*Star", "Portland, 1, 2, 3, 0", 1.0f, 2.0f, 3.0f},
        {"Dr. Pepper's #1 Diner!", "Portland, 1, 2, 3, 0", 1.0f, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseDestination(c.name, c.value);
        ASSERT_TRUE(std::holds_alternative<taxi::OwnDestination>(parsed))
            << c.name << " = " << c.value << ": " << std::get<std::string>(parsed);
        const taxi::OwnDestination& place = std::get<taxi::OwnDestination>(parsed);
        // The name must come back unchanged, with its punctuation and case.
        EXPECT_STREQ(place.name.data(), c.name);
        EXPECT_EQ(place.x, c.x) << c.value;
        EXPECT_EQ(place.y, c.y) << c.value;
        EXPECT_EQ(place.z, c.z) << c.value;
    }
}

// The report shows each coordinate with the fewest places that read back as the same float:
// as the player wrote it, not as the float's own digits.
TEST(SettingsDestinations, ACoordinateIsShownWithTheFewestPlacesThatGiveItBack) {
    struct Case {
        float value;
        const char* text;
    };
    // The float for -1230.3 is really -1230.300048828125, but one decimal place is enough to get
    // the same float back. Minus zero loses its sign. The last two rows are where that rule ends:
    // 0.0000001 is too small for the places shown and becomes 0, and 1e7, far outside the range of
    // a coordinate, becomes a question mark.
    const Case cases[] = {
        {0.0f, "0"},
        {-0.0f, "0"},
        {12.0f, "12"},
        {-920.0f, "-920"},
        {1000.5f, "1000.5"},
        {-1230.3f, "-1230.3"},
        {80.25f, "80.25"},
        {0.1f, "0.1"},
        {2047.9375f, "2047.9375"},
        {-2048.0f, "-2048"},
        {0.00004f, "0.00004"},
        {-0.00006f, "-0.00006"},
        {1201.57f, "1201.57"},
        {-1386.56f, "-1386.56"},
        {0.0000001f, "0"},
        {1e7f, "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(CoordinateText(c.value), c.text) << c.value;
}

// The first fault met is the one reported. A fault in the value quotes the whole line and then the
// field; a fault in the name speaks of the name alone.
TEST(SettingsDestinations, ALineThatFailsSaysWhy) {
    struct Case {
        const char* name;
        const char* value;
        const char* problem;
    };
    // Too many digits before the point is a matter of range, as with 99999999999, while too many
    // after it has a message of its own. For a decimal comma the two halves are joined again and
    // written with a point, so "-1000,25" gives -1000.25. The long name has 41 characters and is
    // quoted with its first 40 and "...". The last name ends in two bytes outside ASCII, and each
    // is shown as one question mark.
    const Case cases[] = {
        {"Pier", "Portland, 2048, 0, 0, 0",
         "\"Pier\" = \"Portland, 2048, 0, 0, 0\": x \"2048\" is outside -2048 to 2047.9375"},
        {"Pier", "Portland, 0, -2048.01, 0, 0",
         "\"Pier\" = \"Portland, 0, -2048.01, 0, 0\": y \"-2048.01\" is outside -2048 to "
         "2047.9375"},
        {"Pier", "Portland, 0, 0, 1e3, 0",
         "\"Pier\" = \"Portland, 0, 0, 1e3, 0\": z \"1e3\" is not a number"},
        {"Pier", "Portland, 0, 0, 99999999999, 0",
         "\"Pier\" = \"Portland, 0, 0, 99999999999, 0\": z \"99999999999\" is outside -2048 to "
         "2047.9375"},
        {"Pier", "Portland, 0.1234567891, 0, 0, 0",
         "\"Pier\" = \"Portland, 0.1234567891, 0, 0, 0\": x \"0.1234567891\" has more digits than "
         "a "
         "coordinate holds (9 are plenty)"},
        {"Pier", "Portland, 1.5.2, 0, 0, 0",
         "\"Pier\" = \"Portland, 1.5.2, 0, 0, 0\": x \"1.5.2\" is not a number"},
        {"Pier", "Portland, -, 0, 0, 0",
         "\"Pier\" = \"Portland, -, 0, 0, 0\": x \"-\" is not a number"},
        {"Pier", "Portland, nan, 0, 0, 0",
         "\"Pier\" = \"Portland, nan, 0, 0, 0\": x \"nan\" is not a number"},
        {"Pier", "Portland, 0x10, 0, 0, 0",
         "\"Pier\" = \"Portland, 0x10, 0, 0, 0\": x \"0x10\" is not a number"},
        {"Pier", "Portland, 0, 0, 0, inf",
         "\"Pier\" = \"Portland, 0, 0, 0, inf\": the heading \"inf\" is not a number of degrees"},
        {"Pier", "Portland, 0, 0, 0, 1e9",
         "\"Pier\" = \"Portland, 0, 0, 0, 1e9\": the heading \"1e9\" is not a number of degrees"},
        {"Pier", "Portland, 1,5, 0, 0, 0",
         "\"Pier\" = \"Portland, 1,5, 0, 0, 0\": \"1,5\" has a comma for a decimal point; use "
         "a point for decimals: 1.5"},
        // The heading forgotten: five fields, but the one comma without a space is a decimal.
        {"Pier", "Portland, 1000,5, -920, 12",
         "\"Pier\" = \"Portland, 1000,5, -920, 12\": \"1000,5\" has a comma for a decimal "
         "point; use a point for decimals: 1000.5"},
        {"Pier", "Portland,-1000,25,-920,12,90",
         "\"Pier\" = \"Portland,-1000,25,-920,12,90\": \"-1000,25\" has a comma for a decimal "
         "point; use a point for decimals: -1000.25"},
        {"Joe~s Bar", "Portland, 0, 0, 0, 0",
         "the name \"Joe~s Bar\" holds a ~, which the game's text takes for the start of a "
         "formatting code (write the name without it)"},
        {"Bar~", "Portland, 0, 0, 0, 0",
         "the name \"Bar~\" holds a ~, which the game's text takes for the start of a "
         "formatting code (write the name without it)"},
        {"*Star", "Portland, 0, 0, 0, 0",
         "the name \"*Star\" begins with *, and the game prints nothing of a text that begins "
         "so (write the name without it)"},
        {"Pier", "Portland, 0, 0, 0",
         "\"Pier\" = \"Portland, 0, 0, 0\": give island, x, y, z, heading, separated by commas "
         "(for example Portland, 1000, -300, 10, 90)"},
        {"Pier", "Staunton, 0, 0, 0, 0",
         "\"Pier\" = \"Staunton, 0, 0, 0, 0\": no island is called \"Staunton\" (Portland, "
         "Staunton Island or Shoreside Vale)"},
        {"Pier", "StauntonIsland, 0, 0, 0, 0",
         "\"Pier\" = \"StauntonIsland, 0, 0, 0, 0\": no island is called \"StauntonIsland\" "
         "(Portland, Staunton Island or Shoreside Vale)"},
        {"", "Portland, 0, 0, 0, 0", "the place has no name before the ="},
        {"A name of forty-one characters, one over!", "Portland, 0, 0, 0, 0",
         "the name \"A name of forty-one characters, one over...\" is longer than 40 characters"},
        {"Caf\xC3\xA9", "Portland, 0, 0, 0, 0",
         "the name \"Caf??\" holds a character that is not plain ASCII (letters, digits, "
         "punctuation and spaces)"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseDestination(c.name, c.value);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.name << " = " << c.value;
        // There is no line number and no "; left out" at this level; ParseSettings adds them, as
        // the next test shows.
        EXPECT_EQ(std::get<std::string>(parsed), c.problem);
    }
}

// A refused line does not stop the ones after it: Pier is taken although Far before it was not,
// and it moves up to index 1. The remark after the ; on its line is not part of the heading.
TEST(SettingsDestinations, DestinationLinesAreTakenInOrderOrLeftOutWithTheirLine) {
    const Settings settings = ParseSettings(
        "[Destinations]\n"
        "Lighthouse = Shoreside Vale, -1230.5, 80.25, 12, 90\n"
        "Far = Portland, 3000, 0, 0, 0\n"
        "Pier = portland, 1000, -920, 12, 180 ; by the water\n"
        "Nowhere = Liberty, 0, 0, 0, 0\n");
    ASSERT_EQ(settings.destinations.size(), 2u);
    EXPECT_STREQ(settings.destinations[0].name.data(), "Lighthouse");
    EXPECT_EQ(settings.destinations[0].island, taxi::Island::ShoresideVale);
    EXPECT_STREQ(settings.destinations[1].name.data(), "Pier");
    EXPECT_EQ(settings.destinations[1].island, taxi::Island::Portland);
    EXPECT_EQ(settings.destinations[1].y, -920.0f);
    // Refused lines are counted as well: two taken and two left out make 4.
    EXPECT_EQ(settings.destinationLines, 4u);
    EXPECT_THAT(Texts(settings),
                ElementsAre("line 3: \"Far\" = \"Portland, 3000, 0, 0, 0\": x \"3000\" is outside "
                            "-2048 to 2047.9375; left out",
                            "line 5: \"Nowhere\" = \"Liberty, 0, 0, 0, 0\": no island is called "
                            "\"Liberty\" (Portland, Staunton Island or Shoreside Vale); left out"));

    // Thirty-two at most: the thirty-third is named and left out.
    std::string many = "[Destinations]\n";
    for (int i = 0; i < 33; ++i) many += "Place " + std::to_string(i) + " = Portland, 1, 2, 3, 0\n";
    const Settings full = ParseSettings(many);
    EXPECT_EQ(full.destinations.size(), static_cast<std::size_t>(taxi::maxOwnDestinations));
    EXPECT_THAT(Texts(full),
                ElementsAre("line 34: \"Place 32\": more than 32 places of one's own; left out"));
}

// Checks two things for each row: that the places are kept, and that the notices are exactly those
// listed, with their lines.
TEST(SettingsDestinations, APlaceTakenButLikelyNotAsMeantIsNamedAndStillAdded) {
    struct Case {
        const char* lines;  // under [Destinations]
        std::size_t added;
        std::vector<std::string> notices;
    };
    const Case cases[] = {
        {"Pier = Portland, 1000, 12, -920, 90",
         1,
         {"line 2: \"Pier\": z -920 lies below -100, off the map (x, y and z in that order?); "
          "added all the same"}},
        {"Roof = Portland, 1000, -920, 1000.5, 90",
         1,
         {"line 2: \"Roof\": z 1000.5 lies above 1000, off the map (x, y and z in that order?); "
          "added all the same"}},
        {"Low = Portland, 1, 2, -100, 0\nHigh = Portland, 1, 2, 1000, 0", 2, {}},
        {"Pier = Portland, 1, 2, 3, 0\nPier = Staunton Island, 1, 2, 3, 0", 2, {}},
        {"Pier = Portland, 1, 2, 3, 0\n\nthe  PIER = portland, 5, 6, 7, 0\nPier = Portland, 1, "
         "2, 3, 0",
         3,
         {"line 5: \"Pier\" (Portland) is added on line 2 already; the menu shows it twice; "
          "added all the same"}},
        {"Ammu-Nation = Portland, 1, 2, 3, 0",
         1,
         {"line 2: \"Ammu-Nation\" is the name of one of the game's own places, Ammu-Nation "
          "(Portland); added all the same"}},
        {"kenji's  casino = Portland, 1, 2, 3, 0",
         1,
         {"line 2: \"kenji's  casino\" is the name of one of the game's own places, Kenji's "
          "Casino (Staunton Island); added all the same"}},
        {"Pier (Portland) = Portland, 1, 2, 3, 0",
         1,
         {"line 2: the name \"Pier (Portland)\" ends in an island; the menu adds \"(Portland)\" "
          "itself; added all the same"}},
        {"Pier (staunton  island) = Portland, 1, 2, 3, 0",
         1,
         {"line 2: the name \"Pier (staunton  island)\" ends in an island; the menu adds "
          "\"(Portland)\" itself; added all the same"}},
        {"Pier (old) = Portland, 1, 2, 3, 0\nCallahan Point = Portland, 1, 2, 3, 0", 2, {}},
    };
    for (const Case& c : cases) {
        const Settings settings = ParseSettings(std::string("[Destinations]\n") + c.lines + "\n");
        // Checked apart from the texts, since a place could be dropped while its notice still read
        // the same.
        EXPECT_EQ(settings.destinations.size(), c.added) << c.lines;
        EXPECT_THAT(Texts(settings), ElementsAreArray(c.notices)) << c.lines;
    }
}

}  // namespace
}  // namespace settings
