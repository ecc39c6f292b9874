// The settings file's text: what a player may write, what becomes of a line the plug-in
// cannot use (named, with its value; the action keeps its default keys), and the file the
// release ships, which must give today's keys exactly.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "settings/KeyNames.h"
#include "settings/Settings.h"

#ifndef TAXI_SOURCE_DIR
#error "TAXI_SOURCE_DIR must name the repository"
#endif

namespace settings {
namespace {

using taxi::Action;
using taxi::ActionKeys;
using taxi::allActions;
using taxi::DefaultKeyMap;
using taxi::KeyMap;
using taxi::maxKeysPerAction;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs ParseSettings on texts written in the tests, on the shipped file and on random bytes, and
// compares the keys in force, the log switch and the problems with what is expected. Several tests
// start from DefaultKeyMap, change the action under test and compare whole maps, so a side effect
// on another action fails too. Keys builds expected keys from numeric codes, and Texts gives the
// problems as comparable strings. Some later tests pass the settings on to SettingsReport and
// check its lines. Each test parses its own texts, so none depends on another having run.
ActionKeys Keys(std::initializer_list<int> codes) {
    ActionKeys keys;
    for (int code : codes) keys.Add(static_cast<std::uint8_t>(code));
    return keys;
}

std::vector<std::string> Texts(const Settings& settings) {
    std::vector<std::string> texts;
    for (const SettingsProblem& p : settings.problems) {
        texts.push_back(p.line == 0 ? p.text : "line " + std::to_string(p.line) + ": " + p.text);
    }
    return texts;
}

TEST(Settings, TheShippedFileGivesTheDefaultsOfEverySectionWithoutAProblem) {
    // Binary mode keeps the file's own line ends. Text mode on Windows would turn CRLF into LF,
    // and the size checked below would not be the size on disk.
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/release/TaxiService.ini", std::ios::binary);
    // Stops here when the file cannot be opened; an empty text would parse to the defaults and
    // pass several checks below for nothing.
    ASSERT_TRUE(file) << "release/TaxiService.ini";
    std::stringstream text;
    text << file.rdbuf();
    // A file above this limit is reported as too large and not read, so a release file that
    // outgrew it would have no effect.
    ASSERT_LE(text.str().size(), settingsSizeLimit);

    const Settings settings = ParseSettings(text.str());
    // Needed besides the comparisons below: a refused line leaves the default in force, so equal
    // maps alone would not show it.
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
    // The arithmetic below needs a real position; npos + 2 would wrap round to 1.
    ASSERT_NE(at, std::string::npos);
    // Skips the two characters "; " and stops before the line end. With the example at 100 and the
    // newline at 160, it takes 58 characters from 102. A CR before the newline stays in and forms
    // a CRLF with the newline added below.
    const std::string line = text.str().substr(at + 2, text.str().find('\n', at) - at - 2);
    const Settings uncommented = ParseSettings("[Destinations]\n" + line + "\n");
    EXPECT_THAT(Texts(uncommented), IsEmpty()) << line;
    EXPECT_EQ(uncommented.destinations.size(), 1u) << line;
    // Every action is written out in it, so a player edits a line rather than adds one.
    for (Action action : allActions) {
        // The newline in front ties the match to the start of a line, so a commented "; Hail = "
        // does not count. The spelling and the single spaces round the = have to match as well.
        EXPECT_NE(text.str().find(std::string("\n") + ActionName(action) + " = "),
                  std::string::npos)
            << ActionName(action);
    }
}

TEST(Settings, NoTextOrOnlyCommentsIsTheDefaults) {
    // Covers no text, blank lines, both comment signs, a lone UTF-8 byte-order mark, and headings
    // in other cases with no setting under them.
    for (const char* text :
         {"", "\n\n", "; a comment\n# another\n[Keys]\n", "\xEF\xBB\xBF", "[keys]\r\n[LOG]\r\n"}) {
        const Settings settings = ParseSettings(text);
        EXPECT_TRUE(settings.keys == DefaultKeyMap()) << text;
        EXPECT_TRUE(settings.writeLog) << text;
        EXPECT_EQ(settings.problemCount, 0u) << text;
    }
}

TEST(Settings, KeysByNameOrCodeOneOrMore) {
    struct Case {
        const char* line;
        Action action;
        ActionKeys keys;
    };
    // Names ignore case and a key may be given by its hexadecimal code, so f and 0x46 are one key.
    // A key named twice is kept once: "Space, Space, 0x20" gives 0x20 alone. Confirm takes four
    // keys, the most allowed. The row ending in CR becomes a CRLF line when the loop adds its
    // newline.
    const Case cases[] = {
        {"Hail = F", Action::Hail, Keys({0x46})},
        {"hail=f", Action::Hail, Keys({0x46})},
        {"  HAIL   =   0x46  ", Action::Hail, Keys({0x46})},
        {"Menu = Q, Up", Action::Menu, Keys({0x51, 0x26})},
        {"Menu = Q ,Up", Action::Menu, Keys({0x51, 0x26})},
        {"Skip = F5 ; was G", Action::Skip, Keys({0x74})},
        {"Skip = \"F5\"", Action::Skip, Keys({0x74})},
        {"Hold = Space, Space, 0x20", Action::Hold, Keys({0x20})},
        {"Confirm = Enter, Numpad5, Down, S", Action::Confirm, Keys({0x0D, 0x65, 0x28, 0x53})},
        {"RideKey1 = None", Action::RideKey1, ActionKeys{}},
        {"ridekey2 = none", Action::RideKey2, ActionKeys{}},
        {"CursorLeft = MouseLeft", Action::CursorLeft, Keys({0x01})},
        {"Hail = E\r", Action::Hail, Keys({0x45})},
    };
    for (const Case& c : cases) {
        const Settings settings = ParseSettings(std::string("[Keys]\n") + c.line + "\n");
        EXPECT_THAT(Texts(settings), IsEmpty()) << c.line;
        KeyMap want = DefaultKeyMap();
        // Replaces the defaults instead of adding to them; for None the entry becomes empty, so
        // RideKey1 loses both 1 and Numpad1.
        want[c.action] = c.keys;
        EXPECT_TRUE(settings.keys == want) << c.line << " gives " << ActionName(c.action) << " = "
                                           << KeyNames(settings.keys[c.action]);
    }
}

TEST(Settings, ABadEntryIsNamedWithItsValueAndItsActionKeepsItsDefaults) {
    struct Case {
        const char* line;
        const char* problem;
    };
    // A value is refused whole: "Up, Wq" does not leave Up alone in force. Codes need the 0x: 71
    // is G's code in decimal, yet it is taken for an unknown name. The bytes 0x01 and 0xFF are
    // quoted as ?, and a long value is cut after 40 characters, so the 46 digits in the last row
    // end in "...".
    const Case cases[] = {
        {"Hail =", "line 2: Hail is empty (None for no key); Hail keeps E"},
        {"Hail = ; nothing", "line 2: Hail is empty (None for no key); Hail keeps E"},
        {"Hail = \"\"", "line 2: Hail is empty (None for no key); Hail keeps E"},
        {"Hail = Q!", "line 2: Hail = \"Q!\": no key is called \"Q!\"; Hail keeps E"},
        {"Menu = Up, Wq", "line 2: Menu = \"Up, Wq\": no key is called \"Wq\"; Menu keeps Up, W"},
        {"Skip = 0x00",
         "line 2: Skip = \"0x00\": no key is called \"0x00\"; a key's code goes from 0x01 to "
         "0xFE; Skip keeps G"},
        {"Skip = 71", "line 2: Skip = \"71\": no key is called \"71\"; Skip keeps G"},
        {"Hold = A, B, C, D, E",
         "line 2: Hold = \"A, B, C, D, E\": more than 4 keys; Hold keeps Space"},
        {"RideKey1 = None, 1",
         "line 2: RideKey1 = \"None, 1\": None goes alone; RideKey1 keeps 1, Numpad1"},
        {"= F",
         "line 2: unknown setting \"\" in [Keys]; the settings there are Hail, Menu, "
         "CursorLeft, CursorRight, Confirm, Skip, Hold, RideKey1, RideKey2"},
        {"Hail F", "line 2: not a setting: \"Hail F\"; write \"Hail = F\""},
        {"Hail = \x01\xFF", "line 2: Hail = \"??\": no key is called \"??\"; Hail keeps E"},
        {"Hail = 0123456789012345678901234567890123456789012345",
         "line 2: Hail = \"0123456789012345678901234567890123456789...\": no key is called "
         "\"0123456789012345678901234567890123456789...\"; Hail keeps E"},
    };
    for (const Case& c : cases) {
        // A good line after the bad one still counts.
        const Settings settings =
            ParseSettings(std::string("[Keys]\n") + c.line + "\nCursorRight = F9\n");
        EXPECT_THAT(Texts(settings), ElementsAre(c.problem)) << c.line;
        KeyMap want = DefaultKeyMap();
        want[Action::CursorRight] = Keys({0x78});
        EXPECT_TRUE(settings.keys == want) << c.line;
    }
}

TEST(Settings, ASettingGivenTwiceCountsWhereItIsFirstGiven) {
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

TEST(Settings, TheLogIsOnUnlessTurnedOff) {
    struct Case {
        const char* value;
        bool writeLog;
        bool problem;
    };
    // A value has to match as a whole: "nope" and "no way" begin with no but are refused, and a
    // refused value leaves the log on.
    const Case cases[] = {
        {"no", false, false}, {"No", false, false}, {"false", false, false}, {"off", false, false},
        {"0", false, false},  {"yes", true, false}, {"TRUE", true, false},   {"on", true, false},
        {"1", true, false},   {"nope", true, true}, {"", true, true},        {"no way", true, true},
    };
    for (const Case& c : cases) {
        const Settings settings = ParseSettings(std::string("[Log]\nEnabled = ") + c.value);
        EXPECT_EQ(settings.writeLog, c.writeLog) << c.value;
        if (c.problem) {
            EXPECT_THAT(Texts(settings), ElementsAre("line 2: Enabled = \"" + std::string(c.value) +
                                                     "\": neither yes nor no; the log stays on"));
        } else {
            EXPECT_THAT(Texts(settings), IsEmpty()) << c.value;
        }
    }
    EXPECT_THAT(
        Texts(ParseSettings("[Log]\nWrite = no\n")),
        ElementsAre("line 2: unknown setting \"Write\" in [Log]; the setting there is Enabled"));
}

TEST(Settings, LinesOutsideTheKnownSectionsAreNamedAndNotUsed) {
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
    // A broken heading closes the section before it. Had [ keys ] stayed open, Menu would be Q,
    // 0x51; it keeps Up and W.
    EXPECT_EQ(settings.keys[Action::Menu], Keys({0x26, 0x57}));
    // Enabled is a setting of two sections, so both are offered, and the name is quoted as the
    // file wrote it.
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

// Windows editors end lines in CRLF, Unix ones in LF, old Mac ones in CR alone: the same
// file in each, and in a mix, gives the same keys and names the same lines.
TEST(Settings, LinesEndInCrlfLfOrCrAlone) {
    const std::string lines[] = {"; my keys", "[Keys]", "Hail = F", "", "Skip = Q!", "Menu = Q"};
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string text;
        for (const std::string& line : lines) text += line + end;
        const Settings settings = ParseSettings(text);
        // The line end is shown as a number, 13 or 10, since the character itself would break up
        // the message. CRLF and CR both show as 13.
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

TEST(Settings, AUtf16FileIsNotUsedAtAll) {
    // The length is given because the text holds zero bytes; built from the pointer alone, the
    // string would stop after its third byte.
    const std::string utf16("\xFF\xFE[\0K\0e\0y\0s\0]\0\n\0H\0a\0i\0l\0=\0F\0", 26);
    const Settings settings = ParseSettings(utf16);
    EXPECT_TRUE(settings.keys == DefaultKeyMap());
    EXPECT_THAT(
        Texts(settings),
        ElementsAre("the file is UTF-16; nothing in it is used (save it as ANSI or UTF-8)"));
    // UTF-8 with its byte-order mark is fine.
    EXPECT_EQ(ParseSettings("\xEF\xBB\xBF[Keys]\nHail = F\n").keys[Action::Hail], Keys({0x46}));
}

// What a player most often gets wrong, and what the log then tells them to do: each file's
// problems, in order, and the keys that come of it.
TEST(Settings, TheProblemsPlayersMakeAreNamedWithTheirLineAndWhatToDo) {
    struct Case {
        const char* text;
        std::vector<std::string> problems;
        Action action;  // its keys afterwards
        ActionKeys keys;
    };
    // In the last two rows the line is taken and the problem is a notice, so Hold has F and
    // Confirm has Up. Menu gets no line number there because its Up is a default, not from the
    // file. In the row with a tab, the tab is quoted as ? but still separates keys in the advice.
    // Rows whose line sets no known action look at Hail, which must still be E.
    const Case cases[] = {
        {"[Keys]\nMenu = Up,,W\n",
         {"line 2: Menu = \"Up,,W\": an empty key between two commas; Menu keeps Up, W"},
         Action::Menu,
         Keys({0x26, 0x57})},
        {"[Keys]\nHail = F,\n",
         {"line 2: Hail = \"F,\": a comma with no key after it; Hail keeps E"},
         Action::Hail,
         Keys({0x45})},
        {"[Keys]\nHail = , F\n",
         {"line 2: Hail = \", F\": a comma with no key before it; Hail keeps E"},
         Action::Hail,
         Keys({0x45})},
        {"[Keys]\nHail = Q W\n",
         {"line 2: Hail = \"Q W\": separate keys with commas: \"Q, W\"; Hail keeps E"},
         Action::Hail,
         Keys({0x45})},
        {"[Keys]\nMenu = Up, Q W\tE\n",
         {"line 2: Menu = \"Up, Q W?E\": separate keys with commas: \"Up, Q, W, E\"; "
          "Menu keeps Up, W"},
         Action::Menu,
         Keys({0x26, 0x57})},
        {"[Keys]\n\nHial = F\n",
         {"line 3: unknown setting \"Hial\" in [Keys]; the settings there are Hail, Menu, "
          "CursorLeft, CursorRight, Confirm, Skip, Hold, RideKey1, RideKey2"},
         Action::Hail,
         Keys({0x45})},
        {"[Log]\nEnable = no\n",
         {"line 2: unknown setting \"Enable\" in [Log]; the setting there is Enabled"},
         Action::Hail,
         Keys({0x45})},
        {"; my keys\nHail = F\n[Keys]\nSkip = H\n",
         {"line 2: \"Hail\" comes before any section; add [Keys] above it"},
         Action::Hail,
         Keys({0x45})},
        {"Enabled = no\n",
         {"line 1: \"Enabled\" comes before any section; add [Log] or [Marker] above it"},
         Action::Hail,
         Keys({0x45})},
        {"Speed = 2\n",
         {"line 1: \"Speed\" comes before any section; settings go under [Keys], [Pad], "
          "[Destinations], [Fare], [Log] or [Marker]"},
         Action::Hail,
         Keys({0x45})},
        {"[Keys]\nSkip = F\n\nHold = F\n",
         {"line 4: F is set for both Skip (line 2) and Hold (line 4); in the cab Skip goes first"},
         Action::Hold,
         Keys({0x46})},
        {"[Keys]\nConfirm = Up\n",
         {"line 2: Up is set for both Menu and Confirm (line 2); in the cab Menu goes first"},
         Action::Confirm,
         Keys({0x26})},
    };
    for (const Case& c : cases) {
        const Settings settings = ParseSettings(c.text);
        EXPECT_THAT(Texts(settings), ::testing::ElementsAreArray(c.problems)) << c.text;
        EXPECT_EQ(settings.keys[c.action], c.keys) << c.text;
    }
}

// The notice goes with the line that made the two share a key: the later one of the file's.
TEST(Settings, AKeySharedByTwoActionsInTheCabIsPointedOutAtItsLine) {
    const Settings settings =
        ParseSettings("[Keys]\nHail = G\nConfirm = Up\nRideKey1 = Q\nHold = G, Numpad1, Q\n");
    EXPECT_EQ(settings.keys[Action::Confirm], Keys({0x26}));
    EXPECT_THAT(Texts(settings),
                ElementsAre("line 3: Up is set for both Menu and Confirm (line 3); in the cab "
                            "Menu goes first",
                            "line 5: G is set for both Skip and Hold (line 5); in the cab Skip "
                            "goes first",
                            "line 5: Q is set for both Hold (line 5) and RideKey1 (line 4); in "
                            "the cab Hold goes first"));
}

TEST(Settings, AFileFullOfProblemsListsTwentyAndCountsThemAll) {
    std::string text = "[Keys]\n";
    for (int i = 0; i < 5000; ++i) text += "Nonsense" + std::to_string(i) + " = x\n";
    text += "Hail = F\n";
    const Settings settings = ParseSettings(text);
    // The count runs on past the limit while the list stops at it; the report's "more problems" is
    // the difference.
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
    // Index 21 comes after the first line and the 20 listed problems; 5000 - 20 = 4980.
    EXPECT_EQ(report[21], "settings: TaxiService.ini: and 4980 more problems");
}

// Whatever bytes the file holds: the parser ends, every action has at most four real keys,
// and the report stays a few lines.
TEST(Settings, RandomBytesNeverGiveMoreThanAFewLinesOrAnImpossibleKey) {
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(11);
    // Fragments of the file format, mixed with raw bytes below. Raw bytes alone would hardly ever
    // form a heading or a setting, and the key parsing would go almost untried.
    const std::string pieces[] = {"[Keys]", "[Log]", "Hail", "Menu", "Skip", "Enabled", "=",   ",",
                                  ";",      "\n",    "\r\n", " ",    "None", "0x",      "F1",  "Up",
                                  "\"",     "[",     "]",    "yes",  "E",    "\0",      "\xFF"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Counts pieces, from 0 to 399, not bytes; the first round with 0 tries an empty text.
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
        // The list is drawn from the problems counted, so it can be shorter than the count but not
        // longer.
        EXPECT_LE(settings.problems.size(), settings.problemCount);
        for (Action action : allActions) {
            EXPECT_LE(settings.keys[action].Count(), maxKeysPerAction);
            for (std::uint8_t code : settings.keys[action]) {
                // 0x00 and 0xFF are not codes a key can have. The braces make the byte an int,
                // which would otherwise be printed as a character.
                EXPECT_TRUE(code >= 0x01 && code <= 0xFE) << int{code};
            }
        }
        // Besides the problems: the first line, the count of the rest, the keys, the buttons,
        // the places, the fare and the marker.
        EXPECT_LE(SettingsReport("TaxiService.ini", SettingsFile::Read, settings, true).size(),
                  listedProblemLimit + 7);
    }
}

TEST(Settings, TheReportSaysWhatBecameOfTheFileAndTheKeysInForce) {
    const std::string defaultKeys =
        "keys: Hail = E; Menu = Up, W; CursorLeft = Left, A; CursorRight = Right, D; "
        "Confirm = Down, S; Skip = G; Hold = Space; RideKey1 = 1, Numpad1; RideKey2 = 2, Numpad2";
    const std::string defaultButtons =
        "buttons: Hail = Button7; Menu = DpadUp; CursorLeft = DpadLeft; CursorRight = DpadRight; "
        "Confirm = DpadDown; Skip = Button3; Hold = Button1; RideKey1 = None; RideKey2 = None";
    // A default-built Settings stands for the case where no text was parsed, so it has to carry
    // the default keys and buttons by itself.
    EXPECT_THAT(
        SettingsReport("TaxiService.ini", SettingsFile::Missing, Settings{}, true),
        ElementsAre("settings: no TaxiService.ini, default keys", defaultKeys, defaultButtons));
    // The file name in the line comes from the argument, here Taxi.ini, and is not fixed in the
    // report.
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

    // One line of each outcome: Hail takes two keys, Skip is refused and so appears in the keys
    // line with its default G, and Hold is emptied on purpose and appears as None.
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

}  // namespace
}  // namespace settings
