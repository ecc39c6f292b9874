// The settings file as a whole: the file the release ships, which must give today's defaults
// exactly; empty files and comments; the three ways a line may end; a UTF-16 file; sections
// known, unknown and misspelt, and lines outside them; a setting given twice; a line without
// its =; and whatever bytes a file may hold.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "report/SettingsReport.h"
#include "settings/KeyNames.h"
#include "settings/Settings.h"
#include "tests/SettingsTexts.h"

#ifndef TAXI_SOURCE_DIR
#error "TAXI_SOURCE_DIR must name the repository"
#endif

namespace settings {
namespace {

using taxi::Action;
using taxi::allActions;
using taxi::DefaultKeyMap;
using taxi::maxKeysPerAction;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SettingsFile, TheShippedFileGivesTheDefaultsOfEverySectionWithoutAProblem) {
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/release/TaxiService.ini", std::ios::binary);
    ASSERT_TRUE(file) << "release/TaxiService.ini";
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_LE(text.str().size(), settingsSizeLimit);

    const Settings settings = ParseSettings(text.str());
    EXPECT_THAT(Texts(settings), IsEmpty());
    EXPECT_TRUE(settings.keys == DefaultKeyMap());
    EXPECT_TRUE(settings.buttons == taxi::DefaultPadMap());
    EXPECT_THAT(settings.destinations, IsEmpty());
    EXPECT_EQ(settings.destinationLines, 0u) << "its example is a comment";
    EXPECT_EQ(settings.farePerTenUnits, 1);
    EXPECT_TRUE(settings.writeLog);
    // Its example place, once the ; is taken away, is one the plug-in takes.
    const std::string example = "; Callahan Point = ";
    const std::size_t at = text.str().find(example);
    ASSERT_NE(at, std::string::npos);
    const std::string line = text.str().substr(at + 2, text.str().find('\n', at) - at - 2);
    const Settings uncommented = ParseSettings("[Destinations]\n" + line + "\n");
    EXPECT_THAT(Texts(uncommented), IsEmpty()) << line;
    EXPECT_EQ(uncommented.destinations.size(), 1u) << line;
    // Every action is written out in it, so a player edits a line rather than adds one.
    for (Action action : allActions) {
        EXPECT_NE(text.str().find(std::string("\n") + ActionName(action) + " = "),
                  std::string::npos)
            << ActionName(action);
    }
}

TEST(SettingsFile, NoTextOrOnlyCommentsIsTheDefaults) {
    for (const char* text :
         {"", "\n\n", "; a comment\n# another\n[Keys]\n", "\xEF\xBB\xBF", "[keys]\r\n[LOG]\r\n"}) {
        const Settings settings = ParseSettings(text);
        EXPECT_TRUE(settings.keys == DefaultKeyMap()) << text;
        EXPECT_TRUE(settings.writeLog) << text;
        EXPECT_EQ(settings.problemCount, 0u) << text;
    }
}

// Windows editors end lines in CRLF, Unix ones in LF, old Mac ones in CR alone: the same
// file in each, and in a mix, gives the same keys and names the same lines.
TEST(SettingsFile, LinesEndInCrlfLfOrCrAlone) {
    const std::string lines[] = {"; my keys", "[Keys]", "Hail = F", "", "Skip = Q!", "Menu = Q"};
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string text;
        for (const std::string& line : lines) text += line + end;
        const Settings settings = ParseSettings(text);
        EXPECT_EQ(settings.keys[Action::Hail], Keys({0x46})) << "ends " << int{end[0]};
        EXPECT_EQ(settings.keys[Action::Menu], Keys({0x51})) << "ends " << int{end[0]};
        EXPECT_THAT(Texts(settings),
                    ElementsAre("line 5: Skip = \"Q!\": no key is called \"Q!\"; Skip keeps G"));
    }
    // Mixed, and without a last line end: CR LF is one end, LF CR two.
    const Settings mixed = ParseSettings("[Keys]\rHail = F\r\n\n\rSkip = Q!\n\rMenu = Q");
    EXPECT_EQ(mixed.keys[Action::Hail], Keys({0x46}));
    EXPECT_EQ(mixed.keys[Action::Menu], Keys({0x51}));
    EXPECT_THAT(Texts(mixed),
                ElementsAre("line 5: Skip = \"Q!\": no key is called \"Q!\"; Skip keeps G"));
}

TEST(SettingsFile, AUtf16FileIsNotUsedAtAll) {
    const std::string utf16("\xFF\xFE[\0K\0e\0y\0s\0]\0\n\0H\0a\0i\0l\0=\0F\0", 26);
    const Settings settings = ParseSettings(utf16);
    EXPECT_TRUE(settings.keys == DefaultKeyMap());
    EXPECT_THAT(
        Texts(settings),
        ElementsAre("the file is UTF-16; nothing in it is used (save it as ANSI or UTF-8)"));
    // UTF-8 with its byte-order mark is fine.
    EXPECT_EQ(ParseSettings("\xEF\xBB\xBF[Keys]\nHail = F\n").keys[Action::Hail], Keys({0x46}));
}

TEST(SettingsFile, LinesOutsideTheKnownSectionsAreNamedAndNotUsed) {
    const Settings settings = ParseSettings(
        "Hail = F\n[Other]\nHail = G\nwhatever\n[ keys ]\nSkip = H\n[Keys\nMenu = Q\n");
    // What a setting before any section needs depends on the setting.
    EXPECT_EQ(settings.keys[Action::Hail], Keys({0x45}));
    EXPECT_EQ(settings.keys[Action::Skip], Keys({0x48}));
    EXPECT_THAT(
        Texts(settings),
        ElementsAre("line 1: \"Hail\" comes before any section; add [Keys] above it",
                    "line 2: unknown section \"[Other]\"; its lines are not used; the sections "
                    "are [Keys], [Pad], [Destinations], [Fare], [Log] and [Marker]",
                    "line 7: not a section heading: \"[Keys\"; the lines after it are not used"));
    EXPECT_EQ(settings.keys[Action::Menu], Keys({0x26, 0x57}));
    EXPECT_THAT(
        Texts(ParseSettings("enabled = no\n")),
        ElementsAre("line 1: \"enabled\" comes before any section; add [Log] or [Marker] above "
                    "it"));
    EXPECT_THAT(Texts(ParseSettings("; mine\nSpeed = 2\n")),
                ElementsAre("line 2: \"Speed\" comes before any section; settings go under "
                            "[Keys], [Pad], [Destinations], [Fare], [Log] or [Marker]"));
    EXPECT_THAT(Texts(ParseSettings("PerTenUnits = 2\n")),
                ElementsAre("line 1: \"PerTenUnits\" comes before any section; add [Fare] above "
                            "it"));
}

TEST(SettingsFile, AnUnknownSectionNamesTheKnownOnes) {
    const std::string known =
        "; its lines are not used; the sections are [Keys], [Pad], [Destinations], [Fare], [Log] "
        "and [Marker]";
    struct Case {
        const char* heading;
        const char* near;  // "" for none
    };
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
        EXPECT_THAT(Texts(ParseSettings(std::string(c.heading) + "\nHail = F\n")),
                    ElementsAre("line 1: unknown section \"" + std::string(c.heading) + "\"" +
                                c.near + known))
            << c.heading;
    }
}

TEST(SettingsFile, ASettingGivenTwiceCountsWhereItIsFirstGiven) {
    const Settings settings = ParseSettings(
        "[Keys]\nHail = F\nSkip = H\nhail = J\n[Log]\nEnabled = no\n[Keys]\nHAIL = K\n"
        "[Log]\nenabled = yes\n");
    EXPECT_EQ(settings.keys[Action::Hail], Keys({0x46}));
    EXPECT_EQ(settings.keys[Action::Skip], Keys({0x48}));
    EXPECT_FALSE(settings.writeLog);
    EXPECT_THAT(Texts(settings),
                ElementsAre("line 4: Hail is set again (first on line 2); line 2 counts",
                            "line 8: Hail is set again (first on line 2); line 2 counts",
                            "line 10: Enabled is set again (first on line 6); line 6 counts"));
}

TEST(SettingsFile, ALineWithoutItsEqualsSignIsWrittenOutAsMeant) {
    struct Case {
        const char* text;
        const char* problem;
    };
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
        EXPECT_THAT(Texts(ParseSettings(c.text)), ElementsAre(c.problem)) << c.text;
    }
}

// Whatever bytes the file holds: the parser ends, every action has at most four real keys,
// and the report stays a few lines.
TEST(SettingsFile, RandomBytesNeverGiveMoreThanAFewLinesOrAnImpossibleKey) {
    std::mt19937 random(11);
    const std::string pieces[] = {"[Keys]", "[Log]", "Hail", "Menu", "Skip", "Enabled", "=",   ",",
                                  ";",      "\n",    "\r\n", " ",    "None", "0x",      "F1",  "Up",
                                  "\"",     "[",     "]",    "yes",  "E",    "\0",      "\xFF"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i) {
            if (random() % 4 == 0) {
                text += static_cast<char>(random() % 256);
            } else {
                text += pieces[random() % std::size(pieces)];
            }
        }
        const Settings settings = ParseSettings(text);
        EXPECT_LE(settings.problems.size(), listedProblemLimit);
        EXPECT_LE(settings.problems.size(), settings.problemCount);
        for (Action action : allActions) {
            EXPECT_LE(settings.keys[action].Count(), maxKeysPerAction);
            for (std::uint8_t code : settings.keys[action]) {
                EXPECT_TRUE(code >= 0x01 && code <= 0xFE) << int{code};
            }
        }
        // Besides the problems: the first line, the count of the rest, the keys, the buttons,
        // the places, the fare and the marker.
        EXPECT_LE(
            report::SettingsReport("TaxiService.ini", report::SettingsFile::Read, settings, true)
                .size(),
            listedProblemLimit + 7);
    }
}

}  // namespace
}  // namespace settings
