#include "settings/Settings.h"

#include <array>
#include <optional>

#include "host/Cat.h"
#include "settings/KeyNames.h"

namespace settings {

using host::Cat;
using taxi::Action;
using taxi::actionCount;
using taxi::ActionKeys;
using taxi::allActions;
using taxi::maxKeysPerAction;

namespace {

constexpr std::size_t quotedValueLimit = 40;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// What the player wrote, safe to put in the log: printable, short, quoted.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    for (std::size_t i = 0; i < text.size() && i < quotedValueLimit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        quoted += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (text.size() > quotedValueLimit) quoted += "...";
    return quoted += '"';
}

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

enum class Section : std::uint8_t { None, Keys, Log, Unknown };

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
        ReportSharedKeys();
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
            section_ = SameName(name, "Keys")  ? Section::Keys
                       : SameName(name, "Log") ? Section::Log
                                               : Section::Unknown;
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
                             ActionNamed(name)           ? "add [Keys] above it"
                             : SameName(name, "Enabled") ? "add [Log] above it"
                                                         : "settings go under [Keys] or [Log]"}));
                return;
            case Section::Unknown:
                return;
            case Section::Keys:
                KeySetting(number, name, value);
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
        // The entry with its value, why it is no good, and what its action keeps instead.
        const auto bad = [&](std::string_view why, std::string_view what = {}) {
            Problem(number, Cat({actionName, " = ", Quoted(value), ": ", why, what, "; ",
                                 actionName, " keeps ", KeyNames(settings_.keys[*action])}));
        };

        if (value.empty()) {
            Problem(number, Cat({actionName, " is empty (None for no key); ", actionName, " keeps ",
                                 KeyNames(settings_.keys[*action])}));
            return;
        }
        ActionKeys keys;
        bool none = false;
        std::size_t pieces = 0;
        std::size_t at = 0;
        for (;;) {
            const std::size_t comma = value.find(',', at);
            const bool last = comma == std::string_view::npos;
            const std::string_view token = Trim(value.substr(at, last ? value.npos : comma - at));
            ++pieces;
            if (token.empty()) {
                bad(pieces == 1 ? "a comma with no key before it"
                    : last      ? "a comma with no key after it"
                                : "an empty key between two commas");
                return;
            }
            if (token.find_first_of(" \t\v\f") != std::string_view::npos) {
                bad("separate keys with commas: ", Quoted(CommaSeparated(value)));
                return;
            }
            if (SameName(token, "None")) {
                none = true;
            } else {
                const std::optional<std::uint8_t> code = KeyCodeNamed(token);
                if (!code) {
                    bad("no key is called ", Quoted(token));
                    return;
                }
                // The same key twice does no harm: it is tested once.
                if (!keys.Contains(*code) && !keys.Add(*code)) {
                    static_assert(maxKeysPerAction == 4, "the problem names the limit");
                    bad("more than 4 keys");
                    return;
                }
            }
            if (last) break;
            at = comma + 1;
        }
        if (none && pieces > 1) {
            bad("None goes alone");
            return;
        }
        settings_.keys[*action] = keys;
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

    // Both keep the key, but only one of them gets it in a frame where both could act.
    // Hail runs on foot, every other action in the cab, so only those share a frame. The
    // notice goes with the later of the two lines that set them; a default has no line.
    void ReportSharedKeys() {
        const auto lineOf = [this](std::size_t action) {
            return keyLines_[action] == 0
                       ? std::string()
                       : Cat({" (line ",
                              host::Decimal(static_cast<std::uint32_t>(keyLines_[action])), ")"});
        };
        for (std::size_t a = 1; a < actionCount; ++a) {
            for (std::size_t b = a + 1; b < actionCount; ++b) {
                for (std::uint8_t code : settings_.keys[allActions[a]]) {
                    if (!settings_.keys[allActions[b]].Contains(code)) continue;
                    const std::size_t line =
                        keyLines_[a] > keyLines_[b] ? keyLines_[a] : keyLines_[b];
                    Problem(line,
                            Cat({KeyName(code), " is set for both ", ActionName(allActions[a]),
                                 lineOf(a), " and ", ActionName(allActions[b]), lineOf(b),
                                 "; in the cab ", ActionName(allActions[a]), " goes first"}));
                }
            }
        }
    }

    Settings settings_;
    Section section_ = Section::None;
    std::array<std::size_t, actionCount> keyLines_{};
    std::size_t enabledLine_ = 0;
};

}  // namespace

Settings ParseSettings(std::string_view text) {
    return Parser().Parse(text);
}

std::vector<std::string> SettingsReport(std::string_view name, SettingsFile file,
                                        const Settings& settings) {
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
    return lines;
}

}  // namespace settings
