// The controller's inputs by name: by number, the d-pad, and both pad families' names for the
// numbers Windows gives their buttons.

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "settings/PadButtons.h"

namespace settings {
namespace {

// Works on its own copy, so the caller's string keeps its case. The cast to unsigned char matters:
// std::tolower is undefined for a negative value other than EOF, and a plain char may be negative.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Goes in two steps, from the spelling to a PadName and from that to the input's number. An
// unknown spelling gives nullopt, so a comparison with an expected number fails without an empty
// optional being read.
std::optional<int> InputNamed(const std::string& name) {
    const std::optional<PadName> found = PadNameNamed(name);
    if (!found) return std::nullopt;
    return PadInputOf(*found);
}

TEST(PadButtonsTest, EveryNameInAnyCaseStandsForItsInput) {
    struct Case {
        const char* name;
        int input;
        const char* text;  // as the report gives it
    };
    // Several names share one input: Back and View are both 7, A and Square both 1. The text must
    // therefore keep the name that was asked for, since the number alone could not tell which it
    // was.
    const Case cases[] = {
        {"Button1", 1, "Button1"},
        {"Button9", 9, "Button9"},
        {"Button10", 10, "Button10"},
        {"Button16", 16, "Button16"},
        {"DpadUp", 17, "DpadUp"},
        {"DpadDown", 18, "DpadDown"},
        {"DpadLeft", 19, "DpadLeft"},
        {"DpadRight", 20, "DpadRight"},
        // An Xbox pad as Windows numbers it.
        {"A", 1, "A (button 1)"},
        {"B", 2, "B (button 2)"},
        {"X", 3, "X (button 3)"},
        {"Y", 4, "Y (button 4)"},
        {"LB", 5, "LB (button 5)"},
        {"RB", 6, "RB (button 6)"},
        {"Back", 7, "Back (button 7)"},
        {"View", 7, "View (button 7)"},
        {"Start", 8, "Start (button 8)"},
        {"Menu", 8, "Menu (button 8)"},
        {"LS", 9, "LS (button 9)"},
        {"RS", 10, "RS (button 10)"},
        // A DualShock 4 or a DualSense as Windows numbers it.
        {"Square", 1, "Square (button 1)"},
        {"Cross", 2, "Cross (button 2)"},
        {"Circle", 3, "Circle (button 3)"},
        {"Triangle", 4, "Triangle (button 4)"},
        {"L1", 5, "L1 (button 5)"},
        {"R1", 6, "R1 (button 6)"},
        {"L2", 7, "L2 (button 7)"},
        {"R2", 8, "R2 (button 8)"},
        {"Share", 9, "Share (button 9)"},
        {"Create", 9, "Create (button 9)"},
        {"Options", 10, "Options (button 10)"},
        {"L3", 11, "L3 (button 11)"},
        {"R3", 12, "R3 (button 12)"},
        {"PS", 13, "PS (button 13)"},
        {"Touchpad", 14, "Touchpad (button 14)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputNamed(c.name), c.input) << c.name;
        EXPECT_EQ(InputNamed(Lower(c.name)), c.input) << Lower(c.name);
        ASSERT_TRUE(PadNameNamed(c.name).has_value()) << c.name;
        // Looked up in lower case, yet expected in the table's own spelling: "lb" must give "LB
        // (button 5)".
        EXPECT_EQ(PadNameText(*PadNameNamed(Lower(c.name))), c.text) << c.name;
    }
}

TEST(PadButtonsTest, EachInputHasItsOwnNameAndNoNameIsTwoInputs) {
    for (int input = 1; input <= 16; ++input) {
        const std::string own = "Button" + std::to_string(input);
        EXPECT_EQ(PadInputName(static_cast<std::uint8_t>(input)), own);
    }
    EXPECT_STREQ(PadInputName(17), "DpadUp");
    EXPECT_STREQ(PadInputName(20), "DpadRight");
    // 0 and 21 lie just outside the inputs 1 to 20 at either end; a number outside has no name and
    // gives nullptr.
    for (int input : {0, 21, 0x26, 0xFF}) {
        EXPECT_EQ(PadInputName(static_cast<std::uint8_t>(input)), nullptr) << input;
    }
    // Every name of the table once, in any case: the two families share none.
    std::set<std::string> seen;
    for (PadName name = 0; name < padNameCount; ++name) {
        const std::string text = PadNameText(name);
        // Cuts the text at its first space, so "LB (button 5)" becomes "lb". "DpadUp" has no
        // space: find gives npos and substr then takes the whole text.
        const std::string spelled = Lower(text.substr(0, text.find(' ')));
        EXPECT_TRUE(seen.insert(spelled).second) << spelled << " twice";
        // The way back must end at the same entry, not merely at one with the same input: "view"
        // may not come back as Back.
        EXPECT_EQ(PadNameNamed(spelled), name) << spelled;
    }
}

TEST(PadButtonsTest, NoOtherNameIsAnInputAndTheTriggersSayWhy) {
    // Mostly near misses, which show that a name must match whole apart from its case: "Button01"
    // has a leading zero, "Cross " a trailing space, "DpadUpp" a letter too many, and "7" is a
    // number alone.
    for (const char* name : {"", "L", "L12", "Up", "Button0", "Button17", "Button01", "DpadUpp",
                             "Cross ", "None", "0x08", "7", "Select", "LT", "RT", "ZL", "Home"}) {
        EXPECT_EQ(PadNameNamed(name), std::nullopt) << '"' << name << '"';
    }
    // Only two words of the explanation are checked, so the rest of it can be reworded freely.
    // "rt" shows that case does not matter here either.
    for (const char* trigger : {"LT", "rt"}) {
        const std::string why = PadNameProblem(trigger);
        EXPECT_NE(why.find("trigger"), std::string::npos) << why;
        EXPECT_NE(why.find("axis"), std::string::npos) << why;
    }
    // Names that are unknown but no trigger get an empty text, so a caller can tell that there is
    // nothing particular to explain.
    for (const char* other : {"Select", "L12", "Button17"}) {
        EXPECT_EQ(PadNameProblem(other), "") << other;
    }
}

}  // namespace
}  // namespace settings
