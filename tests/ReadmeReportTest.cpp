// The players' read-mes quote the load report's lines to explain them: each quoted line must be
// one the plug-in really writes, so the explanation cannot drift from the report.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "report/LoadReport.h"
#include "report/SettingsReport.h"
#include "settings/KeyNames.h"
#include "settings/Settings.h"

#ifndef TAXI_SOURCE_DIR
#error "TAXI_SOURCE_DIR must name the repository"
#endif

namespace {

using host::OutcomeKind;
using report::LoadFacts;

// The path is built from TAXI_SOURCE_DIR, so the test finds the file whatever directory it runs
// in. Binary mode keeps the bytes as stored, line endings included. A file that cannot be opened
// gives an empty string rather than an error, so the caller has to check for that.
std::string Read(const std::string& name) {
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The lines of the report from the "found:" line on, for one outcome.
std::vector<std::string> Written(OutcomeKind outcome, host::HostVersion build,
                                 const std::function<void(LoadFacts&)>& more = {}) {
    // Whatever is not set here keeps the default of LoadFacts. The callback runs last, so it can
    // fill in further facts or replace the ones set before it.
    LoadFacts facts;
    facts.outcome.kind = outcome;
    facts.build = build;
    facts.moduleBase = 0x400000;
    if (more) more(facts);
    const std::vector<std::string> lines = report::LoadReportLines(facts, {});
    // Drops the three lines ahead of "found:", so index 0 of a result is the fourth line of the
    // full report and [1] the fifth. The report must have at least three lines; a line added to or
    // taken from its head means changing this 3, or every index in the quotes below shifts.
    return {lines.begin() + 3, lines.end()};
}

// Every kind of line the log can print is explained: whole, or up to where the read-mes cut it
// short (a path, a version, "...").
TEST(ReadmeReport, EveryLineTheLogCanPrintIsExplained) {
    using host::HostVersion;
    // The returned lambda holds its own copy of version, because it is called inside Written,
    // after this call and its parameter are gone.
    const auto withPath = [](std::string version) {
        return [version](LoadFacts& f) {
            f.otherCopyPath = "<path>";
            f.otherCopyVersion = version;
        };
    };
    // This line is quoted whole, so the site and the byte found here are part of the text the
    // read-mes must contain; other values here need the same change there.
    const auto notACall =
        Written(OutcomeKind::SiteNotACall, HostVersion::Build100, [](LoadFacts& f) {
            f.outcome.site = 0x48E49B;
            f.outcome.found = 0x90;
        });
    const auto notTheGame = Written(OutcomeKind::NotTheGame, HostVersion::Unknown);
    const auto older = Written(OutcomeKind::OlderCopy, HostVersion::Unknown, withPath("1.0.0"));
    const auto copyOlder =
        Written(OutcomeKind::AnotherCopy, HostVersion::Unknown, withPath("1.0.9"));
    // One of the quotes ends where " (99" begins in this report, so this version and that search
    // text must change together.
    const auto copyNewer =
        Written(OutcomeKind::AnotherCopy, HostVersion::Unknown, withPath("99.0.0"));
    // Asks the plug-in for its own version, so this stays the case of two equal versions when the
    // version number is raised.
    const auto copySame =
        Written(OutcomeKind::AnotherCopy, HostVersion::Unknown, withPath(report::PluginVersion()));
    const auto copyUnknown = Written(OutcomeKind::AnotherCopy, HostVersion::Unknown, withPath(""));
    // Passes no callback, so both the other copy's path and its version stay at their defaults.
    const auto copyNowhere = Written(OutcomeKind::AnotherCopy, HostVersion::Unknown);
    // Beside a copy in scripts\ of C:\Games, the game folder.
    report::SettingsFolders folders{"C:\\Games\\scripts", "C:\\Games", false, "", ""};
    // Holds folders by reference: a change to folders would show in every later report made
    // through this lambda. The variants below therefore work on objects of their own.
    const auto settingsOf = [&folders](report::SettingsFile file, const char* text = "") {
        return report::SettingsReport("TaxiService.ini", file, settings::ParseSettings(text), true,
                                      folders);
    };
    report::SettingsFolders withIni = folders;
    withIni.settingsThere = "C:\\Games\\TaxiService.ini";
    const auto iniElsewhere =
        report::SettingsReport("TaxiService.ini", report::SettingsFile::Missing,
                               settings::ParseSettings(""), true, withIni);
    // The reverse of folders: the first two paths are swapped, and the .asi file is the one found
    // elsewhere.
    report::SettingsFolders withAsi{"C:\\Games", "C:\\Games\\scripts", true, "",
                                    "C:\\Games\\scripts\\TaxiService.asi"};
    const auto asiElsewhere = report::SettingsReport("TaxiService.ini", report::SettingsFile::Read,
                                                     settings::ParseSettings(""), true, withAsi);
    // The quote taken from this report is its line at index 21, so there must be enough bad lines
    // for the report to reach that far.
    std::string many = "[Keys]\n";
    for (int i = 0; i < 25; ++i) many += "Nonsense = x\n";
    const auto padOn = Written(OutcomeKind::Attached, HostVersion::Build100, [](LoadFacts& f) {
        f.pad = {OutcomeKind::Attached, 0x49273B, 1};
    });
    // The main outcome stays Attached while the pad has an outcome of its own.
    const auto padOff = Written(OutcomeKind::Attached, HostVersion::Build100, [](LoadFacts& f) {
        f.pad = {OutcomeKind::NoCaptureCall, 0x492720, 0};
    });
    const auto closedPage =
        Written(OutcomeKind::SiteProtected, HostVersion::Build100, [](LoadFacts& f) {
            f.outcome.site = 0x48E420;
            f.outcome.found = 0x01;
        });
    const auto unrestored = Written(OutcomeKind::Attached, HostVersion::Build100,
                                    [](LoadFacts& f) { f.unrestoredSite = 0x48E420; });
    const auto problems = settingsOf(report::SettingsFile::Read, "[Keys]\n\nHail = Q!\nSkip = ?\n");

    // The lines of a settings file with places of one's own and another fare.
    const auto ownPlaces =
        settingsOf(report::SettingsFile::Read,
                   "[Destinations]\nCallahan Point = Portland, 1000.5, -920, 12, "
                   "90\n"
                   "Pier = Portland, 1, 2, 3, 0\n[Fare]\nPerTenUnits = 3\n");
    const auto nonePlaces =
        settingsOf(report::SettingsFile::Read, "[Destinations]\nFar = Portland, 3000, 0, 0, 0\n");
    const auto free = settingsOf(report::SettingsFile::Read, "[Fare]\nPerTenUnits = 0\n");

    struct Quote {
        std::string line;
        const char* cutAt;  // the quote ends before it; nullptr: the whole line
    };
    // Some entries cut the line themselves, where a quote starts in the middle or ends in "...".
    // The added 12 and 6 are the lengths of "module base " and " files", which keep those words in
    // the quote. Where a substr starts at a found position, wording that has vanished from the
    // report makes it throw, and the test fails.
    const Quote quotes[] = {
        {Written(OutcomeKind::Attached, HostVersion::Build100)[0], nullptr},
        {Written(OutcomeKind::Attached, HostVersion::Build100)[1], nullptr},
        {padOn[2], " (capture"},
        {padOff[2], " 0x"},
        {closedPage[1], " 0x"},
        {closedPage[1].substr(closedPage[1].find(" lies in")), " PAGE_"},
        {Written(OutcomeKind::OutOfMemory, HostVersion::Build100)[1], nullptr},
        {unrestored[3], " 0x"},
        {notTheGame[0].substr(0, notTheGame[0].find("module base ") + 12) + "...", nullptr},
        {notTheGame[1], nullptr},
        {notTheGame[2], nullptr},
        {notTheGame[3].substr(0, notTheGame[3].find(" (a launcher")) + " ...", nullptr},
        {copyOlder[0].substr(0, copyOlder[0].find(" (")), nullptr},
        {copyOlder[1], nullptr},
        {copyOlder[2].substr(0, copyOlder[2].find(" (")), nullptr},
        {copyNewer[2].substr(0, copyNewer[2].find(" (")), nullptr},
        {copyNewer[2].substr(copyNewer[2].find("); keep"),
                             copyNewer[2].find(" (99") - copyNewer[2].find("); keep")),
         nullptr},
        {copySame[2].substr(0, copySame[2].find(" (")), nullptr},
        {copyUnknown[2].substr(0, copyUnknown[2].find(" (")), nullptr},
        {copyNowhere[0], nullptr},
        {copyNowhere[2].substr(0, copyNowhere[2].find(" files") + 6), nullptr},
        {older[0], nullptr},
        {older[1].substr(0, older[1].find(", on its")), nullptr},
        {older[2].substr(0, older[2].find(" (")), nullptr},
        {older[2].substr(older[2].find("); this one")), nullptr},
        {Written(OutcomeKind::UnreadableHeader, HostVersion::Unknown)[0], ", module base"},
        {notACall[1], nullptr},
        {Written(OutcomeKind::SiteUnreadable, HostVersion::Build100)[1], " 0x"},
        {Written(OutcomeKind::SiteChanged, HostVersion::Build100)[1].substr(
             Written(OutcomeKind::SiteChanged, HostVersion::Build100)[1].find(" changed")),
         nullptr},
        {Written(OutcomeKind::NoStub, HostVersion::Build100)[1], " 0x"},
        {settingsOf(report::SettingsFile::Missing)[0], nullptr},
        {iniElsewhere[1], " this copy"},
        {asiElsewhere[1], " C:"},
        {report::StoodAsideLine("1.0.0", "<path>"), nullptr},
        {settingsOf(report::SettingsFile::MissingTxt)[0], " its name"},
        {settingsOf(report::SettingsFile::TooLarge)[0], nullptr},
        {settingsOf(report::SettingsFile::Unreadable)[0], nullptr},
        {settingsOf(report::SettingsFile::Read)[0], nullptr},
        {problems[0], nullptr},
        {problems[1], nullptr},
        {report::SettingsReport("TaxiService.ini", report::SettingsFile::Read,
                                settings::ParseSettings("\xFF\xFE"), true)[1],
         " (save"},
        {settingsOf(report::SettingsFile::Read, many.c_str())[21], nullptr},
        {settingsOf(report::SettingsFile::Missing)[1].substr(
             0, settingsOf(report::SettingsFile::Missing)[1].find("; CursorLeft")),
         nullptr},
        {settingsOf(report::SettingsFile::Missing)[2].substr(
             0, settingsOf(report::SettingsFile::Missing)[2].find("; CursorLeft")),
         nullptr},
        {ownPlaces[3], "; Pier"},
        {nonePlaces[4], nullptr},
        {ownPlaces[4], nullptr},
        {free[3], nullptr},
    };
    for (const char* readme : {"README.md", "release/README.txt.in"}) {
        const std::string text = Read(readme);
        // Stops at an unreadable read-me with one message, instead of one failure for every quote.
        ASSERT_FALSE(text.empty()) << readme;
        for (const Quote& quote : quotes) {
            // Cuts before the first occurrence of cutAt: padOff[2] with " 0x" loses its address
            // and all after it. If cutAt does not occur, find gives npos and the whole line is
            // compared.
            const std::string quoted = quote.cutAt == nullptr
                                           ? quote.line
                                           : quote.line.substr(0, quote.line.find(quote.cutAt));
            // The match is exact and includes spaces, so a quote wrapped over two lines in a
            // read-me is not found. EXPECT lets the loop go on, so one run reports every missing
            // quote in both files.
            EXPECT_NE(text.find(quoted), std::string::npos)
                << readme << " does not quote: " << quoted;
        }
    }
}

// Every action the settings file knows is explained to the player under its setting name.
TEST(ReadmeReport, TheReadmesNameEveryActionsSetting) {
    for (const char* readme : {"README.md", "release/README.txt.in"}) {
        const std::string text = Read(readme);
        // Goes through allActions, so an action added there fails this test until both read-mes
        // name it.
        for (taxi::Action action : taxi::allActions) {
            EXPECT_NE(text.find(settings::ActionName(action)), std::string::npos)
                << readme << " does not name " << settings::ActionName(action);
        }
    }
}

}  // namespace
