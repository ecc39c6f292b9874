#pragma once
// The load report's lines about the settings file: what became of it, its problems, and what is
// in force. Formatted from the parsed settings and the facts the start-up found about the file
// and its folders (plugin/Startup.cpp); the load report takes them as its last lines.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/Settings.h"

namespace report {

// How the caller fared with the file.
enum class SettingsFile : std::uint8_t {
    Missing,     // no file: the defaults, and nothing to say
    MissingTxt,  // no file, but one of that name with ".txt" after it, which Windows hides
    Read,        // parsed
    TooLarge,    // more than settings::settingsSizeLimit bytes: not read
    Unreadable,  // there, but could not be read
};

// Where the settings file was looked for, and what lies in the other of the two folders an
// ASI loader reads, the game folder and its scripts\ folder: a loader that finds the plug-in
// in both loads one of them, and reads no settings file but the one beside it.
struct SettingsFolders {
    std::string folder;  // this copy's folder, where its settings file is; empty: not known
    // The game folder when this copy lies in its scripts\, scripts\ when it lies in the game
    // folder; empty when it lies in neither.
    std::string other;
    bool otherIsScripts = false;
    // There: a settings file and a plug-in file of this copy's names, with their paths; empty
    // when there is none.
    std::string settingsThere;
    std::string pluginThere;
};

// What became of the file (the problems, the first settings::listedProblemLimit of them
// listed, then their count), where else one lies, the keys and, when the controller's buttons
// reach the service (buttonsOn), the buttons in force, the places added and a fare that is
// not the default.
std::vector<std::string> SettingsReport(std::string_view name, SettingsFile file,
                                        const settings::Settings& settings, bool buttonsOn,
                                        const SettingsFolders& folders = {});

}  // namespace report
