// What the log advises for the slips players make: a name broken up by spaces, a button under
// [Keys] and a key under [Pad], a code out of range, a line without its =, a section's name
// misspelt, a place that is taken but likely not as meant, a settings file in the wrong one
// of the two folders an ASI loader reads, and a flood of bad lines. One table a kind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/Settings.h"

namespace settings {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<std::string> Texts(const Settings& settings) {
    std::vector<std::string> texts;
    for (const SettingsProblem& p : settings.problems) {
        // Lines are counted from 1, so a problem whose line is 0 has none to name and gets its
        // text without a prefix.
        texts.push_back(p.line == 0 ? p.text : "line " + std::to_string(p.line) + ": " + p.text);
    }
    return texts;
}

// A problem of a key or button line up to "; <action> keeps ...": what the action keeps is the
// section's own table's business.
std::string BeforeKeeps(const std::string& text) {
    // Both searches run backwards because the advice may hold a "; " of its own. In a text of the
    // form "no key is called "L1"; L1 is a controller button: set it under [Pad]; Hail keeps ..."
    // a search from the front would cut before "L1 is" and lose the part under test.
    const std::size_t keeps = text.rfind(" keeps ");
    // A text without " keeps " comes back whole, so the comparison that follows shows the full
    // message when it fails.
    if (keeps == std::string::npos) return text;
    return text.substr(0, text.rfind("; ", keeps));
}

// The value is quoted as written, then the one name in it that failed, then the spelling the
// parser knows. The guess is offered in the message and is not applied.
TEST(SettingsAdvice, AKeyOrButtonNameWithSpacesInsideIsAskedAboutNeverSplit) {
    struct Case {
        const char* text;
        const char* problem;  // up to what the action keeps
    };
    const Case cases[] = {
        {"[Keys]\nHold = Left Shift",
         "line 2: Hold = \"Left Shift\": no key is called \"Left Shift\" (did you mean "
         "\"LShift\"?)"},
        {"[Keys]\nHold = right ctrl",
         "line 2: Hold = \"right ctrl\": no key is called \"right ctrl\" (did you mean "
         "\"RCtrl\"?)"},
        {"[Keys]\nMenu = Page Up",
         "line 2: Menu = \"Page Up\": no key is called \"Page Up\" (did you mean \"PageUp\"?)"},
        {"[Keys]\nMenu = W, Page_Down",
         "line 2: Menu = \"W, Page_Down\": no key is called \"Page_Down\" (did you mean "
         "\"PageDown\"?)"},
        {"[Keys]\nRideKey1 = Numpad 1",
         "line 2: RideKey1 = \"Numpad 1\": no key is called \"Numpad 1\" (did you mean "
         "\"Numpad1\"?)"},
        {"[Keys]\nSkip = F 5",
         "line 2: Skip = \"F 5\": no key is called \"F 5\" (did you mean \"F5\"?)"},
        {"[Pad]\nCursorLeft = D-Pad Left",
         "line 2: CursorLeft = \"D-Pad Left\": no button is called \"D-Pad Left\" (did you mean "
         "\"DpadLeft\"?)"},
        {"[Pad]\nHail = L 1",
         "line 2: Hail = \"L 1\": no button is called \"L 1\" (did you mean \"L1\"?)"},
        // Two names without their comma are still two names.
        {"[Keys]\nHail = Q W", "line 2: Hail = \"Q W\": separate keys with commas: \"Q, W\""},
        {"[Pad]\nHail = Cross Triangle",
         "line 2: Hail = \"Cross Triangle\": separate buttons with commas: \"Cross, Triangle\""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> texts = Texts(ParseSettings(c.text));
        // One mistake must give one problem. The check is an ASSERT because texts[0] is read next;
        // when it fails the test ends there, and the remaining rows are not tried.
        ASSERT_EQ(texts.size(), 1u) << c.text;
        EXPECT_EQ(BeforeKeeps(texts[0]), c.problem) << c.text;
    }
}

// The message uses two spellings: first the name as the player typed it, then the name as the
// other section knows it, as with "triangle" and Triangle.
TEST(SettingsAdvice, AButtonUnderKeysAndAKeyUnderPadArePointedToTheOtherSection) {
    struct Case {
        const char* text;
        const char* problem;  // up to what the action keeps
    };
    // The search in the other section is as lenient as the one in its own: under [Pad], "Page Up"
    // is found as PageUp, and the code 0x47 is found as G. Of the codes out of range, 0xFF (255)
    // is the first above the highest one taken, 0xFE (254). "0x" has no digits and "0xG1" has one
    // that is not hexadecimal, so neither is a number to which a range could apply.
    const Case cases[] = {
        {"[Keys]\nHail = L1",
         "line 2: Hail = \"L1\": no key is called \"L1\"; L1 is a controller button: set it "
         "under [Pad]"},
        {"[Keys]\nSkip = G, triangle",
         "line 2: Skip = \"G, triangle\": no key is called \"triangle\"; Triangle is a "
         "controller button: set it under [Pad]"},
        {"[Keys]\nConfirm = Cross",
         "line 2: Confirm = \"Cross\": no key is called \"Cross\"; Cross is a controller "
         "button: set it under [Pad]"},
        {"[Pad]\nHail = E",
         "line 2: Hail = \"E\": no button is called \"E\"; E is a key: set it under [Keys]"},
        {"[Pad]\nHold = space",
         "line 2: Hold = \"space\": no button is called \"space\"; Space is a key: set it under "
         "[Keys]"},
        {"[Pad]\nSkip = 0x47",
         "line 2: Skip = \"0x47\": no button is called \"0x47\"; G is a key: set it under "
         "[Keys]"},
        {"[Pad]\nMenu = Page Up",
         "line 2: Menu = \"Page Up\": no button is called \"Page Up\"; PageUp is a key: set it "
         "under [Keys]"},
        // A code out of range names the range; one that is no code at all does not.
        {"[Keys]\nSkip = 0x100",
         "line 2: Skip = \"0x100\": no key is called \"0x100\"; a key's code goes from 0x01 to "
         "0xFE"},
        {"[Keys]\nSkip = 0xFF",
         "line 2: Skip = \"0xFF\": no key is called \"0xFF\"; a key's code goes from 0x01 to "
         "0xFE"},
        {"[Keys]\nSkip = 0x", "line 2: Skip = \"0x\": no key is called \"0x\""},
        {"[Keys]\nSkip = 0xG1", "line 2: Skip = \"0xG1\": no key is called \"0xG1\""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> texts = Texts(ParseSettings(c.text));
        ASSERT_EQ(texts.size(), 1u) << c.text;
        // The cut takes off the last "; ... keeps ..." part, so the "; " between the refusal and
        // the pointer to the other section stays in what is compared.
        EXPECT_EQ(BeforeKeeps(texts[0]), c.problem) << c.text;
    }
}

// The advice is a line the player can copy into the file. It is given where the line starts with a
// setting's name known in its section and something follows that can serve as the value.
TEST(SettingsAdvice, ALineWithoutItsEqualsSignIsWrittenOutAsMeant) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // The name is written in its known spelling while the value is left as typed: "menu  Up, W"
    // becomes "Menu = Up, W". A colon after the name is dropped. Before the first heading the
    // section has to be named too, hence "under [Keys]". Under [Destinations] the name is free
    // text, so the island marks where the value starts: "Dock staunton island, 1, ..." is split
    // before "staunton". With "Portland, 1, 2, 3, 0" nothing is left for a name, and no advice is
    // given.
    const Case cases[] = {
        {"[Keys]\nHail E", "line 2: not a setting: \"Hail E\"; write \"Hail = E\""},
        {"[Keys]\nmenu  Up, W", "line 2: not a setting: \"menu  Up, W\"; write \"Menu = Up, W\""},
        {"[Pad]\nSkip: Cross", "line 2: not a setting: \"Skip: Cross\"; write \"Skip = Cross\""},
        {"[Fare]\nPerTenUnits 3",
         "line 2: not a setting: \"PerTenUnits 3\"; write \"PerTenUnits = 3\""},
        {"[Log]\nEnabled no", "line 2: not a setting: \"Enabled no\"; write \"Enabled = no\""},
        {"Hail E", "line 1: not a setting: \"Hail E\"; write \"Hail = E\" under [Keys]"},
        {"[Destinations]\nPier Portland, 1, 2, 3, 0",
         "line 2: not a setting: \"Pier Portland, 1, 2, 3, 0\"; write \"Pier = Portland, 1, 2, "
         "3, 0\""},
        {"[Destinations]\nDock staunton island, 1, 2, 3, 0",
         "line 2: not a setting: \"Dock staunton island, 1, 2, 3, 0\"; write \"Dock = staunton "
         "island, 1, 2, 3, 0\""},
        // Nothing that a = would mend.
        {"[Keys]\nwhatever", "line 2: not a setting: \"whatever\""},
        {"[Keys]\nHail", "line 2: not a setting: \"Hail\""},
        {"[Fare]\nHail E", "line 2: not a setting: \"Hail E\""},
        {"[Destinations]\nPortland, 1, 2, 3, 0", "line 2: not a setting: \"Portland, 1, 2, 3, 0\""},
    };
    for (const Case& c : cases) {
        // These messages have no part about what an action keeps, so they are compared whole.
        // ElementsAre with one element also requires that there is no second problem.
        EXPECT_THAT(Texts(ParseSettings(c.text)), ElementsAre(c.problem)) << c.text;
    }
}

TEST(SettingsAdvice, AnUnknownSectionNamesTheKnownOnes) {
    // The end shared by the messages of this test. A new section has to be added here, in the
    // order in which the parser lists the sections.
    const std::string known =
        "; its lines are not used; the sections are [Keys], [Pad], [Destinations], [Fare], [Log] "
        "and [Marker]";
    struct Case {
        const char* heading;
        const char* near;  // "" for none
    };
    // A guess is made for near misses only, and case does not matter: [key] lacks one letter of
    // [Keys] and gets the guess, [Ke] lacks two and does not. [Fares and more] shows that words
    // after a near miss do not prevent it.
    const Case cases[] = {
        {"[key]", " (did you mean [Keys]?)"},
        {"[KEYBOARD]", ""},
        {"[Destination]", " (did you mean [Destinations]?)"},
        {"[Logs]", " (did you mean [Log]?)"},
        {"[Markers]", " (did you mean [Marker]?)"},
        {"[Fares and more]", " (did you mean [Fare]?)"},
        {"[Ke]", ""},
        {"[Controller]", ""},
    };
    for (const Case& c : cases) {
        // The second line would be a good setting under [Keys]. That the heading's problem is the
        // only one shows that lines under an unknown section are passed over without a problem of
        // their own.
        EXPECT_THAT(Texts(ParseSettings(std::string(c.heading) + "\nHail = F\n")),
                    ElementsAre("line 1: unknown section \"" + std::string(c.heading) + "\"" +
                                c.near + known))
            << c.heading;
    }
}

// These problems are notices: the place is in settings.destinations all the same, and the text
// ends in "added all the same" where a refused line ends in "left out".
TEST(SettingsAdvice, APlaceTakenButLikelyNotAsMeantIsNamedAndStillAdded) {
    struct Case {
        const char* lines;  // under [Destinations]
        // Equal to the number of places written in the row, since a notice must not cost the
        // player the place.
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
        EXPECT_EQ(settings.destinations.size(), c.added) << c.lines;
        // For a row with no notices this requires that there are no problems at all.
        EXPECT_THAT(Texts(settings), ElementsAreArray(c.notices)) << c.lines;
    }
}

TEST(SettingsAdvice, TheReportListsEachPlaceWithItsCoordinates) {
    const std::vector<std::string> lines = SettingsReport(
        "TaxiService.ini", SettingsFile::Read,
        ParseSettings("[Destinations]\nLighthouse = Shoreside Vale, -1230.3, 80.25, 12, 90\n"
                      "Pier = Portland, 1000, -920.0625, 0.5, 0\n"),
        true);
    // The places are the last line of the report, with the number added in front and the heading
    // left out. -1230.3 has no exact float, so this also checks that the stored value is shown as
    // the short decimal the player wrote.
    EXPECT_EQ(lines.back(),
              "destinations: 2 added: Lighthouse (Shoreside Vale) at -1230.3, 80.25, 12; Pier "
              "(Portland) at 1000, -920.0625, 0.5");
}

// Where the report says the settings file was looked for, and what the other of the game
// folder and scripts\ holds of this copy's names.
TEST(SettingsAdvice, TheReportSaysWhereItLookedAndWhatTheOtherFolderHolds) {
    struct Case {
        const char* what;
        SettingsFile file;
        SettingsFolders folders;
        std::vector<std::string> lines;  // before the keys
    };
    const std::string scripts = "C:\\Games\\scripts";
    const std::string game = "C:\\Games";
    // The remedy depends on what lies beside the running copy. With no settings file here the
    // advice is to move the other one; with one here already it is to keep one of the two. Where
    // the other folder has both a plug-in and a settings file, one "also" line covers both. With
    // no folders known, the first line names none.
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
        // What is left is the part that the row describes. The report needs at least these two
        // lines, as the subtraction is unsigned.
        lines.resize(lines.size() - 2);  // the keys and the buttons
        EXPECT_THAT(lines, ElementsAreArray(c.lines)) << c.what;
    }
}

// Whatever kind of line fills a file of the largest size read, the problems are counted, the
// first twenty listed and the rest summed up in one line.
TEST(SettingsAdvice, AFloodOfRefusedLinesListsTwentyAndCountsTheRest) {
    struct Case {
        const char* heading;
        const char* line;
        // Added to the number of lines to give the number of problems expected. It is -1 where the
        // first line is accepted without a notice and only the repeats count.
        int more;  // problems beyond one a line: a first setting is none, a place may have two
    };
    // For the Deep row, take a file of 1000 lines: the 32 places added give 32 notices about z and
    // 31 about the repeated name, and the other 968 lines give one problem each for being over the
    // limit. That makes 1031, or 1000 + 31.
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
        // The file is filled up to the limit but not past it; a text of exactly settingsSizeLimit
        // bytes is still allowed. The count of lines depends on the length of the row's line,
        // which is why it is kept in the loop and not written in the table.
        while (text.size() + line.size() <= settingsSizeLimit) {
            text += line;
            ++lines;
        }
        const Settings settings = ParseSettings(text);
        // Added up as signed numbers because more can be -1, then cast back to compare with the
        // unsigned counts.
        const auto problems = static_cast<std::size_t>(static_cast<int>(lines) + c.more);
        // problemCount goes on counting after the list is full, so the two differ here. The report
        // needs the full count to say how many it does not list.
        EXPECT_EQ(settings.problemCount, problems) << c.line;
        EXPECT_EQ(settings.problems.size(), listedProblemLimit) << c.line;
        const std::vector<std::string> report =
            SettingsReport("TaxiService.ini", SettingsFile::Read, settings, true);
        // Guards the index below: a shorter report ends the test here instead of being read past
        // its end.
        ASSERT_GT(report.size(), 1 + listedProblemLimit) << c.line;
        // One line comes before the listed problems, so with twenty listed the summary is at index
        // 21. Its number is what remains after the listed ones: 1031 problems would give "and 1011
        // more problems".
        EXPECT_EQ(report[1 + listedProblemLimit],
                  "settings: TaxiService.ini: and " +
                      std::to_string(problems - listedProblemLimit) + " more problems")
            << c.line;
    }
}

}  // namespace
}  // namespace settings
