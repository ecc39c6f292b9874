/*
 * Maps the spellings of pad buttons to input numbers and back through one table. A PadName is an
 * index into that table, not an input number, so it remembers which spelling was chosen: "B" and
 * "Cross" are different PadNames with the same input, 2. PadNameNamed makes the index from text,
 * and the lookups below turn it into an input, a spelling or a report text. The table's first rows
 * double as a list by input number, which PadInputName relies on.
 */
#include "settings/PadButtons.h"

#include <array>

#include "host/Cat.h"
#include "settings/KeyNames.h"
#include "taxi/KeyMap.h"

namespace settings {

namespace {

// Tells PadNameText whether a spelling needs its button number beside it.
enum class Family : std::uint8_t { Own, Xbox, PlayStation };

// One spelling. Several rows may share an input, as "Back" and "View" do, but a spelling must be
// unique regardless of letter case, or PadNameNamed would never reach the later row.
struct Name {
    const char* name;
    std::uint8_t input;
    Family family;
};

using taxi::padinput::dpadDown;
using taxi::padinput::dpadLeft;
using taxi::padinput::dpadRight;
using taxi::padinput::dpadUp;

// The inputs' own names first, so that the first name of an input is its own. The pad names
// are the buttons' numbers as Windows gives them without a translation tool: an Xbox pad's
// through its DirectInput driver, a DualShock 4's or a DualSense's as they come. No name is in
// both families.
constexpr std::array<Name, padNameCount> names{{
    {"Button1", 1, Family::Own},
    {"Button2", 2, Family::Own},
    {"Button3", 3, Family::Own},
    {"Button4", 4, Family::Own},
    {"Button5", 5, Family::Own},
    {"Button6", 6, Family::Own},
    {"Button7", 7, Family::Own},
    {"Button8", 8, Family::Own},
    {"Button9", 9, Family::Own},
    {"Button10", 10, Family::Own},
    {"Button11", 11, Family::Own},
    {"Button12", 12, Family::Own},
    {"Button13", 13, Family::Own},
    {"Button14", 14, Family::Own},
    {"Button15", 15, Family::Own},
    {"Button16", 16, Family::Own},
    {"DpadUp", dpadUp, Family::Own},
    {"DpadDown", dpadDown, Family::Own},
    {"DpadLeft", dpadLeft, Family::Own},
    {"DpadRight", dpadRight, Family::Own},
    {"A", 1, Family::Xbox},
    {"B", 2, Family::Xbox},
    {"X", 3, Family::Xbox},
    {"Y", 4, Family::Xbox},
    {"LB", 5, Family::Xbox},
    {"RB", 6, Family::Xbox},
    {"Back", 7, Family::Xbox},
    {"View", 7, Family::Xbox},
    {"Start", 8, Family::Xbox},
    {"Menu", 8, Family::Xbox},
    {"LS", 9, Family::Xbox},
    {"RS", 10, Family::Xbox},
    {"Square", 1, Family::PlayStation},
    {"Cross", 2, Family::PlayStation},
    {"Circle", 3, Family::PlayStation},
    {"Triangle", 4, Family::PlayStation},
    {"L1", 5, Family::PlayStation},
    {"R1", 6, Family::PlayStation},
    {"L2", 7, Family::PlayStation},
    {"R2", 8, Family::PlayStation},
    {"Share", 9, Family::PlayStation},
    {"Create", 9, Family::PlayStation},
    {"Options", 10, Family::PlayStation},
    {"L3", 11, Family::PlayStation},
    {"R3", 12, Family::PlayStation},
    {"PS", 13, Family::PlayStation},
    {"Touchpad", 14, Family::PlayStation},
}};

// Checks at compile time that input n sits at index n - 1 with its own name. A row inserted or
// moved among the first ones then stops the build instead of making PadInputName give the wrong
// name.
constexpr bool OwnNamesFirst() {
    for (std::uint8_t input = 1; input <= taxi::padinput::count; ++input) {
        if (names[input - 1].input != input || names[input - 1].family != Family::Own) {
            return false;
        }
    }
    return true;
}
static_assert(OwnNamesFirst(), "the table starts with each input's own name, in input order");

}  // namespace

// Returns the row's index: "x" gives 22, after the twenty own names, "A" and "B".
std::optional<PadName> PadNameNamed(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (SameName(name, names[i].name)) return static_cast<PadName>(i);
    }
    return std::nullopt;
}

// Gives 0 for an index past the table; real inputs start at 1.
std::uint8_t PadInputOf(PadName name) {
    return name < names.size() ? names[name].input : 0;
}

const char* PadNameSpelling(PadName name) {
    return name < names.size() ? names[name].name : "";
}

// An own name already says which input it is, so it stands alone; a pad's name gets the number
// added, as in "X (button 3)". An index past the table gives an empty text.
std::string PadNameText(PadName name) {
    if (name >= names.size()) return {};
    const Name& n = names[name];
    if (n.family == Family::Own) return n.name;
    return host::Cat({n.name, " (button ", host::Decimal(n.input), ")"});
}

// Null, not an empty string, for a number that is no pad input, so check before making a string of
// it. The test must come first, since input 0 would index before the table.
const char* PadInputName(std::uint8_t input) {
    return taxi::IsPadInput(input) ? names[input - 1].name : nullptr;
}

// An explanation for names that the table leaves out on purpose. An empty result does not mean the
// name is valid: an unknown word such as "Foo" gives one too, so PadNameNamed has to decide that.
std::string PadNameProblem(std::string_view name) {
    for (const char* trigger : {"LT", "RT"}) {
        if (SameName(name, trigger)) {
            return host::Cat({trigger,
                              " is an Xbox pad's trigger, which Windows reports as an axis, not "
                              "as a button; the triggers cannot be set"});
        }
    }
    return {};
}

}  // namespace settings
