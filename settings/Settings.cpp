#include "settings/Settings.h"

#include <array>
#include <optional>
#include <utility>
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

std::string Number(std::size_t n) {
    return host::Decimal(static_cast<std::uint32_t>(n));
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
        // Only separators were left, as after the comma in "Q W,", so no empty name is added.
        if (end == at) break;
        if (!list.empty()) list += ", ";
        list.append(value.substr(at, end - at));
        at = end;
    }
    return list;
}

// No key or button name is longer than this; a longer word is no name however it is spelt.
constexpr std::size_t longestName = 32;

// A name as a player may break it up: "Left Shift", "D-Pad Left", "Page_Up".
std::string Compact(std::string_view word) {
    std::string compact;
    for (char c : word) {
        if (!IsSpace(c) && c != '-' && c != '_') compact += c;
    }
    return compact;
}

// "0x100", "0x00": written as a code, but no key has it.
bool IsCode(std::string_view word) {
    if (word.size() < 3 || word[0] != '0' || Lower(word[1]) != 'x') return false;
    for (char c : word.substr(2)) {
        const char l = Lower(c);
        if (!((c >= '0' && c <= '9') || (l >= 'a' && l <= 'f'))) return false;
    }
    return true;
}

// What a word that is no key may be instead: a button of [Pad], or a code out of range.
std::string KeyElsewhere(std::string_view word, std::string_view compact) {
    for (std::string_view name : {word, compact}) {
        if (const std::optional<PadName> button = PadNameNamed(name)) {
            return Cat({PadNameSpelling(*button), " is a controller button: set it under [Pad]"});
        }
    }
    if (IsCode(word)) return "a key's code goes from 0x01 to 0xFE";
    return {};
}

// What a word that is no button may be instead: a key of [Keys].
std::string ButtonElsewhere(std::string_view word, std::string_view compact) {
    for (std::string_view name : {word, compact}) {
        if (const std::optional<std::uint8_t> key = KeyCodeNamed(name)) {
            return Cat({KeyName(*key), " is a key: set it under [Keys]"});
        }
    }
    return {};
}

std::string NoKeyCalled(std::string_view word) {
    return Cat({"no key is called ", Quoted(word)});
}
std::string NoButtonCalled(std::string_view word) {
    std::string why = PadNameProblem(word);
    return why.empty() ? Cat({"no button is called ", Quoted(word)}) : why;
}
std::string ButtonSpelling(std::uint8_t name) {
    return PadNameSpelling(name);
}

std::string KeysInForce(const Settings& settings, Action action) {
    return NameList(settings.keys[action], KeyName);
}
std::string ButtonsInForce(const Settings& settings, Action action) {
    return NameList(settings.buttonNames[action], PadNameText);
}

// An action's inputs as the file names them: the inputs for the service, and each one's name
// for the report. Listed by name: a name not yet there whose input is is the same input again.
struct NamedInputs {
    ActionButtons inputs;
    PadNames names;
    bool Contains(PadName name) const { return inputs.Contains(PadInputOf(name)); }
    bool Add(PadName name) { return inputs.Add(PadInputOf(name)) && names.Add(name); }
};

// What an action's line read puts in force.
void Take(Settings& settings, Action action, const ActionKeys& keys) {
    settings.keys[action] = keys;
}
void Take(Settings& settings, Action action, const NamedInputs& buttons) {
    settings.buttons[action] = buttons.inputs;
    settings.buttonNames[action] = buttons.names;
}

// One section of actions' lists, [Keys] or [Pad]: the names its lists are written in, and how
// an action's list in force is named. Both read theirs the same way.
struct ListNames {
    const char* section;
    const char* noun;
    const char* limit;  // the most names an action takes, as the problem says it
    std::optional<std::uint8_t> (*named)(std::string_view);
    std::string (*spelling)(std::uint8_t);
    std::string (*unknown)(std::string_view word);  // why the word is none of them
    std::string (*elsewhere)(std::string_view word, std::string_view compact);
    std::string (*inForce)(const Settings& settings, Action action);
};
static_assert(maxKeysPerAction == 4 && taxi::maxButtonsPerAction == 2, "the problems name them");
constexpr ListNames keyNames{
    .section = "Keys",
    .noun = "key",
    .limit = "4",
    .named = KeyCodeNamed,
    .spelling = KeyName,
    .unknown = NoKeyCalled,
    .elsewhere = KeyElsewhere,
    .inForce = KeysInForce,
};
constexpr ListNames buttonNames{
    .section = "Pad",
    .noun = "button",
    .limit = "2",
    .named = PadNameNamed,
    .spelling = ButtonSpelling,
    .unknown = NoButtonCalled,
    .elsewhere = ButtonElsewhere,
    .inForce = ButtonsInForce,
};

// Why a word of an action's list is none of the section's names, and what it may have been
// meant as: the name without the spaces inside it, a name of the other section, or two names
// without their comma.
std::string NotAName(std::string_view value, std::string_view word, const ListNames& names) {
    const std::string why = names.unknown(word);
    if (word.size() <= longestName) {
        const std::string compact = Compact(word);
        if (compact.size() != word.size()) {
            if (const std::optional<std::uint8_t> code = names.named(compact)) {
                return Cat({why, " (did you mean ", Quoted(names.spelling(*code)), "?)"});
            }
        }
        const std::string other = names.elsewhere(word, compact);
        if (!other.empty()) return Cat({why, "; ", other});
    }
    if (word.find_first_of(" \t\v\f") != std::string_view::npos) {
        return Cat({"separate ", names.noun, "s with commas: ", Quoted(CommaSeparated(value))});
    }
    return why;
}

// "button 3", "d-pad up": an input as a notice names it.
std::string InputPhrase(std::uint8_t input) {
    if (input <= taxi::buttonCount) return Cat({"button ", host::Decimal(input)});
    static constexpr const char* directions[] = {"up", "down", "left", "right"};
    return Cat({"d-pad ", directions[input - taxi::padinput::dpadUp]});
}

// An action's keys or buttons as the file lists them: "Up, W", "L2, DpadUp", "None". What is
// read goes into the list; the result says what is wrong with the value, empty when nothing.
// The same one twice does no harm: it is tested once.
template <typename List>
std::string ReadList(std::string_view value, const ListNames& names, List& list) {
    const char* noun = names.noun;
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
        if (SameName(token, "None")) {
            none = true;
        } else if (const std::optional<std::uint8_t> code = names.named(token)) {
            if (!list.Contains(*code) && !list.Add(*code)) {
                return Cat({"more than ", names.limit, " ", noun, "s"});
            }
        } else {
            return NotAName(value, token, names);
        }
        if (last) break;
        at = comma + 1;
    }
    if (none && pieces > 1) return "None goes alone";
    return {};
}

enum class Section : std::uint8_t { None, Keys, Pad, Destinations, Fare, Log, Marker, Unknown };

struct SectionName {
    Section section;
    const char* name;
};
constexpr SectionName sections[] = {
    {Section::Keys, "Keys"}, {Section::Pad, "Pad"}, {Section::Destinations, "Destinations"},
    {Section::Fare, "Fare"}, {Section::Log, "Log"}, {Section::Marker, "Marker"},
};

// A known section whose name begins with the one written, or the other way round:
// "[key]" for [Keys], "[Destination]" for [Destinations].
const char* NearSection(std::string_view name) {
    if (name.size() < 3) return nullptr;
    for (const SectionName& known : sections) {
        const std::string_view full = known.name;
        const std::size_t shorter = name.size() < full.size() ? name.size() : full.size();
        if (SameName(name.substr(0, shorter), full.substr(0, shorter))) return known.name;
    }
    return nullptr;
}

constexpr taxi::Island islands[] = {taxi::Island::Portland, taxi::Island::StauntonIsland,
                                    taxi::Island::ShoresideVale};

class Parser {
  public:
    Settings Parse(std::string_view text) {
        if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                 (text[0] == '\xFE' && text[1] == '\xFF'))) {
            Problem(0, [] {
                return std::string(
                    "the file is UTF-16; nothing in it is used (save it as ANSI or UTF-8)");
            });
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
    // Every problem is counted; its text is made only when it is one of those listed, so a
    // file of thousands of bad lines asks for no memory beyond the listed ones.
    template <typename Text>
    void Problem(std::size_t line, const Text& text) {
        if (settings_.problemCount++ >= listedProblemLimit) return;
        List(line, text());
    }
    // Once, not at each of the problems' call sites.
    void List(std::size_t line, std::string text) {
        if (settings_.problems.empty()) settings_.problems.reserve(listedProblemLimit);
        settings_.problems.push_back({line, std::move(text)});
    }

    void Line(std::size_t number, std::string_view line) {
        if (line.empty() || line.front() == ';' || line.front() == '#') return;
        if (line.front() == '[') {
            Heading(number, line);
            return;
        }
        if (section_ == Section::Unknown) return;  // said once, at its heading
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            Problem(number, [&] {
                std::string text = Cat({"not a setting: ", Quoted(line)});
                const std::string meant = MeantSetting(line);
                if (!meant.empty()) text.append("; write ").append(meant);
                return text;
            });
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
                Problem(number, [&] {
                    return Cat({Quoted(name), " comes before any section; ",
                                ActionNamed(name)           ? "add [Keys] above it"
                                : SameName(name, "Enabled") ? "add [Log] or [Marker] above it"
                                : SameName(name, "PerTenUnits")
                                    ? "add [Fare] above it"
                                    : "settings go under [Keys], [Pad], "
                                      "[Destinations], [Fare], [Log] or [Marker]"});
                });
                return;
            case Section::Unknown:
                return;
            case Section::Keys:
                ListSetting<ActionKeys>(number, name, value, keyNames, keyLines_);
                return;
            case Section::Pad:
                ListSetting<NamedInputs>(number, name, value, buttonNames, buttonLines_);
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
            case Section::Marker:
                MarkerSetting(number, name, value);
                return;
        }
    }

    void Heading(std::size_t number, std::string_view line) {
        section_ = Section::Unknown;
        if (line.back() != ']') {
            Problem(number, [&] {
                return Cat(
                    {"not a section heading: ", Quoted(line), "; the lines after it are not used"});
            });
            return;
        }
        const std::string_view name = Trim(line.substr(1, line.size() - 2));
        for (const SectionName& known : sections) {
            if (SameName(name, known.name)) section_ = known.section;
        }
        if (section_ != Section::Unknown) return;
        Problem(number, [&] {
            const char* near = NearSection(name);
            return Cat({"unknown section ", Quoted(line),
                        near != nullptr ? Cat({" (did you mean [", near, "]?)"}) : std::string(),
                        "; its lines are not used; the sections are [Keys], [Pad], "
                        "[Destinations], [Fare], [Log] and [Marker]"});
        });
    }

    // A line without its = as it was meant, "Hail E" as "Hail = E" (under the heading it
    // needs, before any); empty when no = would make a setting of it.
    std::string MeantSetting(std::string_view line) const {
        if (section_ == Section::Destinations) return MeantPlace(line);
        std::size_t end = 0;
        while (end < line.size() && !IsSpace(line[end]) && line[end] != ':') ++end;
        const std::string_view word = line.substr(0, end);
        std::string_view rest = Trim(line.substr(end));
        if (!rest.empty() && rest.front() == ':') rest = Trim(rest.substr(1));
        if (rest.empty()) return {};
        const bool anywhere = section_ == Section::None;
        const char* setting = nullptr;
        const char* heading = "";
        if (const std::optional<Action> action = ActionNamed(word);
            action && (anywhere || section_ == Section::Keys || section_ == Section::Pad)) {
            setting = ActionName(*action);
            heading = " under [Keys]";
        } else if (SameName(word, "PerTenUnits") && (anywhere || section_ == Section::Fare)) {
            setting = "PerTenUnits";
            heading = " under [Fare]";
        } else if (SameName(word, "Enabled") &&
                   (anywhere || section_ == Section::Log || section_ == Section::Marker)) {
            setting = "Enabled";
            heading = " under [Log] or [Marker]";
        }
        if (setting == nullptr) return {};
        return Cat({Quoted(Cat({setting, " = ", rest})), anywhere ? heading : ""});
    }

    // "Pier Portland, 1, 2, 3, 0" as "Pier = Portland, 1, 2, 3, 0".
    static std::string MeantPlace(std::string_view line) {
        const std::size_t comma = line.find(',');
        if (comma == std::string_view::npos) return {};
        const std::string_view before = Trim(line.substr(0, comma));
        for (taxi::Island island : islands) {
            const std::string_view islandName = taxi::IslandName(island);
            if (before.size() < islandName.size() + 2) continue;
            const std::size_t split = before.size() - islandName.size();
            const std::string_view name = Trim(before.substr(0, split));
            if (SameName(before.substr(split), islandName) && IsSpace(before[split - 1]) &&
                !name.empty()) {
                return Quoted(Cat({name, " = ", before.substr(split), line.substr(comma)}));
            }
        }
        return {};
    }

    // The first line of a setting counts, as with the Windows profile functions.
    bool FirstTime(std::size_t number, std::size_t& firstLine, std::string_view name) {
        if (firstLine == 0) {
            firstLine = number;
            return true;
        }
        Problem(number, [&] {
            const std::string first = Number(firstLine);
            return Cat(
                {name, " is set again (first on line ", first, "); line ", first, " counts"});
        });
        return false;
    }

    // An action's line of [Keys] (List: ActionKeys) or [Pad] (NamedInputs), with the lines
    // that set each action of the section so far.
    template <typename List>
    void ListSetting(std::size_t number, std::string_view name, std::string_view value,
                     const ListNames& names, std::array<std::size_t, actionCount>& lines) {
        const std::optional<Action> action = ActionNamed(name);
        if (!action) {
            Problem(number, [&] {
                return Cat({"unknown setting ", Quoted(name), " in [", names.section,
                            "]; the settings there are ", ActionList()});
            });
            return;
        }
        const char* actionName = ActionName(*action);
        if (!FirstTime(number, lines[static_cast<std::size_t>(*action)], actionName)) return;
        if (value.empty()) {
            Problem(number, [&] {
                return Cat({actionName, " is empty (None for no ", names.noun, "); ", actionName,
                            " keeps ", names.inForce(settings_, *action)});
            });
            return;
        }
        List list;
        const std::string why = ReadList(value, names, list);
        if (!why.empty()) {
            Problem(number, [&] {
                return Cat({actionName, " = ", Quoted(value), ": ", why, "; ", actionName,
                            " keeps ", names.inForce(settings_, *action)});
            });
            return;
        }
        Take(settings_, *action, list);
    }

    void DestinationSetting(std::size_t number, std::string_view name, std::string_view value) {
        ++settings_.destinationLines;
        if (settings_.destinations.size() == taxi::maxOwnDestinations) {
            Problem(number, [&] {
                return Cat({Quoted(name), ": more than ", Number(taxi::maxOwnDestinations),
                            " places of one's own; left out"});
            });
            return;
        }
        const auto place = ReadDestination(name, value);
        // get_if, not get: the plug-in is built without exceptions.
        if (const auto* why = std::get_if<DestinationProblem>(&place)) {
            Problem(number, [&] {
                return Cat({DestinationProblemText(*why, name, value), "; left out"});
            });
            return;
        }
        const auto* own = std::get_if<taxi::OwnDestination>(&place);
        if (own == nullptr) return;
        NoticesOfPlace(number, *own);
        placeLines_[settings_.destinations.size()] = number;
        if (settings_.destinations.empty()) {
            settings_.destinations.reserve(taxi::maxOwnDestinations);
        }
        settings_.destinations.push_back(*own);
    }

    // A place that is taken, but probably not as it was meant: one under the ground or high
    // in the air, the same one twice, one named as a game's place, one whose name already
    // ends in its island.
    void NoticesOfPlace(std::size_t number, const taxi::OwnDestination& place) {
        const std::string_view name = place.name.data();
        const char* island = taxi::IslandName(place.island);
        if (!(place.z >= lowestGround && place.z <= highestGround)) {
            Problem(number, [&] {
                return Cat({Quoted(name), ": z ", CoordinateText(place.z),
                            place.z < lowestGround ? " lies below -100" : " lies above 1000",
                            ", off the map (x, y and z in that order?); added all the same"});
            });
        }
        for (std::size_t i = 0; i < settings_.destinations.size(); ++i) {
            const taxi::OwnDestination& earlier = settings_.destinations[i];
            if (earlier.island != place.island || !SameWords(earlier.name.data(), name)) continue;
            Problem(number, [&] {
                return Cat({Quoted(name), " (", island, ") is added on line ",
                            Number(placeLines_[i]),
                            " already; the menu shows it twice; added all the same"});
            });
            break;
        }
        for (int i = 0; i < taxi::fixedDestinationCount; ++i) {
            const std::string_view game = taxi::GameDestination(i).name;
            if (!SameWords(game.substr(0, game.rfind(" (")), name)) continue;
            Problem(number, [&] {
                return Cat({Quoted(name), " is the name of one of the game's own places, ", game,
                            "; added all the same"});
            });
            break;
        }
        const std::size_t open = name.rfind('(');
        if (!name.empty() && name.back() == ')' && open != std::string_view::npos &&
            IslandNamed(name.substr(open + 1, name.size() - open - 2))) {
            Problem(number, [&] {
                return Cat({"the name ", Quoted(name), " ends in an island; the menu adds \"(",
                            island, ")\" itself; added all the same"});
            });
        }
    }

    void FareSetting(std::size_t number, std::string_view name, std::string_view value) {
        if (!SameName(name, "PerTenUnits")) {
            Problem(number, [&] {
                return Cat({"unknown setting ", Quoted(name),
                            " in [Fare]; the setting there is PerTenUnits"});
            });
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
            Problem(number, [&] {
                return Cat({"PerTenUnits = ", Quoted(value),
                            ": not a whole number from 0 to 100; the fare stays ",
                            Number(static_cast<std::size_t>(settings_.farePerTenUnits)),
                            " for every ten units"});
            });
            return;
        }
        settings_.farePerTenUnits = rate;
    }

    void LogSetting(std::size_t number, std::string_view name, std::string_view value) {
        EnabledSetting(number, name, value, "Log", enabledLine_, settings_.writeLog,
                       "the log stays on");
    }

    void MarkerSetting(std::size_t number, std::string_view name, std::string_view value) {
        EnabledSetting(number, name, value, "Marker", markerLine_, settings_.radarMarker,
                       "the radar marker stays a destination");
    }

    // Enabled = yes or no, the one setting of [Log] and of [Marker]: it sets enabled; a value
    // that is neither leaves what stays.
    void EnabledSetting(std::size_t number, std::string_view name, std::string_view value,
                        const char* section, std::size_t& line, bool& enabled, const char* stays) {
        if (!SameName(name, "Enabled")) {
            Problem(number, [&] {
                return Cat({"unknown setting ", Quoted(name), " in [", section,
                            "]; the setting there is Enabled"});
            });
            return;
        }
        if (!FirstTime(number, line, "Enabled")) return;
        for (const char* yes : {"yes", "true", "on", "1"}) {
            if (SameName(value, yes)) {
                enabled = true;
                return;
            }
        }
        for (const char* no : {"no", "false", "off", "0"}) {
            if (SameName(value, no)) {
                enabled = false;
                return;
            }
        }
        Problem(number, [&] {
            return Cat({"Enabled = ", Quoted(value), ": neither yes nor no; ", stays});
        });
    }

    // Both keep the key or button, but only one of them gets it in a frame where both could
    // act. Hail runs on foot, every other action in the cab, so only those share a frame. The
    // notice goes with the later of the two lines that set them; a default has no line.
    template <typename Map, typename Name>
    void ReportShared(const Map& map, const std::array<std::size_t, actionCount>& lines,
                      const Name& name) {
        const auto lineOf = [&lines](std::size_t action) {
            return lines[action] == 0 ? std::string()
                                      : Cat({" (line ", Number(lines[action]), ")"});
        };
        for (std::size_t a = 1; a < actionCount; ++a) {
            for (std::size_t b = a + 1; b < actionCount; ++b) {
                for (std::uint8_t code : map[allActions[a]]) {
                    if (!map[allActions[b]].Contains(code)) continue;
                    Problem(lines[a] > lines[b] ? lines[a] : lines[b], [&] {
                        return Cat({name(code), " is set for both ", ActionName(allActions[a]),
                                    lineOf(a), " and ", ActionName(allActions[b]), lineOf(b),
                                    "; in the cab ", ActionName(allActions[a]), " goes first"});
                    });
                }
            }
        }
    }

    Settings settings_;
    Section section_ = Section::None;
    std::array<std::size_t, actionCount> keyLines_{};
    std::array<std::size_t, actionCount> buttonLines_{};
    std::array<std::size_t, taxi::maxOwnDestinations> placeLines_{};
    std::size_t fareLine_ = 0;
    std::size_t enabledLine_ = 0;
    std::size_t markerLine_ = 0;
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

}  // namespace settings
