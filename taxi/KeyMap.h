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

// Enough for a key of one's own beside the defaults; a fixed size keeps the map plain data.
inline constexpr std::size_t maxKeysPerAction = 4;

class ActionKeys {
  public:
    constexpr ActionKeys() = default;
    // False when the key is there already or there is no room; the keys stay as they were.
    constexpr bool Add(std::uint8_t code) {
        if (Contains(code) || count_ == maxKeysPerAction) return false;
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
    friend constexpr bool operator==(const ActionKeys& a, const ActionKeys& b) {
        if (a.count_ != b.count_) return false;
        for (std::size_t i = 0; i < a.count_; ++i) {
            if (a.codes_[i] != b.codes_[i]) return false;
        }
        return true;
    }

  private:
    std::array<std::uint8_t, maxKeysPerAction> codes_{};
    std::uint8_t count_ = 0;
};

class KeyMap {
  public:
    constexpr const ActionKeys& operator[](Action action) const {
        return keys_[static_cast<std::size_t>(action)];
    }
    constexpr ActionKeys& operator[](Action action) {
        return keys_[static_cast<std::size_t>(action)];
    }
    friend constexpr bool operator==(const KeyMap&, const KeyMap&) = default;

  private:
    std::array<ActionKeys, actionCount> keys_{};
};

// The input map's keys.
KeyMap DefaultKeyMap();

// The controller's buttons of each action: a button is the offset of its word in a controller
// state (0x08 ... 0x26), one or two per action, or none. The two cursor actions act while a
// button is held, the others on the frame it goes down.
inline constexpr std::size_t maxButtonsPerAction = 2;
inline constexpr std::uint8_t firstButton = 0x08;
inline constexpr std::uint8_t lastButton = 0x26;

class ActionButtons {
  public:
    constexpr ActionButtons() = default;
    // False for a word that is not a button, one already there, or no room.
    constexpr bool Add(std::uint8_t offset) {
        if (offset < firstButton || offset > lastButton || offset % 2 != 0 || Contains(offset) ||
            count_ == maxButtonsPerAction) {
            return false;
        }
        offsets_[count_++] = offset;
        return true;
    }
    constexpr bool Contains(std::uint8_t offset) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (offsets_[i] == offset) return true;
        }
        return false;
    }
    constexpr std::size_t Count() const { return count_; }
    constexpr std::uint8_t operator[](std::size_t i) const { return offsets_[i]; }
    constexpr const std::uint8_t* begin() const { return offsets_.data(); }
    constexpr const std::uint8_t* end() const { return offsets_.data() + count_; }
    friend constexpr bool operator==(const ActionButtons& a, const ActionButtons& b) {
        if (a.count_ != b.count_) return false;
        for (std::size_t i = 0; i < a.count_; ++i) {
            if (a.offsets_[i] != b.offsets_[i]) return false;
        }
        return true;
    }

  private:
    std::array<std::uint8_t, maxButtonsPerAction> offsets_{};
    std::uint8_t count_ = 0;
};

class PadMap {
  public:
    constexpr const ActionButtons& operator[](Action action) const {
        return buttons_[static_cast<std::size_t>(action)];
    }
    constexpr ActionButtons& operator[](Action action) {
        return buttons_[static_cast<std::size_t>(action)];
    }
    friend constexpr bool operator==(const PadMap&, const PadMap&) = default;

  private:
    std::array<ActionButtons, actionCount> buttons_{};
};

// The input map's buttons; the two ride keys have none.
PadMap DefaultPadMap();
// Whether the action acts while its button is held (the cursor) or as it goes down.
constexpr bool ActsWhileHeld(Action action) {
    return action == Action::CursorLeft || action == Action::CursorRight;
}

}  // namespace taxi
