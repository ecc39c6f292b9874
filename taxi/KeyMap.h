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

// The controller's buttons of each action: a button is the offset of its word in a controller
// state (0x08 ... 0x26), one or two per action, or none. The two cursor actions act while a
// button is held, the others on the frame it goes down.
inline constexpr std::size_t maxButtonsPerAction = 2;
inline constexpr std::uint8_t firstButton = 0x08;
inline constexpr std::uint8_t lastButton = 0x26;
constexpr bool IsButton(std::uint8_t offset) {
    return offset >= firstButton && offset <= lastButton && offset % 2 == 0;
}
using ActionButtons = CodeList<maxButtonsPerAction, IsButton>;
using PadMap = ActionMap<ActionButtons>;

// The input map's buttons; the two ride keys have none.
PadMap DefaultPadMap();
// Whether the action acts while its button is held (the cursor) or as it goes down.
constexpr bool ActsWhileHeld(Action action) {
    return action == Action::CursorLeft || action == Action::CursorRight;
}

}  // namespace taxi
