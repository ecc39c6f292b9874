// [Keys] and [Pad], which read an action's list the same way: keys by name or code and buttons
// by number or a pad's names, one or more; what becomes of a list the plug-in cannot use (named,
// with its value; the action keeps what it had); an input two actions share in the cab; and a
// name written as it was not meant: broken up by spaces, or one of the other section.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/KeyNames.h"
#include "settings/Settings.h"
#include "tests/SettingsTexts.h"

namespace settings {
namespace {

using taxi::Action;
using taxi::ActionButtons;
using taxi::ActionKeys;
using taxi::DefaultKeyMap;
using taxi::KeyMap;

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A problem of a key or button line up to "; <action> keeps ...": what the action keeps is the
// section's own table's business.
std::string BeforeKeeps(const std::string& text) {
    // Searched from the end, so a " keeps " inside the player's own quoted value, which comes
    // earlier in the text, is not taken for the closing one.
    const std::size_t keeps = text.rfind(" keeps ");
    // A problem without that ending comes back whole.
    if (keeps == std::string::npos) return text;
    // Cuts at the last "; " before " keeps ", so earlier semicolons stay: "...called "L1"; L1 is a
    // controller button: set it under [Pad]; Hail keeps E" loses only "; Hail keeps E".
    return text.substr(0, text.rfind("; ", keeps));
}

// Every line here has to be taken without a problem. The whole key map is compared, not just the
// action named, so a line that also changed another action would fail.
TEST(SettingsLists, KeysByNameOrCodeOneOrMore) {
    struct Case {
        const char* line;
        Action action;
        ActionKeys keys;
    };
    // Names and codes mix freely, and a key given more than once counts once: Space, Space and
    // 0x20 are the single key 0x20. None leaves the action with no key at all, which is not the
    // same as leaving the line out. Spaces around names, quotes around a value and a comment after
    // it are not part of the value.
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
        // The added line feed makes the row that ends in a carriage return a CRLF line.
        const Settings settings = ParseSettings(std::string("[Keys]\n") + c.line + "\n");
        EXPECT_THAT(Texts(settings), IsEmpty()) << c.line;
        // What is wanted is the defaults with one action replaced: a line replaces its action's
        // whole list and does not add to it, so "Menu = Q, Up" leaves out the default W.
        KeyMap want = DefaultKeyMap();
        want[c.action] = c.keys;
        EXPECT_TRUE(settings.keys == want) << c.line << " gives " << ActionName(c.action) << " = "
                                           << NameList(settings.keys[c.action], KeyName);
    }
}

// One bad entry spoils its whole line: "Menu = Up, Wq" does not set Up alone but leaves Menu with
// Up and W.
TEST(SettingsLists, ABadEntryIsNamedWithItsValueAndItsActionKeepsItsDefaults) {
    struct Case {
        const char* line;
        const char* problem;
    };
    // A plain number is not a code: 71 is 0x47, the code of G, yet without its 0x it is refused as
    // an unknown name. Bytes that cannot be printed are shown as ?, and a long value is cut for
    // the report: of the 46 digits in the last row, 40 are shown, then three dots.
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
        // Exactly one problem is allowed, so the good line after the bad one must not be reported.
        EXPECT_THAT(Texts(settings), ElementsAre(c.problem)) << c.line;
        // Only CursorRight differs from the defaults, which shows both that the bad line changed
        // nothing and that reading went on after it.
        KeyMap want = DefaultKeyMap();
        want[Action::CursorRight] = Keys({0x78});
        EXPECT_TRUE(settings.keys == want) << c.line;
    }
}

// What a player most often gets wrong, and what the log then tells them to do: each file's
// problems, in order, and the keys that come of it.
TEST(SettingsLists, TheProblemsPlayersMakeAreNamedWithTheirLineAndWhatToDo) {
    // Rows hold whole files here, not single lines, so headings, blank lines and comments count
    // towards the line numbers expected.
    struct Case {
        const char* text;
        std::vector<std::string> problems;
        // In rows where the line at fault sets no action's keys, this is Hail, which has to be
        // left at its default E.
        Action action;  // its keys afterwards
        ActionKeys keys;
    };
    // The advice on commas is worked out from the whole list: "Up, Q W" followed by a tab and E
    // becomes "Up, Q, W, E", the tab splitting names as a space does and showing as ? in the
    // quoted value. A shared key is only pointed out, not taken away: Hold still has F after Skip
    // was given it too. A line number follows only the actions the file itself sets, so Menu,
    // there by default, has none.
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
         {"line 1: \"Enabled\" comes before any section; add [Log] above it"},
         Action::Hail,
         Keys({0x45})},
        {"Speed = 2\n",
         {"line 1: \"Speed\" comes before any section; settings go under [Keys], [Pad], "
          "[Destinations], [Fare] or [Log]"},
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
        // The list is compared in order and in length, so a further problem, or one out of place,
        // fails the row.
        EXPECT_THAT(Texts(settings), ::testing::ElementsAreArray(c.problems)) << c.text;
        EXPECT_EQ(settings.keys[c.action], c.keys) << c.text;
    }
}

// The notice goes with the line that made the two share a key: the later one of the file's.
TEST(SettingsLists, AKeySharedByTwoActionsInTheCabIsPointedOutAtItsLine) {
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

// By number, by the d-pad's names, and by an Xbox pad's or a PlayStation pad's names for the
// numbers Windows gives their buttons.
TEST(SettingsLists, PadLinesGiveTheirButtonsOrSayWhyNot) {
    // Problems and buttons are both checked in every row, as a line may be taken and still be
    // pointed out, like "Hold = Button3".
    struct Case {
        const char* line;
        Action action;
        // For a refused line these are the defaults, since each row is parsed on its own.
        ActionButtons buttons;  // in force after the line
        std::vector<std::string> problems;
    };
    // Hail's default button, expected wherever a line for Hail is refused.
    const ActionButtons button7 = Buttons({7});
    // The d-pad's directions are held as numbers above the buttons', 17 for up and 20 for right,
    // but can be set only by name: Button17 is refused, while DpadUp gives 17. X is button 3 and
    // Square button 1, the same as A, so "Square, A" is one button. The limit is two for an
    // action, where keys may have four. Hail may share button 3 with Skip unremarked, while Hold
    // may not.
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
        // Compared for the row's action alone; the problems below have to show anything else the
        // line did.
        EXPECT_TRUE(settings.buttons[c.action] == c.buttons) << c.line;
        // An empty list in the row demands that there is no problem at all.
        EXPECT_THAT(Texts(settings), ElementsAreArray(c.problems)) << c.line;
        // Both sections use the same action names, so a [Pad] line for Hail must not reach Hail's
        // keys.
        EXPECT_TRUE(settings.keys == taxi::DefaultKeyMap()) << "the keys are another section's";
    }
}

// Spaces, and marks such as - and _, are dropped to look for a name that was meant. If one is
// found it is only suggested and the action keeps what it had.
TEST(SettingsLists, AKeyOrButtonNameWithSpacesInsideIsAskedAboutNeverSplit) {
    struct Case {
        const char* text;
        const char* problem;  // up to what the action keeps
    };
    // The joined name is tried before the entry is taken for several: "F 5" joins to F5, so F5 is
    // asked about, while "Q W" joins to no key's name and is told to use commas. In a list only
    // the bad entry is asked about, though the whole value is quoted: "W, Page_Down" leads to
    // PageDown alone.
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
        // The texts are kept in a variable because the one problem is needed twice, for the count
        // and for its wording.
        const std::vector<std::string> texts = Texts(ParseSettings(c.text));
        // ASSERT and not EXPECT: with no problem there would be no texts[0] to read. It ends the
        // test at once, so the rows after a failing one are not tried.
        ASSERT_EQ(texts.size(), 1u) << c.text;
        // The ending is cut off so that a change to the default keys or buttons does not break
        // these rows.
        EXPECT_EQ(BeforeKeeps(texts[0]), c.problem) << c.text;
    }
}

// A name unknown in its own section is looked up in the other one before the problem is written.
// It is not used from there: the line stays refused, and the player is told where it belongs.
TEST(SettingsLists, AButtonUnderKeysAndAKeyUnderPadArePointedToTheOtherSection) {
    struct Case {
        const char* text;
        const char* problem;  // up to what the action keeps
    };
    // The entry is quoted as typed, then named by its proper spelling: "triangle" becomes
    // Triangle, and the code 0x47 becomes G. A key's name broken by a space is still recognised
    // under [Pad], so "Page Up" leads to PageUp. Codes end at 0xFE, so 0xFF is one too many; "0x"
    // has no digits and G is not a hexadecimal digit, so neither of those rows mentions the range.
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
        // Also makes sure that the pointer to the other section is part of the one problem and not
        // a second one.
        ASSERT_EQ(texts.size(), 1u) << c.text;
        EXPECT_EQ(BeforeKeeps(texts[0]), c.problem) << c.text;
    }
}

}  // namespace
}  // namespace settings
