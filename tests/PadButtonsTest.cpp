// The controller's buttons by name.

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "settings/PadButtons.h"

namespace settings {
namespace {

// Looks each button up by its name, by its second name where it has one, and in lower case. Going
// back from the offset gives the first name only: "LB" finds 0x08, but 0x08 is named "L1".
TEST(PadButtonsTest, EveryButtonByBothNamesInAnyCase) {
    struct Case {
        const char* name;
        const char* xbox;
        std::uint8_t offset;
    };
    const Case cases[] = {
        {"L1", "LB", 0x08},          {"L2", "LT", 0x0A},           {"R1", "RB", 0x0C},
        {"R2", "RT", 0x0E},          {"DpadUp", nullptr, 0x10},    {"DpadDown", nullptr, 0x12},
        {"DpadLeft", nullptr, 0x14}, {"DpadRight", nullptr, 0x16}, {"Start", nullptr, 0x18},
        {"Select", "Back", 0x1A},    {"Square", "X", 0x1C},        {"Triangle", "Y", 0x1E},
        {"Cross", "A", 0x20},        {"Circle", "B", 0x22},        {"L3", "LS", 0x24},
        {"R3", "RS", 0x26},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PadButtonNamed(c.name), c.offset) << c.name;
        if (c.xbox != nullptr) {
            EXPECT_EQ(PadButtonNamed(c.xbox), c.offset) << c.xbox;
        }
        std::string lower = c.name;
        // tolower is undefined for negative values other than EOF, and char may be signed, hence
        // the cast to unsigned char first.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(PadButtonNamed(lower), c.offset) << lower;
        EXPECT_STREQ(PadButtonName(c.offset), c.name);
    }
}

// Names must match whole: "L" and "L12" stand around "L1", and the space in "Cross " is not
// trimmed.
TEST(PadButtonsTest, NoOtherNameOrOffsetIsAButton) {
    for (const char* name : {"", "L", "L12", "Up", "DpadUpp", "Cross ", "None", "0x08", "Menu"}) {
        EXPECT_EQ(PadButtonNamed(name), std::nullopt) << '"' << name << '"';
    }
    // These lie below the first button, 0x08, between two buttons, such as the odd 0x09, or past
    // the last, 0x26.
    for (int offset : {0x00, 0x06, 0x09, 0x28, 0x2A, 0x86}) {
        EXPECT_EQ(PadButtonName(static_cast<std::uint8_t>(offset)), nullptr) << offset;
    }
}

}  // namespace
}  // namespace settings
