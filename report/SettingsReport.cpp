/*
 * Words what became of the settings file and which settings are in force, as the extra lines that
 * end the load report. The file's result comes first, then a hint about the other loader folder,
 * then the keys; buttons, added destinations and the fare follow only when there is something to
 * tell. Keys and the rest are taken from the Settings object, not from the file, so the defaults
 * show when no file was read.
 */
#include "report/SettingsReport.h"

#include "host/Cat.h"
#include "settings/Destinations.h"
#include "settings/KeyNames.h"
#include "settings/PadButtons.h"

namespace report {

using host::Cat;
using settings::ActionName;
using settings::CoordinateText;
using settings::KeyName;
using settings::NameList;
using settings::PadNameText;
using taxi::Action;
using taxi::allActions;

namespace {

// Decimal takes 32 bits, so a value passed here must fit in them.
std::string Number(std::size_t n) {
    return host::Decimal(static_cast<std::uint32_t>(n));
}

// Only exactly 1 takes the singular: "1 problem", but "0 problems" and "3 problems".
std::string Plural(std::size_t n, const char* one, const char* many) {
    return Cat({Number(n), " ", n == 1 ? one : many});
}

// What lies in the other folder an ASI loader reads: a second copy of the plug-in, or a
// settings file that no copy there reads.
void OtherFolderLines(std::vector<std::string>& lines, std::string_view name, SettingsFile file,
                      const SettingsFolders& folders) {
    const char* where = folders.otherIsScripts ? "in scripts\\" : "in the game folder";
    // A second plug-in is the larger trouble, so its line also covers a settings file lying beside
    // it. The return keeps the advice below, to move or choose between files, from being given as
    // well.
    if (!folders.pluginThere.empty()) {
        lines.push_back(
            Cat({"also: a second copy of the plug-in lies ", where, ": ", folders.pluginThere,
                 folders.settingsThere.empty() ? std::string()
                                               : Cat({", with a ", name,
                                                      " of its own that this copy does not "
                                                      "read"}),
                 "; an ASI loader may load either: keep one copy, with your settings "
                 "file beside it"}));
        return;
    }
    if (folders.settingsThere.empty()) return;
    // A file with a hidden .txt ending counts as none here, since nothing was read from it. One
    // that is too large or unreadable does exist, so the advice is then to keep one of the two.
    const bool noneHere = file == SettingsFile::Missing || file == SettingsFile::MissingTxt;
    lines.push_back(
        Cat({"also: ", folders.settingsThere, ", ", where,
             ", is not read: this copy reads only the ", name, " beside it, in ", folders.folder,
             noneHere ? "; move the file there" : "; keep one of the two"}));
}

}  // namespace

// The result always holds at least the file's line and the keys line. The caller decides
// buttonsOn, and name is repeated in the texts as given.
std::vector<std::string> SettingsReport(std::string_view name, SettingsFile file,
                                        const settings::Settings& settings, bool buttonsOn,
                                        const SettingsFolders& folders) {
    std::vector<std::string> lines;
    // Where it was looked for: beside this copy, which may not be where the player put it.
    const std::string in = folders.folder.empty() ? std::string() : Cat({" in ", folders.folder});
    switch (file) {
        case SettingsFile::Missing:
            lines.push_back(Cat({"settings: no ", name, in, ", default keys"}));
            break;
        case SettingsFile::MissingTxt:
            // Explorer hides known extensions: the player sees the name they meant.
            lines.push_back(Cat({"settings: no ", name, in, ", default keys; but ", name,
                                 ".txt is there: its name ends in a hidden .txt extension; "
                                 "rename it to ",
                                 name}));
            break;
        case SettingsFile::TooLarge:
            lines.push_back(
                Cat({"settings: ", name, " is larger than ", Number(settings::settingsSizeLimit),
                     " bytes; not read, default keys"}));
            break;
        case SettingsFile::Unreadable:
            lines.push_back(Cat({"settings: ", name, " cannot be read; default keys"}));
            break;
        case SettingsFile::Read:
            lines.push_back(Cat({"settings: ", name, " read, ",
                                 settings.problemCount == 0
                                     ? std::string("no problems")
                                     : Plural(settings.problemCount, "problem", "problems")}));
            for (const settings::SettingsProblem& problem : settings.problems) {
                lines.push_back(problem.line == 0
                                    ? Cat({"settings: ", name, ": ", problem.text})
                                    : Cat({"settings: ", name, " line ", Number(problem.line), ": ",
                                           problem.text}));
            }
            // problemCount may be larger than the list that was kept: with 12 counted and 10 kept,
            // the line reads "and 2 more problems". The test also keeps the unsigned subtraction
            // from wrapping.
            if (settings.problemCount > settings.problems.size()) {
                lines.push_back(Cat({"settings: ", name, ": and ",
                                     Plural(settings.problemCount - settings.problems.size(),
                                            "more problem", "more problems")}));
            }
            break;
    }
    OtherFolderLines(lines, name, file, folders);
    std::string keys = "keys:";
    for (Action action : allActions) {
        // The separator relies on Hail being the first of allActions. In another order the list
        // would begin with "; " and Hail would follow its neighbour without one; the buttons line
        // below rests on the same order.
        keys.append(action == Action::Hail ? " " : "; ")
            .append(ActionName(action))
            .append(" = ")
            .append(NameList(settings.keys[action], KeyName));
    }
    lines.push_back(std::move(keys));
    // Buttons that do not reach the service would only mislead.
    if (buttonsOn) {
        std::string buttons = "buttons:";
        for (Action action : allActions) {
            buttons.append(action == Action::Hail ? " " : "; ")
                .append(ActionName(action))
                .append(" = ")
                .append(NameList(settings.buttonNames[action], PadNameText));
        }
        lines.push_back(std::move(buttons));
    }
    // destinationLines counts what the file tried to add, destinations what came of it. Lines that
    // all failed still give "none added", while a file without such lines gives nothing.
    if (settings.destinationLines > 0) {
        std::string added =
            settings.destinations.empty()
                ? std::string("destinations: none added")
                : Cat({"destinations: ", Number(settings.destinations.size()), " added: "});
        // With the coordinates, to check against the map.
        for (std::size_t i = 0; i < settings.destinations.size(); ++i) {
            // Places are parted by "; " because commas already separate the coordinates. The name
            // is passed as a bare pointer, so it must end in a null character.
            const taxi::OwnDestination& place = settings.destinations[i];
            added.append(i == 0 ? "" : "; ")
                .append(Cat({place.name.data(), " (", taxi::IslandName(place.island), ") at ",
                             CoordinateText(place.x), ", ", CoordinateText(place.y), ", ",
                             CoordinateText(place.z)}));
        }
        lines.push_back(std::move(added));
    }
    // The default fare is left out, and 0 is worded as free rather than as "$0". The cast relies
    // on the fare not being negative.
    if (settings.farePerTenUnits != taxi::defaultFarePerTenUnits) {
        lines.push_back(
            settings.farePerTenUnits == 0
                ? std::string("fare: free")
                : Cat({"fare: $", Number(static_cast<std::size_t>(settings.farePerTenUnits)),
                       " for every ten units"}));
    }
    return lines;
}

}  // namespace report
