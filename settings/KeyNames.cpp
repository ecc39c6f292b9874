/*
 * Translates between the words of the settings file and the program's numbers: actions to and from
 * names, and one-byte key codes to and from names. Reading tries single characters, then hex
 * codes, then the computed Numpad and F names, and last the key table. Writing goes the other way
 * and falls back to hex, so a nonzero code up to 0xFE gets a text that KeyCodeNamed reads back to
 * the same code. Name comparisons ignore ASCII letter case through SameName, which the other
 * settings code shares.
 */
#include "settings/KeyNames.h"

#include <array>

#include "host/Cat.h"

namespace settings {

using taxi::Action;
using taxi::actionCount;
using taxi::allActions;

namespace {

// Indexed by the Action's numeric value in ActionName, so the order here must follow the
// enumeration. One name too many does not compile, but one too few leaves a null pointer at the
// end.
constexpr std::array<const char*, actionCount> actionNames{
    "Hail", "Menu", "CursorLeft", "CursorRight", "Confirm", "Skip", "Hold", "RideKey1", "RideKey2"};

struct NamedKey {
    const char* name;
    std::uint8_t code;
};

// The first name of a code is the one KeyName gives; later ones are accepted as well.
// Letters, digits, F1..F24 and Numpad0..9 are computed, not listed.
constexpr NamedKey namedKeys[] = {
    {"Up", 0x26},
    {"Down", 0x28},
    {"Left", 0x25},
    {"Right", 0x27},
    {"Space", 0x20},
    {"Enter", 0x0D},
    {"Return", 0x0D},
    {"Tab", 0x09},
    {"Backspace", 0x08},
    {"Escape", 0x1B},
    {"Esc", 0x1B},
    {"Shift", 0x10},
    {"Ctrl", 0x11},
    {"Control", 0x11},
    {"Alt", 0x12},
    {"LShift", 0xA0},
    {"RShift", 0xA1},
    {"LCtrl", 0xA2},
    {"RCtrl", 0xA3},
    {"LAlt", 0xA4},
    {"RAlt", 0xA5},
    {"LeftShift", 0xA0},
    {"RightShift", 0xA1},
    {"LeftCtrl", 0xA2},
    {"RightCtrl", 0xA3},
    {"LeftAlt", 0xA4},
    {"RightAlt", 0xA5},
    {"Insert", 0x2D},
    {"Delete", 0x2E},
    {"Home", 0x24},
    {"End", 0x23},
    {"PageUp", 0x21},
    {"PageDown", 0x22},
    {"CapsLock", 0x14},
    {"NumLock", 0x90},
    {"ScrollLock", 0x91},
    {"Pause", 0x13},
    {"NumpadMultiply", 0x6A},
    {"NumpadAdd", 0x6B},
    {"NumpadSubtract", 0x6D},
    {"NumpadDecimal", 0x6E},
    {"NumpadDivide", 0x6F},
    {"MouseLeft", 0x01},
    {"MouseRight", 0x02},
    {"MouseMiddle", 0x04},
    {"Mouse4", 0x05},
    {"Mouse5", 0x06},
    // The punctuation keys by where they sit on a US keyboard.
    {"Semicolon", 0xBA},
    {"Equals", 0xBB},
    {"Comma", 0xBC},
    {"Minus", 0xBD},
    {"Period", 0xBE},
    {"Slash", 0xBF},
    {"Backquote", 0xC0},
    {"LeftBracket", 0xDB},
    {"Backslash", 0xDC},
    {"RightBracket", 0xDD},
    {"Quote", 0xDE},
};

// "F5" -> 5, "Numpad1" -> 1: a prefix, then one or two decimal digits without a leading zero.
std::optional<int> NumberAfter(std::string_view name, std::string_view prefix) {
    // One or two characters must follow the prefix. A bare "F" gives nothing here; KeyCodeNamed
    // has already taken it as the letter.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 2) return std::nullopt;
    if (!SameName(name.substr(0, prefix.size()), prefix)) return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    // "F05" is refused, while a lone "0" passes, since Numpad0 needs it. The caller checks the
    // range: "F0" comes back as 0 and is turned down there.
    if (digits.size() == 2 && digits[0] == '0') return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char l = Lower(c);
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
    return std::nullopt;
}

}  // namespace

// Bytes outside A to Z come back unchanged, whatever the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// The bounds check gives a value outside the enumeration a printable word instead of a read past
// the array.
const char* ActionName(Action action) {
    const auto index = static_cast<std::size_t>(action);
    return index < actionCount ? actionNames[index] : "unknown";
}

// Goes through ActionName, so reading and writing share one spelling: "cursorleft" finds
// CursorLeft.
std::optional<Action> ActionNamed(std::string_view name) {
    for (Action action : allActions) {
        if (SameName(name, ActionName(action))) return action;
    }
    return std::nullopt;
}

// Gives nothing for an unknown name. The forms do not overlap, as a single character is a letter
// or digit key and a hex code needs its 0x.
std::optional<std::uint8_t> KeyCodeNamed(std::string_view name) {
    if (name.size() == 1) {
        const char c = Lower(name[0]);
        if (c >= 'a' && c <= 'z') return static_cast<std::uint8_t>(c - 'a' + 'A');
        // The character's own code, not its value: "5" is key 0x35, whereas "0x5" is code 5.
        if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c);
    }
    // A code: 0x01..0xFE, at most two digits after the 0x.
    if (name.size() >= 3 && name.size() <= 4 && name[0] == '0' && Lower(name[1]) == 'x') {
        // "0x45" gives 4 * 16 + 5 = 69, the code that "E" has too.
        int value = 0;
        for (char c : name.substr(2)) {
            const std::optional<int> digit = HexDigit(c);
            if (!digit) return std::nullopt;
            value = value * 16 + *digit;
        }
        // Two hex digits can still spell 0x00 or 0xFF, which are refused here; the cast below then
        // loses nothing.
        if (value < 0x01 || value > 0xFE) return std::nullopt;
        return static_cast<std::uint8_t>(value);
    }
    if (const std::optional<int> n = NumberAfter(name, "Numpad"); n && *n <= 9) {
        return static_cast<std::uint8_t>(0x60 + *n);
    }
    if (const std::optional<int> n = NumberAfter(name, "F"); n && *n >= 1 && *n <= 24) {
        // F1 is 0x70, hence the - 1: "F5" gives 0x74 and "F24" gives 0x87, the upper bound KeyName
        // tests.
        return static_cast<std::uint8_t>(0x70 + *n - 1);
    }
    for (const NamedKey& key : namedKeys) {
        if (SameName(name, key.name)) return key.code;
    }
    return std::nullopt;
}

std::string KeyName(std::uint8_t code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
        return std::string(1, static_cast<char>(code));
    }
    if (code >= 0x60 && code <= 0x69) return host::Cat({"Numpad", host::Decimal(code - 0x60u)});
    if (code >= 0x70 && code <= 0x87) return host::Cat({"F", host::Decimal(code - 0x70u + 1u)});
    // The first match wins, so 0x0D is written "Enter" though "Return" is read as well.
    for (const NamedKey& key : namedKeys) {
        if (key.code == code) return key.name;
    }
    return host::Hex(code, 2);
}

// The codes keep their order, and the function passed in decides what they mean, so one joiner
// serves both keys and pad names.
std::string NameList(std::span<const std::uint8_t> codes, std::string (*name)(std::uint8_t)) {
    if (codes.empty()) return "None";
    std::string names;
    for (std::uint8_t code : codes) {
        if (!names.empty()) names += ", ";
        names += name(code);
    }
    return names;
}

}  // namespace settings
