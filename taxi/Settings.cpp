/*
 * Turns the text of a settings file into a Settings value with a list of problems, and words the
 * outcome as lines for the log. Parse cuts the text into lines, Line follows the section headings
 * and splits name from value, and KeySetting or LogSetting stores what it accepts. A refused line
 * changes no key and no log choice; it only adds a problem, and parsing goes on. Keys shared by
 * two actions are looked for after the last line, when the lists are final.
 */
#include "taxi/Settings.h"

#include <array>
#include <optional>

namespace taxi {

namespace {

// Counts bytes of the player's text; the quotes and the dots come on top.
constexpr std::size_t quotedValueLimit = 40;

// The line feed is absent because Parse splits on it. The carriage return is here so that Windows
// line ends vanish in Trim.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the same buffer, so it is good only while the file's text is. Text of
// nothing but blanks comes back empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// ASCII letters only; other bytes stay as they are and have to match exactly.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

// What the player wrote, safe to put in the log: printable, short, quoted.
std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    for (std::size_t i = 0; i < text.size() && i < quotedValueLimit; ++i) {
        // Where char is signed, a byte above 0x7F would be negative, hence the conversion.
        // Replacement is by byte: a two-byte UTF-8 letter shows as two question marks.
        const auto c = static_cast<unsigned char>(text[i]);
        quoted += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (text.size() > quotedValueLimit) quoted += "...";
    return quoted += '"';
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

enum class Section : std::uint8_t { None, Keys, Log, Unknown };

// Good for one text only: Parse moves the settings out, and the section and first-line records are
// not reset.
class Parser {
  public:
    Settings Parse(std::string_view text) {
        if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                 (text[0] == '\xFE' && text[1] == '\xFF'))) {
            Problem(0, "the file is UTF-16; nothing in it is used (save it as ANSI or UTF-8)");
            return std::move(settings_);
        }
        // Left in place, the UTF-8 mark would stick to the first line, and a heading there would
        // not begin with '['.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        std::size_t lineNumber = 0;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = text.substr(0, end);
            // The last line may have no line feed. Then end is npos, and npos + 1 would wrap to 0,
            // remove nothing and loop for ever; taking the whole size ends it.
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            // Blank and comment lines are counted too, from 1, so the numbers agree with a text
            // editor.
            Line(++lineNumber, Trim(line));
        }
        ReportSharedKeys();
        return std::move(settings_);
    }

  private:
    void Problem(std::size_t line, std::string text) {
        // The count runs on past the limit while the texts stop at it; SettingsReport takes the
        // difference for its "not listed" line.
        if (settings_.problemCount++ < listedProblemLimit) {
            settings_.problems.push_back({line, std::move(text)});
        }
    }

    void Line(std::size_t number, std::string_view line) {
        if (line.empty() || line.front() == ';' || line.front() == '#') return;
        if (line.front() == '[') {
            // The line comes in trimmed, so only the closing bracket may end it. A heading
            // followed by a comment is refused here.
            if (line.back() != ']') {
                Problem(number, "not a section heading: " + Quoted(line) +
                                    "; the lines after it are not used");
                // Without this the lines below would be taken for settings of the section before.
                section_ = Section::Unknown;
                return;
            }
            // The line begins with '[' and ends with ']', so it holds at least two characters and
            // size() - 2 cannot wrap.
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            section_ = SameName(name, "Keys")  ? Section::Keys
                       : SameName(name, "Log") ? Section::Log
                                               : Section::Unknown;
            if (section_ == Section::Unknown) {
                Problem(number, "unknown section " + Quoted(line) + "; its lines are not used");
            }
            return;
        }
        if (section_ == Section::Unknown) return;  // said once, at its heading
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            Problem(number, "not a setting: " + Quoted(line));
            return;
        }
        const std::string_view name = Trim(line.substr(0, equals));
        std::string_view value = line.substr(equals + 1);
        // A comment after the value; no key name holds a ';'.
        value = Trim(value.substr(0, value.find(';')));
        // The size test keeps a single quote mark from serving as both ends. The comment was cut
        // off first, so the closing quote is the last character by now, but a ';' inside quotes
        // still ends the value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = Trim(value.substr(1, value.size() - 2));
        }
        switch (section_) {
            case Section::None:
                Problem(number, Quoted(name) + " comes before any section ([Keys] or [Log])");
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
        // Zero can mean "not set yet" because line numbers start at 1. The first line holds the
        // place even if its value is then refused, so a later correct line does not count either.
        if (firstLine == 0) {
            firstLine = number;
            return true;
        }
        Problem(number, std::string(name) + " is set again (first on line " +
                            std::to_string(firstLine) + "); line " + std::to_string(firstLine) +
                            " counts");
        return false;
    }

    // Collects the keys in a list of its own and stores it only at the end, so a bad name halfway
    // through leaves the action's keys untouched. An accepted line replaces the defaults rather
    // than adding to them.
    void KeySetting(std::size_t number, std::string_view name, std::string_view value) {
        const std::optional<Action> action = ActionNamed(name);
        if (!action) {
            Problem(number, "unknown setting " + Quoted(name) + " in [Keys]");
            return;
        }
        const char* actionName = ToString(*action);
        if (!FirstTime(number, keyLines_[static_cast<std::size_t>(*action)], actionName)) return;
        const std::string keeps =
            "; " + std::string(actionName) + " keeps " + KeyNames(settings_.keys[*action]);
        const std::string entry = std::string(actionName) + " = " + Quoted(value);

        ActionKeys keys;
        bool none = false;
        std::size_t tokens = 0;
        std::size_t at = 0;
        const auto separator = [](char c) { return c == ',' || IsSpace(c); };
        // Runs of commas and blanks count as one separator. In "A, B" the first token is 0..1, the
        // separators at 1 and 2 are skipped, and the second token starts at 3.
        while (at < value.size()) {
            while (at < value.size() && separator(value[at])) ++at;
            std::size_t end = at;
            while (end < value.size() && !separator(value[end])) ++end;
            // Only separators were left, as after a trailing comma; that is not a token.
            if (end == at) break;
            const std::string_view token = value.substr(at, end - at);
            at = end;
            ++tokens;
            // Already counted in tokens, so the check after the loop sees None beside a key, or
            // None twice.
            if (SameName(token, "None")) {
                none = true;
                continue;
            }
            const std::optional<std::uint8_t> code = KeyCodeNamed(token);
            if (!code) {
                Problem(number, entry + ": no key is called " + Quoted(token) + keeps);
                return;
            }
            // The same key twice does no harm: it is tested once.
            if (keys.Contains(*code)) continue;
            // Repeated keys were skipped above and AnyKeyCode refuses nothing, so a failure here
            // can only mean the list is full.
            if (!keys.Add(*code)) {
                Problem(number, entry + ": more than " + std::to_string(maxKeysPerAction) +
                                    " keys" + keeps);
                return;
            }
        }
        // Reached for an empty value and for one made of commas alone.
        if (tokens == 0) {
            Problem(number, std::string(actionName) + " is empty (None for no key)" + keeps);
            return;
        }
        if (none && tokens > 1) {
            Problem(number, entry + ": None goes alone" + keeps);
            return;
        }
        // With None alone the list is empty, which leaves the action without a key.
        settings_.keys[*action] = keys;
    }

    void LogSetting(std::size_t number, std::string_view name, std::string_view value) {
        if (!SameName(name, "Enabled")) {
            Problem(number, "unknown setting " + Quoted(name) + " in [Log]");
            return;
        }
        // Comes after the name check, so an unknown name does not use up the one line that counts.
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
        Problem(number, "Enabled = " + Quoted(value) + ": neither yes nor no; the log stays on");
    }

    // Both keep the key, but only one of them gets it in a frame where both could act.
    // Hail runs on foot, every other action in the cab, so only those share a frame.
    void ReportSharedKeys() {
        // Starts at 1 to leave out Hail, the first of allActions. With b above a, each pair is
        // looked at once and the action named first is the earlier one in test order; a key shared
        // by three actions gives three problems.
        for (std::size_t a = 1; a < actionCount; ++a) {
            for (std::size_t b = a + 1; b < actionCount; ++b) {
                for (std::uint8_t code : settings_.keys[allActions[a]]) {
                    if (!settings_.keys[allActions[b]].Contains(code)) continue;
                    Problem(0, KeyName(code) + " is set for both " + ToString(allActions[a]) +
                                   " and " + ToString(allActions[b]) + "; in the cab " +
                                   ToString(allActions[a]) + " goes first");
                }
            }
        }
    }

    Settings settings_;
    Section section_ = Section::None;
    // The line that first set each action, by the action's number; 0 while none has.
    std::array<std::size_t, actionCount> keyLines_{};
    std::size_t enabledLine_ = 0;
};

}  // namespace

Settings ParseSettings(std::string_view text) {
    return Parser().Parse(text);
}

// Gives one line on the state of the file, then its problems if it was read, and last the keys in
// effect, whatever became of the file.
std::vector<std::string> SettingsReport(std::string_view fileName, SettingsFile file,
                                        const Settings& settings) {
    const std::string name(fileName);
    std::vector<std::string> lines;
    switch (file) {
        case SettingsFile::Missing:
            lines.push_back("settings: no " + name + ", default keys");
            break;
        case SettingsFile::TooLarge:
            lines.push_back("settings: " + name + " is larger than " +
                            std::to_string(settingsSizeLimit) + " bytes; not read, default keys");
            break;
        case SettingsFile::Unreadable:
            lines.push_back("settings: " + name + " cannot be read; default keys");
            break;
        case SettingsFile::Read:
            lines.push_back("settings: " + name + " read, " +
                            (settings.problemCount == 0
                                 ? std::string("no problems")
                                 : Plural(settings.problemCount, "problem", "problems")));
            for (const SettingsProblem& problem : settings.problems) {
                lines.push_back("settings: " + name +
                                (problem.line == 0
                                     ? std::string(": ")
                                     : " line " + std::to_string(problem.line) + ": ") +
                                problem.text);
            }
            // With 12 problems counted and 10 kept, this says that 2 more are not listed.
            if (settings.problemCount > settings.problems.size()) {
                lines.push_back("settings: " + name + ": " +
                                Plural(settings.problemCount - settings.problems.size(),
                                       "more problem", "more problems") +
                                " not listed");
            }
            break;
    }
    std::string keys = "keys:";
    for (Action action : allActions) {
        // Hail comes first in allActions, so the semicolon goes before each action but that one.
        if (action != Action::Hail) keys += ';';
        keys.append(" ")
            .append(ToString(action))
            .append(" = ")
            .append(KeyNames(settings.keys[action]));
    }
    lines.push_back(std::move(keys));
    return lines;
}

}  // namespace taxi
