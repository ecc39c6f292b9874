#pragma once
// What the settings tests share: a file's problems as the report words them, and an action's
// keys or buttons from their codes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "settings/Settings.h"

namespace settings {

// "line 3: ...", or the text alone for the file as a whole.
inline std::vector<std::string> Texts(const Settings& settings) {
    std::vector<std::string> texts;
    for (const SettingsProblem& p : settings.problems) {
        texts.push_back(p.line == 0 ? p.text : "line " + std::to_string(p.line) + ": " + p.text);
    }
    return texts;
}

inline taxi::ActionKeys Keys(std::initializer_list<int> codes) {
    taxi::ActionKeys keys;
    for (int code : codes) keys.Add(static_cast<std::uint8_t>(code));
    return keys;
}

inline taxi::ActionButtons Buttons(std::initializer_list<int> inputs) {
    taxi::ActionButtons buttons;
    for (int input : inputs) buttons.Add(static_cast<std::uint8_t>(input));
    return buttons;
}

}  // namespace settings
