/*
 * Gathers the settings and folder facts at load and writes the outcome to a log beside the
 * plug-in. The result of ReadSettings comes first, since both report writers take it and write
 * nothing when its writeLog is off. The functions ending in Facts describe a start that was
 * refused, and WriteLoadReport adds the paths and the time to whatever facts it is given.
 */
#include "plugin/Startup.h"

#include "host/win32/Files.h"

namespace plugin {

namespace {

// There is no default case, so a compiler can warn when a new FileRead value is left out; any
// value not listed ends up as Unreadable.
report::SettingsFile SettingsFileOf(host::win32::FileRead read) {
    switch (read) {
        case host::win32::FileRead::Missing:
            return report::SettingsFile::Missing;
        case host::win32::FileRead::Read:
            return report::SettingsFile::Read;
        case host::win32::FileRead::TooLarge:
            return report::SettingsFile::TooLarge;
        case host::win32::FileRead::Unreadable:
            break;
    }
    return report::SettingsFile::Unreadable;
}

// The game folder (the executable's) and its scripts\ are the two an ASI loader reads: when
// this copy lies in one of them, what the other holds of its names.
report::SettingsFolders FoldersOf(const std::wstring& plugin) {
    using namespace host::win32;
    report::SettingsFolders folders;
    const std::wstring own = FolderOf(plugin);
    folders.folder = Utf8(own);
    const std::wstring game = FolderOf(ProgramPath());
    // With an empty game folder, the path built below would be a bare \scripts, which names some
    // other place.
    if (own.empty() || game.empty()) return folders;
    const std::wstring scripts = std::wstring(game).append(L"\\scripts");
    std::wstring other;
    if (SameFolder(own, game)) {
        other = scripts;
        folders.otherIsScripts = true;
    } else if (SameFolder(own, scripts)) {
        other = game;
    } else {
        return folders;
    }
    folders.other = Utf8(other);
    // For a copy at C:\Game\scripts\Taxi.asi, other is C:\Game, so the files looked for are
    // C:\Game\Taxi.asi and C:\Game\Taxi.ini.
    const std::wstring asi = std::wstring(other).append(L"\\").append(FileNameOf(plugin));
    const std::wstring ini = WithExtension(asi, L".ini");
    if (IsFile(asi)) folders.pluginThere = Utf8(asi);
    if (IsFile(ini)) folders.settingsThere = Utf8(ini);
    return folders;
}

}  // namespace

StartupSettings ReadSettings() {
    StartupSettings startup;
    // Without our own path there is no "beside": a bare ".ini" would be looked up in whatever
    // folder the game runs in.
    const std::wstring plugin = host::win32::OwnModulePath();
    if (plugin.empty()) return startup;
    startup.folders = FoldersOf(plugin);
    const std::wstring ini = host::win32::WithExtension(plugin, L".ini");
    const host::win32::SmallFile file =
        host::win32::ReadSmallFile(ini, settings::settingsSizeLimit);
    startup.file = SettingsFileOf(file.result);
    // Saved from Notepad as a text file, it is TaxiService.ini.txt, and Explorer shows it as
    // the name the player meant.
    if (startup.file == report::SettingsFile::Missing &&
        host::win32::IsFile(std::wstring(ini).append(L".txt"))) {
        // Only a Missing result is refined: an .ini that exists but is too large or unreadable
        // keeps its own result, even with a .txt beside it.
        startup.file = report::SettingsFile::MissingTxt;
    }
    // Nothing is parsed unless the read succeeded; otherwise the settings stay as constructed and
    // startup.file says why.
    if (file.result == host::win32::FileRead::Read) {
        startup.settings = settings::ParseSettings(file.bytes);
    }
    return startup;
}

report::LoadFacts RefusedStartFacts(host::OutcomeKind outcome, host::HostAddress moduleBase,
                                    const std::string& otherCopyPath) {
    report::LoadFacts facts;
    facts.outcome.kind = outcome;
    facts.moduleBase = moduleBase;
    facts.otherCopyPath = otherCopyPath;
    return facts;
}

host::win32::FoundCopy StandAsideForOlderCopy(host::win32::ProcessClaim& claim,
                                              const host::HostIdentity& identity) {
    // A copy that is not serving has no claim to give up, and the sites cannot be looked up for an
    // unknown version.
    if (!claim.Serving() || identity.version == host::HostVersion::Unknown) return {};
    host::win32::FoundCopy older = host::win32::CopyAtSites(identity.version, identity.moduleBase);
    // The claim goes only when an older copy was found. The caller tells the two cases apart by
    // base, which is zero for none.
    if (older.base != 0) claim.GiveWay();
    return older;
}

report::LoadFacts AnotherCopyFacts() {
    const host::win32::CopyRole role = host::win32::ThisCopy();
    // servingPath can be null, and a string must not be built from a null pointer, so an empty one
    // stands in.
    report::LoadFacts facts =
        RefusedStartFacts(host::OutcomeKind::AnotherCopy, host::none,
                          host::win32::Utf8(role.servingPath != nullptr ? role.servingPath : L""));
    facts.otherCopyVersion = host::win32::TaxiServiceVersion(role.servingBase).value_or("");
    return facts;
}

report::LoadFacts OlderCopyFacts(const host::win32::FoundCopy& older) {
    report::LoadFacts facts =
        RefusedStartFacts(host::OutcomeKind::OlderCopy, host::none, older.path);
    facts.otherCopyVersion = older.version;
    return facts;
}

// Takes the facts by value, so filling in the paths and time leaves the caller's copy alone. False
// means a switched-off log or an unknown plug-in path as well as a failed write.
bool WriteLoadReport(const StartupSettings& startup, report::LoadFacts facts) {
    if (!startup.settings.writeLog) return false;
    const std::wstring plugin = host::win32::OwnModulePath();
    if (plugin.empty()) return false;
    facts.pluginPath = host::win32::Utf8(plugin);
    facts.programPath = host::win32::Utf8(host::win32::ProgramPath());
    facts.startedAt = host::win32::LocalTimeText();
    const std::string settingsName =
        host::win32::Utf8(host::win32::FileNameOf(host::win32::WithExtension(plugin, L".ini")));
    // Both outcomes must be Attached: if the sites are attached but the pad is not, the settings
    // are reported with the buttons off.
    const bool buttonsOn = facts.outcome.kind == host::OutcomeKind::Attached &&
                           facts.pad.kind == host::OutcomeKind::Attached;
    const std::vector<std::string> lines = report::LoadReportLines(
        facts, report::SettingsReport(settingsName, startup.file, startup.settings, buttonsOn,
                                      startup.folders));
    return host::win32::WriteFileAnew(host::win32::WithExtension(plugin, L".log"),
                                      report::LoadReportText(lines));
}

bool ReportStoodAside(const StartupSettings& startup, const host::win32::FoundCopy& copy) {
    if (!startup.settings.writeLog) return false;
    const std::wstring plugin = host::win32::OwnModulePath();
    if (plugin.empty()) return false;
    // Appends, because writing the file anew would lose the load report already in it.
    return host::win32::AppendToFile(
        host::win32::WithExtension(plugin, L".log"),
        report::LoadReportText({report::StoodAsideLine(copy.version, copy.path)}));
}

}  // namespace plugin
