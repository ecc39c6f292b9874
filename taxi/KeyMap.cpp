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

PadMap DefaultPadMap() {
    // The input map names slots of the game's controller settings: these are the buttons the
    // game's default bindings give them (the hail's slot is button 7's in a car; on foot no
    // default sets it), and its d-pad is the hat, which the game itself reads only as a stick.
    PadMap map;
    map[Action::Hail].Add(7);
    map[Action::Menu].Add(padinput::dpadUp);
    map[Action::CursorLeft].Add(padinput::dpadLeft);
    map[Action::CursorRight].Add(padinput::dpadRight);
    map[Action::Confirm].Add(padinput::dpadDown);
    map[Action::Skip].Add(3);
    map[Action::Hold].Add(1);
    return map;
}

}  // namespace taxi
