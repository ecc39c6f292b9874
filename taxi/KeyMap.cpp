#include "taxi/KeyMap.h"

#include <initializer_list>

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

}  // namespace taxi
