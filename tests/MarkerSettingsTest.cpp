// [Marker] Enabled: whether the menu offers the radar's marker, as the file says it and as the
// load report tells it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/SettingsReport.h"
#include "settings/Settings.h"

#ifndef TAXI_SOURCE_DIR
#error "TAXI_SOURCE_DIR must name the repository"
#endif

namespace settings {
namespace {

using report::SettingsFile;
using report::SettingsReport;

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Joins each problem's line number and text into one string, in the order the parser recorded
// them, so a single matcher checks the number, the wording and the order together.
std::vector<std::string> Texts(const Settings& settings) {
    std::vector<std::string> texts;
    for (const SettingsProblem& p : settings.problems) {
        texts.push_back("line " + std::to_string(p.line) + ": " + p.text);
    }
    return texts;
}

TEST(MarkerSettings, EnabledSaysYesOrNoInTheWordsOfTheLog) {
    // An empty text yields the defaults, and they stand for a missing file here.
    EXPECT_TRUE(ParseSettings("").radarMarker) << "without the file, the marker is on offer";
    struct Case {
        const char* value;
        bool on;
    };
    const Case cases[] = {{"yes", true},  {"YES", true}, {"true", true},   {"on", true},
                          {"1", true},    {"no", false}, {"No", false},    {"false", false},
                          {"off", false}, {"0", false},  {"\"no\"", false}};
    for (const Case& c : cases) {
        // The value is followed by a comment and a CRLF line end. Both must be cut off before the
        // word is compared: "no ; mine" left whole would be neither yes nor no, and would show up
        // as a problem.
        const Settings settings =
            ParseSettings(std::string("[Marker]\r\nEnabled = ") + c.value + " ; mine\r\n");
        EXPECT_EQ(settings.radarMarker, c.on) << c.value;
        EXPECT_THAT(Texts(settings), IsEmpty()) << c.value;
        // Both sections have a setting called Enabled, so a parser that ignored the section would
        // turn the log off in the "no" cases.
        EXPECT_TRUE(settings.writeLog) << c.value << ": the log's Enabled is another";
    }
    // Section and setting names are matched in any case, and a repeat is counted within its
    // section, so the second Enabled is not reported as set again.
    const Settings both = ParseSettings("[Log]\nEnabled = no\n[marker]\nenabled = NO\n");
    EXPECT_FALSE(both.writeLog);
    EXPECT_FALSE(both.radarMarker);
    EXPECT_THAT(Texts(both), IsEmpty()) << "each section's Enabled is set once";
}

TEST(MarkerSettings, WhatCannotBeUsedIsNamedAndTheMarkerStaysOnOffer) {
    struct Case {
        const char* text;
        const char* problem;
        bool on;
    };
    const Case cases[] = {
        {"[Marker]\nEnabled = maybe\n",
         "line 2: Enabled = \"maybe\": neither yes nor no; the radar marker stays a destination",
         true},
        {"[Marker]\nEnabled =\n",
         "line 2: Enabled = \"\": neither yes nor no; the radar marker stays a destination", true},
        {"[Marker]\nEnable = no\n",
         "line 2: unknown setting \"Enable\" in [Marker]; the setting there is Enabled", true},
        {"[Marker]\nEnabled = no\n\nEnabled = yes\n",
         "line 4: Enabled is set again (first on line 2); line 2 counts", false},
        {"[Marker]\nEnabled no\n", "line 2: not a setting: \"Enabled no\"; write \"Enabled = no\"",
         true},
        {"Enabled = no\n",
         "line 1: \"Enabled\" comes before any section; add [Log] or [Marker] "
         "above it",
         true},
        {"Enabled no\n",
         "line 1: not a setting: \"Enabled no\"; write \"Enabled = no\" under [Log] or [Marker]",
         true},
        {"[Markers]\nEnabled = no\n",
         "line 1: unknown section \"[Markers]\" (did you mean [Marker]?); its lines are not used; "
         "the sections are [Keys], [Pad], [Destinations], [Fare], [Log] and [Marker]",
         true},
    };
    for (const Case& c : cases) {
        const Settings settings = ParseSettings(c.text);
        // Exactly one problem is expected for each text. For "[Markers]" this means the Enabled
        // line under the unknown section is passed over without a complaint of its own.
        EXPECT_THAT(Texts(settings), ElementsAre(c.problem)) << c.text;
        EXPECT_EQ(settings.radarMarker, c.on) << c.text;
        // An Enabled that stands before any section, or under a misspelled one, must not fall
        // through to the log's setting.
        EXPECT_TRUE(settings.writeLog) << c.text;
    }
}

TEST(MarkerSettings, TheReportSaysSoWhenTheMarkerIsNoDestination) {
    const std::vector<std::string> off = SettingsReport(
        "TaxiService.ini", SettingsFile::Read, ParseSettings("[Marker]\nEnabled = no\n"), true);
    // back() on an empty vector is undefined, so the test stops here if the report has no lines.
    ASSERT_FALSE(off.empty());
    EXPECT_EQ(off.back(), "marker: the radar marker is not a destination ([Marker] Enabled = no)");
    // The full list fixes the order: settings, keys, fare, marker. A fare of 0 gets a line of its
    // own, and the marker line still comes last after it.
    const std::vector<std::string> both =
        SettingsReport("TaxiService.ini", SettingsFile::Read,
                       ParseSettings("[Fare]\nPerTenUnits = 0\n[Marker]\nEnabled = no\n"), false);
    EXPECT_THAT(both, ElementsAre("settings: TaxiService.ini read, no problems",
                                  ::testing::StartsWith("keys: "), "fare: free",
                                  "marker: the radar marker is not a destination ([Marker] "
                                  "Enabled = no)"));
    // On offer, the default, it has no line, as the default fare has none.
    for (const char* text : {"", "[Marker]\nEnabled = yes\n"}) {
        for (const std::string& line :
             SettingsReport("TaxiService.ini", SettingsFile::Read, ParseSettings(text), true)) {
            // Searching backwards from position 0 can match only at the start of the line, so the
            // result is 0 exactly when the line begins with "marker:". The word elsewhere in a
            // line does no harm.
            EXPECT_NE(line.rfind("marker:", 0), 0u) << line;
        }
    }
}

TEST(MarkerSettings, TheShippedFileOffersTheMarkerAndSaysHowToTurnItOff) {
    // Binary mode keeps the line ends as they are stored. The searches below look for bare "\n" on
    // both sides, so a copy of the file saved with CRLF would fail them on any platform.
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/release/TaxiService.ini", std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream text;
    text << file.rdbuf();
    const std::string shipped = text.str();
    // The line ends around the name make it match only a line that is the section header itself,
    // not a mention of [Marker] inside a comment.
    const std::size_t section = shipped.find("\n[Marker]\n");
    ASSERT_NE(section, std::string::npos);
    // The search starts at the section, because an Enabled line found earlier in the file would
    // belong to another one.
    const std::size_t line = shipped.find("\nEnabled = yes\n", section);
    ASSERT_NE(line, std::string::npos);
    // Starting one past the match skips the [Marker] header itself, so any hit would be a later
    // section.
    EXPECT_EQ(shipped.find("\n[", section + 1), std::string::npos) << "[Marker] comes last";
    EXPECT_TRUE(ParseSettings(shipped).radarMarker);
    std::string off = shipped;
    // 15 is the length of "\nEnabled = yes\n": thirteen characters and two line ends. It must
    // change with the text searched for above, or the edit would leave part of the old line behind
    // or eat into the next.
    off.replace(line, 15, "\nEnabled = no\n");
    const Settings turnedOff = ParseSettings(off);
    EXPECT_FALSE(turnedOff.radarMarker);
    EXPECT_TRUE(turnedOff.writeLog);
    // The edited file must parse without a single problem, which also covers every other line the
    // shipped file contains.
    EXPECT_THAT(Texts(turnedOff), IsEmpty());
}

}  // namespace
}  // namespace settings
