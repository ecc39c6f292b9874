#pragma once
// The keys of each input action, as plain data: virtual-key codes per action, tested in the
// order listed. The service takes one at construction; without settings it is the defaults,
// which are the input map's own keys. The controller's buttons of each action are a map of
// the same shape. Their names, as the settings file writes them, are the settings' business
// (settings/KeyNames.h, settings/PadButtons.h).

#include <array>
#include <cstddef>
#include <cstdint>

namespace taxi {

// In the order the frame tests them.
enum class Action : std::uint8_t {
    Hail,
    Menu,
    CursorLeft,
    CursorRight,
    Confirm,
    Skip,
    Hold,
    RideKey1,
    RideKey2,
};
inline constexpr std::size_t actionCount = 9;
inline constexpr std::array<Action, actionCount> allActions{
    Action::Hail, Action::Menu, Action::CursorLeft, Action::CursorRight, Action::Confirm,
    Action::Skip, Action::Hold, Action::RideKey1,   Action::RideKey2};

// An action's keys or buttons: up to Capacity codes that Valid takes, each once, in the order
// they were added. A fixed size keeps the maps plain data.
template <std::size_t Capacity, bool (*Valid)(std::uint8_t)>
class CodeList {
  public:
    constexpr CodeList() = default;
    // False for a code Valid refuses, one already there, or no room; the list stays as it was.
    constexpr bool Add(std::uint8_t code) {
        if (!Valid(code) || Contains(code) || count_ == Capacity) return false;
        codes_[count_++] = code;
        return true;
    }
    constexpr bool Contains(std::uint8_t code) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (codes_[i] == code) return true;
        }
        return false;
    }
    constexpr std::size_t Count() const { return count_; }
    constexpr std::uint8_t operator[](std::size_t i) const { return codes_[i]; }
    constexpr const std::uint8_t* begin() const { return codes_.data(); }
    constexpr const std::uint8_t* end() const { return codes_.data() + count_; }
    friend constexpr bool operator==(const CodeList& a, const CodeList& b) {
        if (a.count_ != b.count_) return false;
        for (std::size_t i = 0; i < a.count_; ++i) {
            if (a.codes_[i] != b.codes_[i]) return false;
        }
        return true;
    }

  private:
    std::array<std::uint8_t, Capacity> codes_{};
    std::uint8_t count_ = 0;
};

// One entry per action, in the order of allActions.
template <typename Entry>
class ActionMap {
  public:
    constexpr const Entry& operator[](Action action) const {
        return entries_[static_cast<std::size_t>(action)];
    }
    constexpr Entry& operator[](Action action) {
        return entries_[static_cast<std::size_t>(action)];
    }
    friend constexpr bool operator==(const ActionMap&, const ActionMap&) = default;

  private:
    std::array<Entry, actionCount> entries_{};
};

// Keys: virtual-key codes, enough for a key of one's own beside the defaults.
inline constexpr std::size_t maxKeysPerAction = 4;
constexpr bool AnyKeyCode(std::uint8_t) {
    return true;
}
using ActionKeys = CodeList<maxKeysPerAction, AnyKeyCode>;
using KeyMap = ActionMap<ActionKeys>;

// The input map's keys.
KeyMap DefaultKeyMap();

// The controller's inputs of each action, one or two, or none: a button by its number as
// Windows numbers it (1 to 16, the ones the game itself uses), or a direction of the d-pad,
// which a pad reports as its hat. The two cursor actions act while an input is held, the
// others on the capture in which it goes down.
inline constexpr std::size_t maxButtonsPerAction = 2;
inline constexpr std::uint8_t buttonCount = 16;
namespace padinput {
inline constexpr std::uint8_t dpadUp = buttonCount + 1;
inline constexpr std::uint8_t dpadDown = buttonCount + 2;
inline constexpr std::uint8_t dpadLeft = buttonCount + 3;
inline constexpr std::uint8_t dpadRight = buttonCount + 4;
inline constexpr std::uint8_t count = dpadRight;
}  // namespace padinput
constexpr bool IsPadInput(std::uint8_t input) {
    return input >= 1 && input <= padinput::count;
}
// Each input as one bit of a word: button n at bit n - 1, then the four directions.
constexpr std::uint32_t PadInputBit(std::uint8_t input) {
    return std::uint32_t{1} << (input - 1);
}
using ActionButtons = CodeList<maxButtonsPerAction, IsPadInput>;
using PadMap = ActionMap<ActionButtons>;

// The buttons down among the first sixteen bytes of a device state's buttons (the top bit of
// each byte), as input bits.
constexpr std::uint32_t ButtonBits(const std::uint8_t* buttons) {
    std::uint32_t bits = 0;
    for (unsigned group = 0; group < buttonCount / 4; ++group) {
        const std::uint8_t* b = buttons + 4 * group;
        const std::uint32_t word = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                                   (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
        // Each byte's top bit to the bottom of its byte; the product gathers the four into
        // bits 24 to 27, the first byte's lowest, with no carry between them.
        const std::uint32_t tops = (word >> 7) & 0x01010101u;
        bits |= (((tops * 0x01020408u) >> 24) & 0xFu) << (4 * group);
    }
    return bits;
}

// The directions of a hat that is not centred, as input bits: a diagonal is both of its own.
constexpr std::uint32_t HatBits(std::uint32_t hat) {
    std::uint32_t bits = 0;
    if (hat < 9000 || hat > 27000) bits |= PadInputBit(padinput::dpadUp);
    if (hat > 0 && hat < 18000) bits |= PadInputBit(padinput::dpadRight);
    if (hat > 9000 && hat < 27000) bits |= PadInputBit(padinput::dpadDown);
    if (hat > 18000) bits |= PadInputBit(padinput::dpadLeft);
    return bits;
}

// The input map's buttons; the two ride keys have none.
PadMap DefaultPadMap();
// Whether the action acts while its button is held (the cursor) or as it goes down.
constexpr bool ActsWhileHeld(Action action) {
    return action == Action::CursorLeft || action == Action::CursorRight;
}

}  // namespace taxi
