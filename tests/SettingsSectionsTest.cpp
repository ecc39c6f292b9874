// The settings file's [Pad], [Destinations] and [Fare]: what a player may write, what becomes
// of a line the plug-in cannot use, and what the report says of them. One table a section.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace settings {
namespace {

using taxi::Action;
using taxi::ActionButtons;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<std::string> Texts(const Settings& settings) {
    std::vector<std::string> texts;
    for (const SettingsProblem& p : settings.problems) {
        texts.push_back(p.line == 0 ? p.text : "line " + std::to_string(p.line) + ": " + p.text);
    }
    return texts;
}

ActionButtons Buttons(std::initializer_list<int> offsets) {
    ActionButtons buttons;
    for (int offset : offsets) buttons.Add(static_cast<std::uint8_t>(offset));
    return buttons;
}

TEST(SettingsSections, PadLinesGiveTheirButtonsOrSayWhyNot) {
    struct Case {
        const char* line;
        Action action;
        ActionButtons buttons;  // in force after the line
        std::vector<std::string> problems;
    };
    const ActionButtons l1 = Buttons({0x08});
    const Case cases[] = {
        {"Hail = R1", Action::Hail, Buttons({0x0C}), {}},
        {"hail = rb, cross", Action::Hail, Buttons({0x0C, 0x20}), {}},
        {"RideKey1 = L3", Action::RideKey1, Buttons({0x24}), {}},
        {"Skip = None", Action::Skip, Buttons({}), {}},
        {"Hail = R1, R1", Action::Hail, Buttons({0x0C}), {}},  // once is enough
        {"Hail = Turbo",
         Action::Hail,
         l1,
         {"line 2: Hail = \"Turbo\": no button is called \"Turbo\"; Hail keeps L1"}},
        {"Hail = R1, R2, L2",
         Action::Hail,
         l1,
         {"line 2: Hail = \"R1, R2, L2\": more than 2 buttons; Hail keeps L1"}},
        {"Hail = R1 R2",
         Action::Hail,
         l1,
         {"line 2: Hail = \"R1 R2\": separate buttons with commas: \"R1, R2\"; Hail keeps L1"}},
        {"Hail = R1,",
         Action::Hail,
         l1,
         {"line 2: Hail = \"R1,\": a comma with no button after it; Hail keeps L1"}},
        {"Hail =", Action::Hail, l1, {"line 2: Hail is empty (None for no button); Hail keeps L1"}},
        {"Hail = None, R1",
         Action::Hail,
         l1,
         {"line 2: Hail = \"None, R1\": None goes alone; Hail keeps L1"}},
        {"Hial = R1",
         Action::Hail,
         l1,
         {"line 2: unknown setting \"Hial\" in [Pad]; the settings there are Hail, Menu, "
          "CursorLeft, CursorRight, Confirm, Skip, Hold, RideKey1, RideKey2"}},
        // A button shared by two actions in the cab is pointed out, at the later line.
        {"Hold = Square",
         Action::Hold,
         Buttons({0x1C}),
         {"line 2: the button Square is set for both Skip and Hold (line 2); in the cab Skip "
          "goes first"}},
    };
    for (const Case& c : cases) {
        const Settings settings = ParseSettings(std::string("[Pad]\n") + c.line + "\n");
        EXPECT_TRUE(settings.buttons[c.action] == c.buttons) << c.line;
        EXPECT_THAT(Texts(settings), ElementsAreArray(c.problems)) << c.line;
        EXPECT_TRUE(settings.keys == taxi::DefaultKeyMap()) << "the keys are another section's";
    }
}

TEST(SettingsSections, DestinationLinesAreTakenInOrderOrLeftOutWithTheirLine) {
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

TEST(SettingsSections, TheFareTakesAWholeNumberFromZeroToAHundred) {
    struct Case {
        const char* value;
        std::int32_t rate;
        const char* problem;  // nullptr: none
    };
    const Case cases[] = {
        {"0", 0, nullptr},
        {"3", 3, nullptr},
        {"100", 100, nullptr},
        {"007", 7, nullptr},
        {"101", 1,
         "line 2: PerTenUnits = \"101\": not a whole number from 0 to 100; the fare "
         "stays 1 for every ten units"},
        {"-1", 1,
         "line 2: PerTenUnits = \"-1\": not a whole number from 0 to 100; the fare "
         "stays 1 for every ten units"},
        {"2.5", 1,
         "line 2: PerTenUnits = \"2.5\": not a whole number from 0 to 100; the fare "
         "stays 1 for every ten units"},
        {"", 1,
         "line 2: PerTenUnits = \"\": not a whole number from 0 to 100; the fare stays 1 "
         "for every ten units"},
        {"1000000", 1,
         "line 2: PerTenUnits = \"1000000\": not a whole number from 0 to 100; the "
         "fare stays 1 for every ten units"},
    };
    for (const Case& c : cases) {
        const Settings settings = ParseSettings(std::string("[Fare]\nPerTenUnits = ") + c.value);
        EXPECT_EQ(settings.farePerTenUnits, c.rate) << c.value;
        if (c.problem == nullptr) {
            EXPECT_THAT(Texts(settings), IsEmpty()) << c.value;
        } else {
            EXPECT_THAT(Texts(settings), ElementsAre(c.problem));
        }
    }
    EXPECT_THAT(Texts(ParseSettings("[Fare]\nPerTenUnits = 2\nPerTenUnits = 5\nRate = 1\n")),
                ElementsAre("line 3: PerTenUnits is set again (first on line 2); line 2 counts",
                            "line 4: unknown setting \"Rate\" in [Fare]; the setting there is "
                            "PerTenUnits"));
}

TEST(SettingsSections, TheReportListsTheButtonsThePlacesAndAFareNotTheDefault) {
    const auto report = [](const char* text) {
        std::vector<std::string> lines =
            SettingsReport("TaxiService.ini", SettingsFile::Read, ParseSettings(text));
        // From the buttons on: the lines before are the settings' and keys' own.
        const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("buttons:");
        });
        return std::vector<std::string>(at, lines.end());
    };
    const std::string defaultButtons =
        "buttons: Hail = L1; Menu = DpadUp; CursorLeft = DpadLeft; CursorRight = DpadRight; "
        "Confirm = DpadDown; Skip = Square; Hold = Circle; RideKey1 = None; RideKey2 = None";
    EXPECT_THAT(report(""), ElementsAre(defaultButtons));
    EXPECT_THAT(report("[Fare]\nPerTenUnits = 1\n"), ElementsAre(defaultButtons))
        << "the default fare says nothing";
    EXPECT_THAT(report("[Pad]\nHail = R1, Cross\nSkip = None\n[Fare]\nPerTenUnits = 3\n"),
                ElementsAre("buttons: Hail = R1, Cross; Menu = DpadUp; CursorLeft = DpadLeft; "
                            "CursorRight = DpadRight; Confirm = DpadDown; Skip = None; Hold = "
                            "Circle; RideKey1 = None; RideKey2 = None",
                            "fare: $3 for every ten units"));
    EXPECT_THAT(report("[Destinations]\nLighthouse = Shoreside Vale, 1, 2, 3, 0\nPier = "
                       "Portland, 1, 2, 3, 0\n[Fare]\nPerTenUnits = 0\n"),
                ElementsAre(defaultButtons,
                            "destinations: 2 added: Lighthouse (Shoreside Vale) at 1, 2, 3; Pier "
                            "(Portland) at 1, 2, 3",
                            "fare: free"));
    EXPECT_THAT(report("[Destinations]\nFar = Portland, 3000, 0, 0, 0\n"),
                ElementsAre(defaultButtons, "destinations: none added"));
}

}  // namespace
}  // namespace settings
