// Any bytes as a settings file: the parser never faults, and what it gives is always a
// settings record the plug-in can run with, and a report a player can read.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "report/SettingsReport.h"
#include "settings/Destinations.h"
#include "settings/Settings.h"

namespace {

// Ends the process rather than returning an error: the fuzzing engine takes the abort as a crash
// and keeps the input that caused it. The message goes out first, since nothing runs after the
// abort.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "settings fuzz: %s\n", what);
    std::abort();
}

void Check(bool holds, const char* what) {
    if (!holds) Fail(what);
}

// Accepts 0x20 to 0x7E only, so a tab or a line break inside a line fails as well; an empty line
// passes.
void CheckPrintable(const std::string& line) {
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        Check(u >= 0x20 && u < 0x7F, "a report line holds a byte that is not printable ASCII");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > settings::settingsSizeLimit) return 0;  // never parsed: the caller stops reading
    // The fuzzer's bytes carry no terminator and may hold zeros anywhere, so the length travels
    // with the view.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const settings::Settings parsed = settings::ParseSettings(text);

    Check(parsed.problems.size() <= settings::listedProblemLimit,
          "more problems listed than the limit");
    // The list may be shorter than the count, since it is capped, but never longer.
    Check(parsed.problems.size() <= parsed.problemCount, "problems listed beyond their count");
    for (taxi::Action action : taxi::allActions) {
        const taxi::ActionKeys& keys = parsed.keys[action];
        Check(keys.Count() <= taxi::maxKeysPerAction, "an action with more keys than it holds");
        for (std::size_t i = 0; i < keys.Count(); ++i) {
            Check(keys[i] != 0 && keys[i] != 0xFF, "a key code no key has");
            // Starting at i + 1 compares each pair once: with three keys, 0-1, 0-2 and 1-2.
            for (std::size_t j = i + 1; j < keys.Count(); ++j) {
                Check(keys[i] != keys[j], "the same key twice in one action");
            }
        }
    }
    for (taxi::Action action : taxi::allActions) {
        const taxi::ActionButtons& buttons = parsed.buttons[action];
        Check(buttons.Count() <= taxi::maxButtonsPerAction, "an action with more buttons than two");
        for (std::uint8_t input : buttons) {
            Check(taxi::IsPadInput(input), "an input that is no button and no d-pad direction");
        }
        const settings::PadNames& names = parsed.buttonNames[action];
        // Must hold before the loop below, which indexes the buttons by the number of names.
        Check(names.Count() == buttons.Count(), "an action whose inputs and names differ");
        for (std::size_t i = 0; i < names.Count(); ++i) {
            // Names and inputs must agree position by position, not merely as sets.
            Check(settings::PadInputOf(names[i]) == buttons[i], "a name of another input");
        }
    }
    Check(parsed.destinations.size() <= static_cast<std::size_t>(taxi::maxOwnDestinations),
          "more places of one's own than the catalogue holds");
    Check(parsed.destinations.size() <= parsed.destinationLines, "a place without its line");
    for (const taxi::OwnDestination& place : parsed.destinations) {
        for (float c : {place.x, place.y, place.z}) {
            // Written as what must hold, so a NaN, for which both comparisons are false, fails
            // too.
            Check(c >= settings::lowestCoordinate && c <= settings::highestCoordinate,
                  "a coordinate the cab's command cannot carry");
        }
        // Zero is allowed and a full turn is not, so each direction has one value.
        Check(place.heading >= 0.0f && place.heading < 6.2831855f, "a heading outside one turn");
        // Relies on the name being zero-terminated within its storage.
        const std::size_t length = std::strlen(place.name.data());
        Check(length > 0 && length <= taxi::maxOwnNameLength, "a name empty or too long");
        CheckPrintable(place.name.data());
        Check(place.island == taxi::Island::Portland ||
                  place.island == taxi::Island::StauntonIsland ||
                  place.island == taxi::Island::ShoresideVale,
              "a place on no island");
    }
    Check(parsed.farePerTenUnits >= 0 && parsed.farePerTenUnits <= settings::highestFarePerTenUnits,
          "a fare outside 0 to 100");
    for (const settings::SettingsProblem& problem : parsed.problems) CheckPrintable(problem.text);
    // The report is built for every parsed input, including those with problems, so its formatting
    // is fuzzed along with the parser.
    for (const std::string& line :
         report::SettingsReport("TaxiService.ini", report::SettingsFile::Read, parsed, true)) {
        CheckPrintable(line);
    }
    // Reached only when every check held; a failure never shows in the return value.
    return 0;
}
