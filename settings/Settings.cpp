#include "settings/Settings.h"

#include <array>
#include <optional>
#include <variant>

#include "host/Cat.h"
#include "settings/Destinations.h"
#include "settings/KeyNames.h"
#include "settings/PadButtons.h"
#include "settings/Text.h"

namespace settings {

using host::Cat;
using taxi::Action;
using taxi::ActionButtons;
using taxi::actionCount;
using taxi::ActionKeys;
using taxi::allActions;
using taxi::maxKeysPerAction;

namespace {

std::string Plural(std::size_t n, const char* one, const char* many) {
    return Cat({host::Decimal(static_cast<std::uint32_t>(n)), " ", n == 1 ? one : many});
}

// "Hail, Menu, ..., RideKey2": every setting [Keys] takes.
std::string ActionList() {
    std::string list;
    for (Action action : allActions) {
        if (!list.empty()) list += ", ";
        list += ActionName(action);
    }
    return list;
}

// "Q W" as it was meant: "Q, W".
std::string CommaSeparated(std::string_view value) {
    std::string list;
    std::size_t at = 0;
    while (at < value.size()) {
        while (at < value.size() && (IsSpace(value[at]) || value[at] == ',')) ++at;
        std::size_t end = at;
        while (end < value.size() && !IsSpace(value[end]) && value[end] != ',') ++end;
        if (end == at) break;
        if (!list.empty()) list += ", ";
        list.append(value.substr(at, end - at));
        at = end;
    }
    return list;
}

// "X (button 3), DpadUp"; "None" for no button.
std::string ButtonNames(const PadNames& names) {
    if (names.Count() == 0) return "None";
    std::string text;
    for (PadName name : names) {
        if (!text.empty()) text += ", ";
        text += PadNameText(name);
    }
    return text;
}

// "button 3", "d-pad up": an input as a notice names it.
std::string InputPhrase(std::uint8_t input) {
    if (input <= taxi::buttonCount) return Cat({"button ", host::Decimal(input)});
    static constexpr const char* directions[] = {"up", "down", "left", "right"};
    return Cat({"d-pad ", directions[input - taxi::padinput::dpadUp]});
}

// An action's inputs as the file names them: the inputs for the service, and each one's name
// for the report. Listed by name: a name not yet there whose input is is the same input again.
struct NamedInputs {
    ActionButtons inputs;
    PadNames names;
    bool Contains(PadName name) const { return inputs.Contains(PadInputOf(name)); }
    bool Add(PadName name) { return inputs.Add(PadInputOf(name)) && names.Add(name); }
};

std::string NoKeyCalled(std::string_view token) {
    return Cat({"no key is called ", Quoted(token)});
}
std::string NoButtonCalled(std::string_view token) {
    std::string why = PadNameProblem(token);
    return why.empty() ? Cat({"no button is called ", Quoted(token)}) : why;
}

// An action's keys or buttons as the file lists them: "Up, W", "L2, DpadUp", "None". What is
// read goes into the list; the result says what is wrong with the value, empty when nothing.
// The same one twice does no harm: it is tested once.
template <typename List, typename Named, typename Unknown>
std::string ReadList(std::string_view value, const char* noun, const char* limit,
                     const Named& named, const Unknown& unknown, List& list) {
    bool none = false;
    std::size_t pieces = 0;
    for (std::size_t at = 0;;) {
        const std::size_t comma = value.find(',', at);
        const bool last = comma == std::string_view::npos;
        const std::string_view token = Trim(value.substr(at, last ? value.npos : comma - at));
        ++pieces;
        if (token.empty()) {
            return pieces == 1 ? Cat({"a comma with no ", noun, " before it"})
                   : last      ? Cat({"a comma with no ", noun, " after it"})
                               : Cat({"an empty ", noun, " between two commas"});
        }
        if (token.find_first_of(" \t\v\f") != std::string_view::npos) {
            return Cat({"separate ", noun, "s with commas: ", Quoted(CommaSeparated(value))});
        }
        if (SameName(token, "None")) {
            none = true;
        } else {
            const std::optional<std::uint8_t> code = named(token);
            if (!code) return unknown(token);
            if (!list.Contains(*code) && !list.Add(*code)) {
                return Cat({"more than ", limit, " ", noun, "s"});
            }
        }
        if (last) break;
        at = comma + 1;
    }
    if (none && pieces > 1) return "None goes alone";
    return {};
}

enum class Section : std::uint8_t { None, Keys, Pad, Destinations, Fare, Log, Unknown };

struct SectionName {
    Section section;
    const char* name;
};
constexpr SectionName sections[] = {
    {Section::Keys, "Keys"}, {Section::Pad, "Pad"}, {Section::Destinations, "Destinations"},
    {Section::Fare, "Fare"}, {Section::Log, "Log"},
};

class Parser {
  public:
    Settings Parse(std::string_view text) {
        if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                 (text[0] == '\xFE' && text[1] == '\xFF'))) {
            Problem(0, "the file is UTF-16; nothing in it is used (save it as ANSI or UTF-8)");
            return std::move(settings_);
        }
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        std::size_t lineNumber = 0;
        // CRLF, LF, or CR alone as old Mac editors write it: each ends one line.
        while (!text.empty()) {
            const std::size_t end = text.find_first_of("\r\n");
            const std::string_view line = text.substr(0, end);
            std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
            if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
                text[next] == '\n') {
                ++next;
            }
            text.remove_prefix(next);
            Line(++lineNumber, Trim(line));
        }
        ReportShared(settings_.keys, keyLines_, KeyName);
        ReportShared(settings_.buttons, buttonLines_, InputPhrase);
        return std::move(settings_);
    }

  private:
    void Problem(std::size_t line, std::string text) {
        if (settings_.problemCount++ < listedProblemLimit) {
            settings_.problems.push_back({line, std::move(text)});
        }
    }

    void Line(std::size_t number, std::string_view line) {
        if (line.empty() || line.front() == ';' || line.front() == '#') return;
        if (line.front() == '[') {
            if (line.back() != ']') {
                Problem(number, Cat({"not a section heading: ", Quoted(line),
                                     "; the lines after it are not used"}));
                section_ = Section::Unknown;
                return;
            }
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            section_ = Section::Unknown;
            for (const SectionName& known : sections) {
                if (SameName(name, known.name)) section_ = known.section;
            }
            if (section_ == Section::Unknown) {
                Problem(number,
                        Cat({"unknown section ", Quoted(line), "; its lines are not used"}));
            }
            return;
        }
        if (section_ == Section::Unknown) return;  // said once, at its heading
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            Problem(number, Cat({"not a setting: ", Quoted(line)}));
            return;
        }
        const std::string_view name = Trim(line.substr(0, equals));
        std::string_view value = line.substr(equals + 1);
        // A comment after the value; no key name holds a ';'.
        value = Trim(value.substr(0, value.find(';')));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = Trim(value.substr(1, value.size() - 2));
        }
        switch (section_) {
            case Section::None:
                Problem(number,
                        Cat({Quoted(name), " comes before any section; ",
                             ActionNamed(name)               ? "add [Keys] above it"
                             : SameName(name, "Enabled")     ? "add [Log] above it"
                             : SameName(name, "PerTenUnits") ? "add [Fare] above it"
                                                             : "settings go under [Keys], [Pad], "
                                                               "[Destinations], [Fare] or [Log]"}));
                return;
            case Section::Unknown:
                return;
            case Section::Keys:
                KeySetting(number, name, value);
                return;
            case Section::Pad:
                PadSetting(number, name, value);
                return;
            case Section::Destinations:
                DestinationSetting(number, name, value);
                return;
            case Section::Fare:
                FareSetting(number, name, value);
                return;
            case Section::Log:
                LogSetting(number, name, value);
                return;
        }
    }

    // The first line of a setting counts, as with the Windows profile functions.
    bool FirstTime(std::size_t number, std::size_t& firstLine, std::string_view name) {
        if (firstLine == 0) {
            firstLine = number;
            return true;
        }
        const std::string first = host::Decimal(static_cast<std::uint32_t>(firstLine));
        Problem(number,
                Cat({name, " is set again (first on line ", first, "); line ", first, " counts"}));
        return false;
    }

    void KeySetting(std::size_t number, std::string_view name, std::string_view value) {
        const std::optional<Action> action = ActionNamed(name);
        if (!action) {
            Problem(number, Cat({"unknown setting ", Quoted(name),
                                 " in [Keys]; the settings there are ", ActionList()}));
            return;
        }
        const char* actionName = ActionName(*action);
        if (!FirstTime(number, keyLines_[static_cast<std::size_t>(*action)], actionName)) return;
        if (value.empty()) {
            Problem(number, Cat({actionName, " is empty (None for no key); ", actionName, " keeps ",
                                 KeyNames(settings_.keys[*action])}));
            return;
        }
        ActionKeys keys;
        static_assert(maxKeysPerAction == 4, "the problem names the limit");
        const std::string why = ReadList(value, "key", "4", KeyCodeNamed, NoKeyCalled, keys);
        if (!why.empty()) {
            Problem(number, Cat({actionName, " = ", Quoted(value), ": ", why, "; ", actionName,
                                 " keeps ", KeyNames(settings_.keys[*action])}));
            return;
        }
        settings_.keys[*action] = keys;
    }

    void PadSetting(std::size_t number, std::string_view name, std::string_view value) {
        const std::optional<Action> action = ActionNamed(name);
        if (!action) {
            Problem(number, Cat({"unknown setting ", Quoted(name),
                                 " in [Pad]; the settings there are ", ActionList()}));
            return;
        }
        const char* actionName = ActionName(*action);
        if (!FirstTime(number, buttonLines_[static_cast<std::size_t>(*action)], actionName)) {
            return;
        }
        if (value.empty()) {
            Problem(number, Cat({actionName, " is empty (None for no button); ", actionName,
                                 " keeps ", ButtonNames(settings_.buttonNames[*action])}));
            return;
        }
        NamedInputs buttons;
        static_assert(taxi::maxButtonsPerAction == 2, "the problem names the limit");
        const std::string why =
            ReadList(value, "button", "2", PadNameNamed, NoButtonCalled, buttons);
        if (!why.empty()) {
            Problem(number, Cat({actionName, " = ", Quoted(value), ": ", why, "; ", actionName,
                                 " keeps ", ButtonNames(settings_.buttonNames[*action])}));
            return;
        }
        settings_.buttons[*action] = buttons.inputs;
        settings_.buttonNames[*action] = buttons.names;
    }

    void DestinationSetting(std::size_t number, std::string_view name, std::string_view value) {
        ++settings_.destinationLines;
        if (settings_.destinations.size() == taxi::maxOwnDestinations) {
            Problem(number,
                    Cat({Quoted(name), ": more than ",
                         host::Decimal(static_cast<std::uint32_t>(taxi::maxOwnDestinations)),
                         " places of one's own; left out"}));
            return;
        }
        auto place = ParseDestination(name, value);
        // get_if, not get: the plug-in is built without exceptions.
        if (const auto* own = std::get_if<taxi::OwnDestination>(&place)) {
            settings_.destinations.push_back(*own);
        } else if (const auto* why = std::get_if<std::string>(&place)) {
            Problem(number, Cat({*why, "; left out"}));
        }
    }

    void FareSetting(std::size_t number, std::string_view name, std::string_view value) {
        if (!SameName(name, "PerTenUnits")) {
            Problem(number, Cat({"unknown setting ", Quoted(name),
                                 " in [Fare]; the setting there is PerTenUnits"}));
            return;
        }
        if (!FirstTime(number, fareLine_, "PerTenUnits")) return;
        // Plain digits, at most three of them: 0 to 100.
        std::int32_t rate = 0;
        bool whole = !value.empty() && value.size() <= 3;
        for (char c : value) {
            whole = whole && c >= '0' && c <= '9';
            if (whole) rate = rate * 10 + (c - '0');
        }
        if (!whole || rate > highestFarePerTenUnits) {
            Problem(number,
                    Cat({"PerTenUnits = ", Quoted(value),
                         ": not a whole number from 0 to 100; the fare stays ",
                         host::Decimal(static_cast<std::uint32_t>(settings_.farePerTenUnits)),
                         " for every ten units"}));
            return;
        }
        settings_.farePerTenUnits = rate;
    }

    void LogSetting(std::size_t number, std::string_view name, std::string_view value) {
        if (!SameName(name, "Enabled")) {
            Problem(number, Cat({"unknown setting ", Quoted(name),
                                 " in [Log]; the setting there is Enabled"}));
            return;
        }
        if (!FirstTime(number, enabledLine_, "Enabled")) return;
        for (const char* yes : {"yes", "true", "on", "1"}) {
            if (SameName(value, yes)) {
                settings_.writeLog = true;
                return;
            }
        }
        for (const char* no : {"no", "false", "off", "0"}) {
            if (SameName(value, no)) {
                settings_.writeLog = false;
                return;
            }
        }
        Problem(number,
                Cat({"Enabled = ", Quoted(value), ": neither yes nor no; the log stays on"}));
    }

    // Both keep the key or button, but only one of them gets it in a frame where both could
    // act. Hail runs on foot, every other action in the cab, so only those share a frame. The
    // notice goes with the later of the two lines that set them; a default has no line.
    template <typename Map, typename Name>
    void ReportShared(const Map& map, const std::array<std::size_t, actionCount>& lines,
                      const Name& name) {
        const auto lineOf = [&lines](std::size_t action) {
            return lines[action] == 0
                       ? std::string()
                       : Cat({" (line ", host::Decimal(static_cast<std::uint32_t>(lines[action])),
                              ")"});
        };
        for (std::size_t a = 1; a < actionCount; ++a) {
            for (std::size_t b = a + 1; b < actionCount; ++b) {
                for (std::uint8_t code : map[allActions[a]]) {
                    if (!map[allActions[b]].Contains(code)) continue;
                    Problem(lines[a] > lines[b] ? lines[a] : lines[b],
                            Cat({name(code), " is set for both ", ActionName(allActions[a]),
                                 lineOf(a), " and ", ActionName(allActions[b]), lineOf(b),
                                 "; in the cab ", ActionName(allActions[a]), " goes first"}));
                }
            }
        }
    }

    Settings settings_;
    Section section_ = Section::None;
    std::array<std::size_t, actionCount> keyLines_{};
    std::array<std::size_t, actionCount> buttonLines_{};
    std::size_t fareLine_ = 0;
    std::size_t enabledLine_ = 0;
};

}  // namespace

taxi::ActionMap<PadNames> OwnNames(const taxi::PadMap& buttons) {
    taxi::ActionMap<PadNames> names;
    for (Action action : allActions) {
        for (std::uint8_t input : buttons[action]) {
            names[action].Add(static_cast<PadName>(input - 1));
        }
    }
    return names;
}

Settings ParseSettings(std::string_view text) {
    return Parser().Parse(text);
}

std::vector<std::string> SettingsReport(std::string_view name, SettingsFile file,
                                        const Settings& settings, bool buttonsOn) {
    std::vector<std::string> lines;
    switch (file) {
        case SettingsFile::Missing:
            lines.push_back(Cat({"settings: no ", name, ", default keys"}));
            break;
        case SettingsFile::MissingTxt:
            // Explorer hides known extensions: the player sees the name they meant.
            lines.push_back(Cat({"settings: no ", name, ", default keys; but ", name,
                                 ".txt is there: its name ends in a hidden .txt extension; "
                                 "rename it to ",
                                 name}));
            break;
        case SettingsFile::TooLarge:
            lines.push_back(Cat({"settings: ", name, " is larger than ",
                                 host::Decimal(static_cast<std::uint32_t>(settingsSizeLimit)),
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
            for (const SettingsProblem& problem : settings.problems) {
                lines.push_back(problem.line == 0
                                    ? Cat({"settings: ", name, ": ", problem.text})
                                    : Cat({"settings: ", name, " line ",
                                           host::Decimal(static_cast<std::uint32_t>(problem.line)),
                                           ": ", problem.text}));
            }
            if (settings.problemCount > settings.problems.size()) {
                lines.push_back(Cat({"settings: ", name, ": ",
                                     Plural(settings.problemCount - settings.problems.size(),
                                            "more problem", "more problems"),
                                     " not listed"}));
            }
            break;
    }
    std::string keys = "keys:";
    for (Action action : allActions) {
        keys.append(action == Action::Hail ? " " : "; ")
            .append(ActionName(action))
            .append(" = ")
            .append(KeyNames(settings.keys[action]));
    }
    lines.push_back(std::move(keys));
    // Buttons that do not reach the service would only mislead.
    if (buttonsOn) {
        std::string buttons = "buttons:";
        for (Action action : allActions) {
            buttons.append(action == Action::Hail ? " " : "; ")
                .append(ActionName(action))
                .append(" = ")
                .append(ButtonNames(settings.buttonNames[action]));
        }
        lines.push_back(std::move(buttons));
    }
    if (settings.destinationLines > 0) {
        std::string added =
            settings.destinations.empty()
                ? std::string("destinations: none added")
                : Cat({"destinations: ",
                       host::Decimal(static_cast<std::uint32_t>(settings.destinations.size())),
                       " added: "});
        for (std::size_t i = 0; i < settings.destinations.size(); ++i) {
            const taxi::OwnDestination& place = settings.destinations[i];
            added.append(i == 0 ? "" : ", ")
                .append(place.name.data())
                .append(" (")
                .append(taxi::IslandName(place.island))
                .append(")");
        }
        lines.push_back(std::move(added));
    }
    if (settings.farePerTenUnits != taxi::defaultFarePerTenUnits) {
        lines.push_back(
            settings.farePerTenUnits == 0
                ? std::string("fare: free")
                : Cat({"fare: $",
                       host::Decimal(static_cast<std::uint32_t>(settings.farePerTenUnits)),
                       " for every ten units"}));
    }
    return lines;
}

}  // namespace settings
