// The load report's lines about the settings: what became of the file and where it was looked
// for, what the other folder an ASI loader reads holds, the problems (the first twenty listed,
// the rest counted), and what is in force: the keys, the buttons, the places added and a fare
// that is not the default.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "report/SettingsReport.h"
#include "settings/Settings.h"
#include "tests/SettingsTexts.h"

namespace report {
namespace {

using settings::Keys;
using settings::listedProblemLimit;
using settings::ParseSettings;
using settings::Settings;
using settings::settingsSizeLimit;
using settings::Texts;
using taxi::Action;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(SettingsReport, TheReportSaysWhatBecameOfTheFileAndTheKeysInForce) {
    const std::string defaultKeys =
        "keys: Hail = E; Menu = Up, W; CursorLeft = Left, A; CursorRight = Right, D; "
        "Confirm = Down, S; Skip = G; Hold = Space; RideKey1 = 1, Numpad1; RideKey2 = 2, Numpad2";
    const std::string defaultButtons =
        "buttons: Hail = Button7; Menu = DpadUp; CursorLeft = DpadLeft; CursorRight = DpadRight; "
        "Confirm = DpadDown; Skip = Button3; Hold = Button1; RideKey1 = None; RideKey2 = None";
    EXPECT_THAT(
        SettingsReport("TaxiService.ini", SettingsFile::Missing, Settings{}, true),
        ElementsAre("settings: no TaxiService.ini, default keys", defaultKeys, defaultButtons));
    EXPECT_THAT(SettingsReport("Taxi.ini", SettingsFile::TooLarge, Settings{}, true),
                ElementsAre("settings: Taxi.ini is larger than 65536 bytes; not read, default keys",
                            defaultKeys, defaultButtons));
    EXPECT_THAT(
        SettingsReport("TaxiService.ini", SettingsFile::MissingTxt, Settings{}, true),
        ElementsAre("settings: no TaxiService.ini, default keys; but TaxiService.ini.txt is "
                    "there: its name ends in a hidden .txt extension; rename it to TaxiService.ini",
                    defaultKeys, defaultButtons));
    EXPECT_THAT(SettingsReport("TaxiService.ini", SettingsFile::Unreadable, Settings{}, true),
                ElementsAre("settings: TaxiService.ini cannot be read; default keys", defaultKeys,
                            defaultButtons));

    const Settings settings = ParseSettings("[Keys]\nHail = F, Numpad5\nSkip = Q!\nHold = None\n");
    EXPECT_THAT(
        SettingsReport("TaxiService.ini", SettingsFile::Read, settings, true),
        ElementsAre("settings: TaxiService.ini read, 1 problem",
                    "settings: TaxiService.ini line 3: Skip = \"Q!\": no key is called \"Q!\"; "
                    "Skip keeps G",
                    "keys: Hail = F, Numpad5; Menu = Up, W; CursorLeft = Left, A; "
                    "CursorRight = Right, D; Confirm = Down, S; Skip = G; Hold = None; "
                    "RideKey1 = 1, Numpad1; RideKey2 = 2, Numpad2",
                    defaultButtons));
    EXPECT_EQ(SettingsReport("TaxiService.ini", SettingsFile::Read, ParseSettings(""), true)[0],
              "settings: TaxiService.ini read, no problems");
    // Buttons that do not reach the service are not listed.
    EXPECT_THAT(SettingsReport("TaxiService.ini", SettingsFile::Missing, Settings{}, false),
                ElementsAre("settings: no TaxiService.ini, default keys", defaultKeys));
}

// Where the report says the settings file was looked for, and what the other of the game
// folder and scripts\ holds of this copy's names.
TEST(SettingsReport, TheReportSaysWhereItLookedAndWhatTheOtherFolderHolds) {
    struct Case {
        const char* what;
        SettingsFile file;
        SettingsFolders folders;
        std::vector<std::string> lines;  // before the keys
    };
    const std::string scripts = "C:\\Games\\scripts";
    const std::string game = "C:\\Games";
    const Case cases[] = {
        {"nothing there",
         SettingsFile::Missing,
         {scripts, game, false, "", ""},
         {"settings: no TaxiService.ini in C:\\Games\\scripts, default keys"}},
        {"in neither folder",
         SettingsFile::Missing,
         {"D:\\Mods", "", false, "", ""},
         {"settings: no TaxiService.ini in D:\\Mods, default keys"}},
        {"folder not known",
         SettingsFile::Missing,
         {},
         {"settings: no TaxiService.ini, default keys"}},
        {"the file in the game folder, none here",
         SettingsFile::Missing,
         {scripts, game, false, game + "\\TaxiService.ini", ""},
         {"settings: no TaxiService.ini in C:\\Games\\scripts, default keys",
          "also: C:\\Games\\TaxiService.ini, in the game folder, is not read: this copy reads "
          "only the TaxiService.ini beside it, in C:\\Games\\scripts; move the file there"}},
        {"the file in scripts\\, one here too",
         SettingsFile::Read,
         {game, scripts, true, scripts + "\\TaxiService.ini", ""},
         {"settings: TaxiService.ini read, no problems",
          "also: C:\\Games\\scripts\\TaxiService.ini, in scripts\\, is not read: this copy reads "
          "only the TaxiService.ini beside it, in C:\\Games; keep one of the two"}},
        {"a second copy in scripts\\",
         SettingsFile::Read,
         {game, scripts, true, "", scripts + "\\TaxiService.asi"},
         {"settings: TaxiService.ini read, no problems",
          "also: a second copy of the plug-in lies in scripts\\: C:\\Games\\scripts\\"
          "TaxiService.asi; an ASI loader may load either: keep one copy, with your settings "
          "file beside it"}},
        {"a second copy in the game folder with its settings",
         SettingsFile::MissingTxt,
         {scripts, game, false, game + "\\TaxiService.ini", game + "\\TaxiService.asi"},
         {"settings: no TaxiService.ini in C:\\Games\\scripts, default keys; but "
          "TaxiService.ini.txt is there: its name ends in a hidden .txt extension; rename it to "
          "TaxiService.ini",
          "also: a second copy of the plug-in lies in the game folder: C:\\Games\\TaxiService.asi, "
          "with a TaxiService.ini of its own that this copy does not read; an ASI loader may "
          "load either: keep one copy, with your settings file beside it"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines =
            SettingsReport("TaxiService.ini", c.file, ParseSettings(""), true, c.folders);
        lines.resize(lines.size() - 2);  // the keys and the buttons
        EXPECT_THAT(lines, ElementsAreArray(c.lines)) << c.what;
    }
}

TEST(SettingsReport, TheReportListsTheButtonsThePlacesAndAFareNotTheDefault) {
    const auto report = [](const char* text) {
        std::vector<std::string> lines =
            SettingsReport("TaxiService.ini", SettingsFile::Read, ParseSettings(text), true);
        // From the buttons on: the lines before are the settings' and keys' own.
        const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("buttons:");
        });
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
    EXPECT_THAT(Texts(kept), ElementsAre("line 4: Menu is set again (first on line 2); line 2 "
                                         "counts"));
    EXPECT_THAT(report("[Destinations]\nLighthouse = Shoreside Vale, 1, 2, 3, 0\nPier = "
                       "Portland, 1, 2, 3, 0\n[Fare]\nPerTenUnits = 0\n"),
                ElementsAre(defaultButtons,
                            "destinations: 2 added: Lighthouse (Shoreside Vale) at 1, 2, 3; Pier "
                            "(Portland) at 1, 2, 3",
                            "fare: free"));
    EXPECT_THAT(report("[Destinations]\nFar = Portland, 3000, 0, 0, 0\n"),
                ElementsAre(defaultButtons, "destinations: none added"));
}

TEST(SettingsReport, TheReportListsEachPlaceWithItsCoordinates) {
    const std::vector<std::string> lines = SettingsReport(
        "TaxiService.ini", SettingsFile::Read,
        ParseSettings("[Destinations]\nLighthouse = Shoreside Vale, -1230.3, 80.25, 12, 90\n"
                      "Pier = Portland, 1000, -920.0625, 0.5, 0\n"),
        true);
    EXPECT_EQ(lines.back(),
              "destinations: 2 added: Lighthouse (Shoreside Vale) at -1230.3, 80.25, 12; Pier "
              "(Portland) at 1000, -920.0625, 0.5");
}

TEST(SettingsReport, AFileFullOfProblemsListsTwentyAndCountsThemAll) {
    std::string text = "[Keys]\n";
    for (int i = 0; i < 5000; ++i) text += "Nonsense" + std::to_string(i) + " = x\n";
    text += "Hail = F\n";
    const Settings settings = ParseSettings(text);
    EXPECT_EQ(settings.problemCount, 5000u);
    ASSERT_EQ(settings.problems.size(), listedProblemLimit);
    EXPECT_THAT(Texts(settings).back(),
                ::testing::StartsWith("line 21: unknown setting \"Nonsense19\" in [Keys]; "));
    EXPECT_EQ(settings.keys[Action::Hail], Keys({0x46})) << "a good line at the end still counts";

    const std::vector<std::string> report =
        SettingsReport("TaxiService.ini", SettingsFile::Read, settings, true);
    // The first line, the problems listed, the count of the rest, the keys and the buttons.
    ASSERT_EQ(report.size(), 1 + listedProblemLimit + 1 + 1 + 1);
    EXPECT_EQ(report[0], "settings: TaxiService.ini read, 5000 problems");
    EXPECT_THAT(report[1], ::testing::StartsWith(
                               "settings: TaxiService.ini line 2: unknown setting \"Nonsense0\""));
    EXPECT_EQ(report[21], "settings: TaxiService.ini: and 4980 more problems");
}

// Whatever kind of line fills a file of the largest size read, the problems are counted, the
// first twenty listed and the rest summed up in one line.
TEST(SettingsReport, AFloodOfRefusedLinesListsTwentyAndCountsTheRest) {
    struct Case {
        const char* heading;
        const char* line;
        int more;  // problems beyond one a line: a first setting is none, a place may have two
    };
    const Case cases[] = {
        {"[Keys]", "A=B", 0},
        {"[Keys]", "Hail = Q!", 0},  // once refused, then set again
        {"[Pad]", "Hail = L 1", 0},
        {"[Keys]", "not a setting at all", 0},
        {"[Destinations]", "Nowhere = Liberty, 0, 0, 0, 0", 0},
        // Added under the ground 32 times, the last 31 also as the same place again, then left
        // out.
        {"[Destinations]", "Deep = Portland, 1, 2, -900, 0", 31},
        {"[Destinations]", "Pier = Portland, 1, 2, 3, 0", -1},  // the first is fine
        {"", "[Nowhere]", 0},
        {"[Fare]", "PerTenUnits = 5", -1},
    };
    for (const Case& c : cases) {
        std::string text = std::string(c.heading) + "\r\n";
        std::size_t lines = 0;
        const std::string line = std::string(c.line) + "\r\n";
        while (text.size() + line.size() <= settingsSizeLimit) {
            text += line;
            ++lines;
        }
        const Settings settings = ParseSettings(text);
        const auto problems = static_cast<std::size_t>(static_cast<int>(lines) + c.more);
        EXPECT_EQ(settings.problemCount, problems) << c.line;
        EXPECT_EQ(settings.problems.size(), listedProblemLimit) << c.line;
        const std::vector<std::string> report =
            SettingsReport("TaxiService.ini", SettingsFile::Read, settings, true);
        ASSERT_GT(report.size(), 1 + listedProblemLimit) << c.line;
        EXPECT_EQ(report[1 + listedProblemLimit],
                  "settings: TaxiService.ini: and " +
                      std::to_string(problems - listedProblemLimit) + " more problems")
            << c.line;
    }
}

}  // namespace
}  // namespace report
