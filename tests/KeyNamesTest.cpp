// The names the settings file uses for actions and keys: what a player writes, and a name for
// every code that leads back to it.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "settings/KeyNames.h"

namespace settings {
namespace {

using taxi::Action;
using taxi::ActionKeys;
using taxi::allActions;

// Each action is turned into its name and the name read back, so a new entry in allActions is
// checked without a change here, and two actions sharing a name would fail.
TEST(KeyMap, ActionsGoByTheirSettingNamesInAnyCase) {
    for (Action action : allActions) {
        EXPECT_EQ(ActionNamed(ActionName(action)), action) << ActionName(action);
    }
    EXPECT_EQ(ActionNamed("cursorleft"), Action::CursorLeft);
    EXPECT_EQ(ActionNamed("RIDEKEY2"), Action::RideKey2);
    // A name must match whole: a trailing space, an inner space, a number past the last ride key
    // and a name cut short each give nullopt rather than a nearest guess.
    for (const char* name : {"", "Hail ", "Cursor Left", "RideKey3", "hai"}) {
        EXPECT_EQ(ActionNamed(name), std::nullopt) << '"' << name << '"';
    }
}

TEST(KeyNames, NamesAndCodesAPlayerWrites) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"E", 0x45},         {"e", 0x45},        {"Z", 0x5A},         {"0", 0x30},
        {"9", 0x39},         {"Up", 0x26},       {"DOWN", 0x28},      {"left", 0x25},
        {"Right", 0x27},     {"Space", 0x20},    {"Enter", 0x0D},     {"Return", 0x0D},
        {"Esc", 0x1B},       {"Numpad0", 0x60},  {"numpad9", 0x69},   {"F1", 0x70},
        {"f5", 0x74},        {"F12", 0x7B},      {"F24", 0x87},       {"LShift", 0xA0},
        {"RCtrl", 0xA3},     {"PageDown", 0x22}, {"NumpadAdd", 0x6B}, {"MouseMiddle", 0x04},
        {"Semicolon", 0xBA}, {"Quote", 0xDE},    {"0x45", 0x45},      {"0X4a", 0x4A},
        {"0x1", 0x01},       {"0xFE", 0xFE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCodeNamed(c.name), std::optional<std::uint8_t>(c.code)) << c.name;
    }
    // Several of these sit just outside a range: F0 and F25 around F1 to F24, Numpad10 after
    // Numpad9, 0x00 and 0xFF around 0x01 to 0xFE. F05 and Numpad01 show that a leading zero is
    // refused.
    for (const char* name : {"",         " E",       "EE",     "F0",   "F25",  "F05",     "F1.",
                             "Numpad10", "Numpad01", "Numpad", "0x",   "0x00", "0xFF",    "0x100",
                             "0x4G",     "0x-1",     "Up2",    "None", "Hail", "\xC3\x89"}) {
        EXPECT_EQ(KeyCodeNamed(name), std::nullopt) << '"' << name << '"';
    }
    // The view is two characters long, so the NUL belongs to the name. A lookup that stopped at
    // the NUL would see "E" and wrongly answer 0x45.
    EXPECT_EQ(KeyCodeNamed(std::string_view("E\0", 2)), std::nullopt);
}

TEST(KeyNames, EveryCodeHasANameThatLeadsBackToIt) {
    for (int code = 0x01; code <= 0xFE; ++code) {
        const auto c = static_cast<std::uint8_t>(code);
        const std::string name = KeyName(c);
        EXPECT_EQ(KeyCodeNamed(name), std::optional<std::uint8_t>(c)) << name;
    }
    // Where two names share a code, KeyName settles on one: 0x0D reads as "Enter", though "Return"
    // is accepted too. A code without a name, such as 0x07, is written in hex, which KeyCodeNamed
    // reads back.
    EXPECT_EQ(KeyName(0x45), "E");
    EXPECT_EQ(KeyName(0x0D), "Enter");
    EXPECT_EQ(KeyName(0x61), "Numpad1");
    EXPECT_EQ(KeyName(0x74), "F5");
    EXPECT_EQ(KeyName(0x07), "0x07");
}

TEST(KeyNames, AnActionsKeysInTheirOrder) {
    ActionKeys keys;
    // The codes are added out of numeric order, so the list below shows that the order of adding
    // is kept.
    for (int code : {0x45, 0x26, 0x61, 0x07}) keys.Add(static_cast<std::uint8_t>(code));
    EXPECT_EQ(NameList(keys, KeyName), "E, Up, Numpad1, 0x07");
    EXPECT_EQ(NameList(ActionKeys{}, KeyName), "None");
}

}  // namespace
}  // namespace settings
