// The players' read-mes quote the load report's lines to explain them: each quoted line must be
// one the plug-in really writes, so the explanation cannot drift from the report.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/LoadReport.h"
#include "settings/KeyNames.h"
#include "settings/Settings.h"

#ifndef TAXI_SOURCE_DIR
#error "TAXI_SOURCE_DIR must name the repository"
#endif

namespace {

using host::LoadFacts;
using host::LoadOutcome;

std::string Read(const std::string& name) {
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The lines of the report from the "found:" line on, for one outcome.
std::vector<std::string> Written(LoadOutcome outcome, host::HostVersion build,
                                 void (*more)(LoadFacts&) = nullptr) {
    LoadFacts facts;
    facts.outcome = outcome;
    facts.build = build;
    facts.moduleBase = 0x400000;
    if (more != nullptr) more(facts);
    const std::vector<std::string> lines = host::LoadReportLines(facts, {});
    return {lines.begin() + 3, lines.end()};
}

TEST(ReadmeReport, TheLinesTheReadmesExplainAreTheOnesThePluginWrites) {
    using host::HostVersion;
    const auto attached = Written(LoadOutcome::Attached, HostVersion::Build100);
    const auto notACall =
        Written(LoadOutcome::SiteNotACall, HostVersion::Build100, [](LoadFacts& f) {
            f.site = 0x48E49B;
            f.siteByte = 0x90;
        });
    const auto anotherCopy = Written(LoadOutcome::AnotherCopy, HostVersion::Unknown,
                                     [](LoadFacts& f) { f.otherCopyPath = "<path>"; });
    const auto notTheGame = Written(LoadOutcome::NotTheGame, HostVersion::Unknown);
    const auto badHeader = Written(LoadOutcome::UnreadableHeader, HostVersion::Unknown);
    const std::string noSettings = settings::SettingsReport(
        "TaxiService.ini", settings::SettingsFile::Missing, settings::Settings{})[0];
    const auto problems =
        settings::SettingsReport("TaxiService.ini", settings::SettingsFile::Read,
                                 settings::ParseSettings("[Keys]\n\nHail = Q!\nSkip = ?\n"));
    const std::string keys = settings::SettingsReport(
        "TaxiService.ini", settings::SettingsFile::Missing, settings::Settings{})[1];

    // Whole lines, and the start of those the read-mes shorten with "...".
    const std::string quoted[] = {
        attached[0],
        attached[1],
        notACall[1],
        anotherCopy[0],
        notTheGame[0].substr(0, notTheGame[0].find("module base ") + 12),
        badHeader[0].substr(0, badHeader[0].find(", ") + 2),
        noSettings,
        problems[0],
        problems[1],
        keys.substr(0, keys.find("; CursorLeft")),
        "found: another copy already running:",
    };
    for (const char* readme : {"README.md", "release/README.txt.in"}) {
        const std::string text = Read(readme);
        ASSERT_FALSE(text.empty()) << readme;
        for (const std::string& line : quoted) {
            EXPECT_NE(text.find(line), std::string::npos) << readme << " does not quote: " << line;
        }
    }
}

// Every action the settings file knows is explained to the player under its setting name.
TEST(ReadmeReport, TheReadmesNameEveryActionsSetting) {
    for (const char* readme : {"README.md", "release/README.txt.in"}) {
        const std::string text = Read(readme);
        for (taxi::Action action : taxi::allActions) {
            EXPECT_NE(text.find(settings::ActionName(action)), std::string::npos)
                << readme << " does not name " << settings::ActionName(action);
        }
    }
}

}  // namespace
