/*
 * Builds the default key and controller maps, one set call per action. Codes go in through
 * CodeList::Add in the order listed, which is the order they are tested in; an action with no set
 * call keeps an empty list. The result of Add is not looked at, so a new default has to fit the
 * list's capacity and its validity test.
 */
#include "taxi/KeyMap.h"

#include <initializer_list>

#include "host/Records.h"
#include "taxi/TaxiManager.h"

namespace taxi {

KeyMap DefaultKeyMap() {
    KeyMap map;
    const auto set = [&map](Action action, std::initializer_list<int> codes) {
        for (int code : codes) map[action].Add(static_cast<std::uint8_t>(code));
    };
    set(Action::Hail, {key::hail});
    set(Action::Menu, {key::menuUp, key::menuW});
    set(Action::CursorLeft, {key::left, key::leftA});
    set(Action::CursorRight, {key::right, key::rightD});
    set(Action::Confirm, {key::confirmDown, key::confirmS});
    set(Action::Skip, {key::skip});
    set(Action::Hold, {key::hold});
    set(Action::RideKey1, {key::ride1, key::ride1Numpad});
    set(Action::RideKey2, {key::ride2, key::ride2Numpad});
    return map;
}

PadMap DefaultPadMap() {
    PadMap map;
    const auto set = [&map](Action action, std::uint32_t thisFrame) {
        // Stored as the distance from the start of the controller state, so a word sixteen bytes
        // in becomes 0x10, the form IsButton checks.
        map[action].Add(static_cast<std::uint8_t>(thisFrame - host::pad::controllerState));
    };
    set(Action::Hail, host::pad::hail);
    set(Action::Menu, host::pad::menu);
    set(Action::CursorLeft, host::pad::cursorLeft);
    set(Action::CursorRight, host::pad::cursorRight);
    set(Action::Confirm, host::pad::confirm);
    set(Action::Skip, host::pad::skip);
    set(Action::Hold, host::pad::hold);
    return map;
}

}  // namespace taxi
