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

// Takes ints so that a table row can use plain numbers; each is narrowed to a byte, so inputs must
// lie in 0 to 255. An empty list gives what None must give.
ActionButtons Buttons(std::initializer_list<int> inputs) {
    ActionButtons buttons;
    for (int input : inputs) buttons.Add(static_cast<std::uint8_t>(input));
    return buttons;
}

// By number, by the d-pad's names, and by an Xbox pad's or a PlayStation pad's names for the
// numbers Windows gives their buttons.
TEST(SettingsSections, PadLinesGiveTheirButtonsOrSayWhyNot) {
    struct Case {
        const char* line;
        // The action looked at afterwards. For "Hial = R1", which names no action, it is Hail, to
        // show that the misspelt line did not touch it.
        Action action;
        ActionButtons buttons;  // in force after the line
        // Empty for a line taken without remark. A shared button fills this although the line is
        // taken: "Hold = X" puts button 3 in force and gives one notice.
        std::vector<std::string> problems;
    };
    // Hail's default, which a refused Hail line must leave in force. A line is refused whole:
    // "Hail = rt, A" does not fall back to A alone.
    const ActionButtons button7 = Buttons({7});
    // A name's number depends on the pad it comes from: Square and A are both 1, Triangle and Y
    // both 4. The d-pad's directions have numbers as well, up 17 and right 20, yet Button17 is
    // refused: that input goes by DpadUp.
    const Case cases[] = {
        {"Hail = Button12", Action::Hail, Buttons({12}), {}},
        {"Hail = L2", Action::Hail, Buttons({7}), {}},
        {"hail = back, dpadup", Action::Hail, Buttons({7, 17}), {}},
        {"CursorRight = RB, DpadRight", Action::CursorRight, Buttons({6, 20}), {}},
        {"Menu = Triangle", Action::Menu, Buttons({4}), {}},
        {"Menu = Y", Action::Menu, Buttons({4}), {}},
        {"RideKey1 = Touchpad", Action::RideKey1, Buttons({14}), {}},
        {"RideKey2 = Create, View", Action::RideKey2, Buttons({9, 7}), {}},
        {"Skip = None", Action::Skip, Buttons({}), {}},
        // One button by two names is one button.
        {"Hail = Button3, X", Action::Hail, Buttons({3}), {}},
        {"Hail = Square, A", Action::Hail, Buttons({1}), {}},
        {"Hail = LT",
         Action::Hail,
         button7,
         {"line 2: Hail = \"LT\": LT is an Xbox pad's trigger, which Windows reports as an axis, "
          "not as a button; the triggers cannot be set; Hail keeps Button7"}},
        {"Hail = rt, A",
         Action::Hail,
         button7,
         {"line 2: Hail = \"rt, A\": RT is an Xbox pad's trigger, which Windows reports as an "
          "axis, not as a button; the triggers cannot be set; Hail keeps Button7"}},
        {"Hail = Turbo",
         Action::Hail,
         button7,
         {"line 2: Hail = \"Turbo\": no button is called \"Turbo\"; Hail keeps Button7"}},
        {"Hail = Select",
         Action::Hail,
         button7,
         {"line 2: Hail = \"Select\": no button is called \"Select\"; Hail keeps Button7"}},
        {"Hail = Button17",
         Action::Hail,
         button7,
         {"line 2: Hail = \"Button17\": no button is called \"Button17\"; Hail keeps Button7"}},
        {"Hail = R1, R2, L2",
         Action::Hail,
         button7,
         {"line 2: Hail = \"R1, R2, L2\": more than 2 buttons; Hail keeps Button7"}},
        {"Hail = R1 R2",
         Action::Hail,
         button7,
         {"line 2: Hail = \"R1 R2\": separate buttons with commas: \"R1, R2\"; Hail keeps "
          "Button7"}},
        {"Hail = R1,",
         Action::Hail,
         button7,
         {"line 2: Hail = \"R1,\": a comma with no button after it; Hail keeps Button7"}},
        {"Hail =",
         Action::Hail,
         button7,
         {"line 2: Hail is empty (None for no button); Hail keeps Button7"}},
        {"Hail = None, R1",
         Action::Hail,
         button7,
         {"line 2: Hail = \"None, R1\": None goes alone; Hail keeps Button7"}},
        {"Hial = R1",
         Action::Hail,
         button7,
         {"line 2: unknown setting \"Hial\" in [Pad]; the settings there are Hail, Menu, "
          "CursorLeft, CursorRight, Confirm, Skip, Hold, RideKey1, RideKey2"}},
        // An input shared by two actions in the cab is pointed out, at the later line,
        // whatever name it was given.
        {"Hold = Button3",
         Action::Hold,
         Buttons({3}),
         {"line 2: button 3 is set for both Skip and Hold (line 2); in the cab Skip goes first"}},
        {"Hold = X",
         Action::Hold,
         Buttons({3}),
         {"line 2: button 3 is set for both Skip and Hold (line 2); in the cab Skip goes first"}},
        {"Confirm = DpadUp",
         Action::Confirm,
         Buttons({17}),
         {"line 2: d-pad up is set for both Menu and Confirm (line 2); in the cab Menu goes "
          "first"}},
    };
    for (const Case& c : cases) {
        const Settings settings = ParseSettings(std::string("[Pad]\n") + c.line + "\n");
        EXPECT_TRUE(settings.buttons[c.action] == c.buttons) << c.line;
        EXPECT_THAT(Texts(settings), ElementsAreArray(c.problems)) << c.line;
        // Both sections use the same action names, so a [Pad] line that landed in the key map
        // would show here.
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
    // Stops the test on a wrong count, since the checks below index the first two entries.
    ASSERT_EQ(settings.destinations.size(), 2u);
    EXPECT_STREQ(settings.destinations[0].name.data(), "Lighthouse");
    EXPECT_EQ(settings.destinations[0].island, taxi::Island::ShoresideVale);
    EXPECT_STREQ(settings.destinations[1].name.data(), "Pier");
    EXPECT_EQ(settings.destinations[1].island, taxi::Island::Portland);
    EXPECT_EQ(settings.destinations[1].y, -920.0f);
    // Counts the refused lines as well: four written, two taken.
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
    // The 33 in the loop and the 32 in the message go with this constant; changing it means
    // changing both.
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
    // Both ends of the range are here with the value just past each: 0 and -1, 100 and 101.
    // Leading zeros are accepted, so 007 is 7. A refused value leaves the default rate of 1.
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
        // No line end follows the value, so each row also covers a last line that stops at the end
        // of the text.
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
    // Runs the whole path from file text to report lines, so a change in either ParseSettings or
    // SettingsReport can fail this test.
    const auto report = [](const char* text) {
        std::vector<std::string> lines =
            SettingsReport("TaxiService.ini", SettingsFile::Read, ParseSettings(text), true);
        // From the buttons on: the lines before are the settings' and keys' own.
        const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("buttons:");
        });
        // Without a buttons line the iterator would be end() and the result empty, so the
        // expectations would fail rather than read past the end.
        return std::vector<std::string>(at, lines.end());
    };
    const std::string defaultButtons =
        "buttons: Hail = Button7; Menu = DpadUp; CursorLeft = DpadLeft; CursorRight = DpadRight; "
        "Confirm = DpadDown; Skip = Button3; Hold = Button1; RideKey1 = None; RideKey2 = None";
    EXPECT_THAT(report(""), ElementsAre(defaultButtons));
    EXPECT_THAT(report("[Fare]\nPerTenUnits = 1\n"), ElementsAre(defaultButtons))
        << "the default fare says nothing";
    // Each input by the name the file gave it, with its number when that is a pad's name.
    EXPECT_THAT(report("[Pad]\nHail = x, Cross\nSkip = None\nHold = Button9\n[Fare]\n"
                       "PerTenUnits = 3\n"),
                ElementsAre("buttons: Hail = X (button 3), Cross (button 2); Menu = DpadUp; "
                            "CursorLeft = DpadLeft; CursorRight = DpadRight; Confirm = DpadDown; "
                            "Skip = None; Hold = Button9; RideKey1 = None; RideKey2 = None",
                            "fare: $3 for every ten units"));
    // A line that cannot be used keeps the names in force.
    const Settings kept = ParseSettings("[Pad]\nMenu = Triangle\n[Pad]\nMenu = Turbo\n");
    // The second Menu line is refused as a repeat, and its value gets no problem of its own
    // although no button is called Turbo.
    EXPECT_THAT(Texts(kept), ElementsAre("line 4: Menu is set again (first on line 2); line 2 "
                                         "counts"));
    // A fare of 0 is worded as free, not as $0, and the places keep the file's order.
    EXPECT_THAT(report("[Destinations]\nLighthouse = Shoreside Vale, 1, 2, 3, 0\nPier = "
                       "Portland, 1, 2, 3, 0\n[Fare]\nPerTenUnits = 0\n"),
                ElementsAre(defaultButtons,
                            "destinations: 2 added: Lighthouse (Shoreside Vale) at 1, 2, 3; Pier "
                            "(Portland) at 1, 2, 3",
                            "fare: free"));
    // A section whose one place was refused still gets a destinations line, whereas the empty text
    // above gets none.
    EXPECT_THAT(report("[Destinations]\nFar = Portland, 3000, 0, 0, 0\n"),
                ElementsAre(defaultButtons, "destinations: none added"));
}

}  // namespace
}  // namespace settings
