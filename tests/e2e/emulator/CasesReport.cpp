// What a player finds beside the .asi: the load report it writes at each start, for every
// outcome a start can have here, and the settings file it reads, good and bad. Each case
// copies the real plug-in into a folder of its own, so that the files lie beside that copy.

#include <windows.h>

#include <filesystem>

#include "World.h"

#ifndef TAXI_VERSION
#error "TAXI_VERSION must carry the VERSION file's version"
#endif

namespace {

using namespace e2e;

const std::string defaultKeys =
    "keys: Hail = E; Menu = Up, W; CursorLeft = Left, A; CursorRight = Right, D; "
    "Confirm = Down, S; Skip = G; Hold = Space; RideKey1 = 1, Numpad1; RideKey2 = 2, Numpad2";
const std::string defaultButtons =
    "buttons: Hail = Button7; Menu = DpadUp; CursorLeft = DpadLeft; CursorRight = DpadRight; "
    "Confirm = DpadDown; Skip = Button3; Hold = Button1; RideKey1 = None; RideKey2 = None";
const std::string attached = "attached: 6 call sites of 4 events; the service runs";

// The line after it: the capture call found in the pad update of the build laid out.
std::string PadOn() {
    const VersionedAddresses& a = HostProcess::Get().Addresses();
    char line[80];
    std::snprintf(line, sizeof line, "pad: controller buttons on (capture call at 0x%08X)",
                  static_cast<unsigned>(a.padUpdate + a.captureCallOffset));
    return line;
}
// Where the plug-in looked for its settings file: beside the copy the case loads.
std::string Folder(const std::string& path) {
    return path.substr(0, path.find_last_of("\\/"));
}
std::string NoSettings(Run& run) {
    return "settings: no TaxiService.ini in " + Folder(run.PluginPath()) + ", default keys";
}
// Where nothing attached because this is not the game: what the plug-in knows, what to check.
const std::vector<std::string> notTheGameNextSteps = {
    "inactive: nothing attached", "known: builds 100, 110 and 120 of the game's executable",
    "to do: nothing, if this program is not the game (a launcher, a tool, another game); if it "
    "is the game, check that its build is one of those and that its executable is not modified "
    "(a patch, a crack or a no-CD fix changes the code the plug-in looks for)"};

std::string ProgramPath() {
    char path[MAX_PATH]{};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// "2026-12-18 18:40:12"
bool IsTime(const std::string& text) {
    const std::string shape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != shape[i]) {
            return false;
        }
    }
    return true;
}

// The report beside the copy: its title with the version and the start time, this copy, the
// program it was loaded into, then the lines given.
bool CheckReport(Run& run, const std::vector<std::string>& want, const std::string& what,
                 const std::string& logName = "TaxiService.log",
                 std::source_location where = std::source_location::current()) {
    const std::optional<std::vector<std::string>> got = run.LinesBeside(logName);
    if (!run.Check(got.has_value(), what + ": " + logName + " is written", where)) return false;
    std::vector<std::string> full{"Taxi Service " TAXI_VERSION ", started <time>",
                                  "plug-in: " + run.PluginPath(), "program: " + ProgramPath()};
    full.insert(full.end(), want.begin(), want.end());
    std::vector<std::string> lines = *got;
    const std::string title = "Taxi Service " TAXI_VERSION ", started ";
    if (!lines.empty() && lines[0].rfind(title, 0) == 0 && IsTime(lines[0].substr(title.size()))) {
        lines[0] = full[0];
    }
    if (lines == full) return run.Check(true, what, where);
    run.Check(false, what + ": the lines of " + logName + " differ", where);
    run.Say("  want:");
    for (const std::string& line : full) run.Say("    " + line);
    run.Say("  got:");
    for (const std::string& line : *got) run.Say("    " + line);
    return false;
}

bool SitesPatched(Run& run) {
    for (std::size_t site = 0; site < run.host.Sites().size(); ++site) {
        if (run.host.SiteBytes(site) == run.host.OriginalSiteBytes(site)) return false;
    }
    return true;
}

// A frame on foot next to the cab with one key down; true when the cab was hailed.
bool HailsWith(Run& run, std::uint32_t clock, int key) {
    FrameAt(run, clock, key);
    const bool hailed =
        Seen(run) == std::vector<std::string>{
                         "HostEntityPosition(player)", "HostEntityPosition(cab)",
                         "HostSetPedObjective(passenger, 13, cab)", "HostPedPrepareOrder(player)",
                         "HostSetPedObjective(player, 14, cab)"};
    run.Check(hailed || Seen(run).empty(), "a key either hails or does nothing at all");
    return hailed;
}

// The street scene with the plug-in loaded from the case's folder, after a game start.
World LoadIntoStreet(Run& run, std::uint32_t& clock) {
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    run.host.SetClock(clock);
    run.GameStart();
    clock += 1000;
    return world;
}

// Builds 110 and 120 run the service as 100 does, and the report names the build found.
void ReportOfBuild(Run& run, Build build) {
    run.UseOwnFolder();
    run.LayOut(build);
    run.LoadPlugin();
    const std::string name = ToString(build);
    run.Require(SitesPatched(run), "build " + name + " is attached");
    CheckReport(run,
                {"found: build " + name + ", module base 0x00400000", attached, PadOn(),
                 NoSettings(run), defaultKeys, defaultButtons},
                "the report of build " + name);
    run.UnloadPlugin();
}

}  // namespace

// A second copy, loaded after one that serves: its own report names the copy that serves and
// says that this one stays out.
E2E_CASE(report_another_copy, fullImage) {
    run.UseOwnFolder();
    run.LayOut(Build::v100);
    const std::string serving = run.CopyOfPlugin("TaxiService.asi");
    void* first = run.LoadPluginFrom(serving);
    run.WriteBeside("TaxiService.ini", "[Keys]\r\nHail = F\r\n");
    run.LoadPlugin();
    // Its own settings are not in force, so the report lists none of them, nor its keys.
    CheckReport(run,
                {"found: another copy already running: " + serving + " (" TAXI_VERSION ")",
                 "inactive: this copy stays out of the way; nothing attached, and its settings "
                 "file is not used",
                 "to do: delete this copy; the one at " + serving +
                     " is the same version (" TAXI_VERSION ") and serves"},
                "the report of the second copy");
    run.UnloadPlugin();
    run.UnloadPluginModule(first);
    run.CheckSitesOriginal("both copies gone: the sites are the host's");
}

// Written at the start, and only then: not per frame, and anew at the next start.
E2E_CASE(report_attached_100, fullImage) {
    run.UseOwnFolder();
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    run.Require(SitesPatched(run), "build 100 is attached");
    CheckReport(run,
                {"found: build 100, module base 0x00400000", attached, PadOn(), NoSettings(run),
                 defaultKeys, defaultButtons},
                "the report of build 100");
    run.Check(HailsWith(run, clock += 1000, vk::hail), "E hails without a settings file");

    // Nothing is written while the game runs.
    run.Require(run.RemoveBeside("TaxiService.log"), "delete the report");
    for (int frame = 0; frame < 30; ++frame) FrameAt(run, clock += 16);
    run.GameStart();
    run.Check(!run.LinesBeside("TaxiService.log"), "no report is written while the game runs");
    run.UnloadPlugin();
    run.Check(!run.LinesBeside("TaxiService.log"), "no report is written at unload");

    // The next start replaces whatever the file held: it never grows.
    std::string old;
    for (int line = 0; line < 200; ++line) old += "an old line that must go\r\n";
    run.WriteBeside("TaxiService.log", old);
    run.LoadPlugin();
    CheckReport(run,
                {"found: build 100, module base 0x00400000", attached, PadOn(), NoSettings(run),
                 defaultKeys, defaultButtons},
                "the report of the next start holds that start only");
    run.UnloadPlugin();
}

E2E_CASE(report_110, fullImage) {
    ReportOfBuild(run, Build::v110);
}
E2E_CASE(report_120, fullImage) {
    ReportOfBuild(run, Build::v120);
}

// Another executable of the same size, without the game's entry code.
E2E_CASE(report_unknown, fullImage) {
    run.UseOwnFolder();
    run.LayOut(Build::unknown);
    run.LoadPlugin();
    run.CheckSitesOriginal("nothing is patched");
    CheckReport(run,
                Join({{"found: not the game (no known build), module base 0x00400000"},
                      notTheGameNextSteps}),
                "the report in a program that is not the game");
    run.UnloadPlugin();
}

// An executable too small to hold the game's entry points, nothing readable where they
// would be.
E2E_CASE(report_small_image, smallImage) {
    run.UseOwnFolder();
    const std::string problem = run.host.ReserveOutsideImage(Build::v100);
    run.Require(problem.empty(), "reserve the entry points' places outside the image: " + problem);
    run.LoadPlugin();
    CheckReport(run,
                Join({{"found: not the game (no known build), module base 0x10000000"},
                      notTheGameNextSteps}),
                "the report in a small program");
    run.UnloadPlugin();
}

// The site that stopped the attachment and the byte found there.
E2E_CASE(report_site_not_a_call_100, fullImage) {
    run.UseOwnFolder();
    struct Broken {
        SiteEvent event;
        std::vector<std::uint8_t> bytes;
        const char* line;
    };
    const Broken cases[] = {
        {SiteEvent::Process,
         {0x90, 0x90, 0x90, 0x90, 0x90},
         "inactive: the call site at 0x0048E49B holds 0x90, not a call (0xE8); nothing attached"},
        {SiteEvent::PedCache,
         {0xE9, 0x00, 0x10, 0x00, 0x00},
         "inactive: the call site at 0x00582E6C holds 0xE9, not a call (0xE8); nothing attached"},
    };
    run.LayOut(Build::v100);
    for (const Broken& broken : cases) {
        const std::size_t site = run.host.SiteIndex(broken.event);
        const std::uint32_t address = run.host.Sites()[site].address;
        const std::vector<std::uint8_t> original = PeekBytes(address, 5);
        PokeBytes(address, broken.bytes);
        run.LoadPlugin();
        CheckReport(
            run,
            {"found: build 100, module base 0x00400000", broken.line, NoSettings(run), defaultKeys},
            std::string("the report with the ") + ToString(broken.event) + " site broken");
        run.UnloadPlugin();
        PokeBytes(address, original);
    }
}

// Keys of the player's own: the new ones act, the old ones do not, the report lists them.
E2E_CASE(settings_keys_100, fullImage) {
    run.UseOwnFolder();
    run.WriteBeside("TaxiService.ini",
                    "; my keys\r\n[Keys]\r\nHail = F, 0x4A\r\nMenu = Q\r\nSkip = Numpad5\r\n");
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    CheckReport(run,
                {"found: build 100, module base 0x00400000", attached, PadOn(),
                 "settings: TaxiService.ini read, no problems",
                 "keys: Hail = F, J; Menu = Q; CursorLeft = Left, A; CursorRight = Right, D; "
                 "Confirm = Down, S; Skip = Numpad5; Hold = Space; RideKey1 = 1, Numpad1; "
                 "RideKey2 = 2, Numpad2",
                 defaultButtons},
                "the report names the keys in force");
    run.Check(!HailsWith(run, clock += 1000, 'E'), "E no longer hails");
    run.Check(HailsWith(run, clock += 1000, 'F'), "F hails");
    run.Check(HailsWith(run, clock += 1000, 'J'), "0x4A, J, hails");

    // In the cab: the menu opens on Q, and no longer on Up.
    Poke<std::int32_t>(run.host.player + at::pedState, 44);
    FrameAt(run, clock += 1000, vk::menu);
    CheckSeen(run, {}, "Up opens no menu");
    FrameAt(run, clock += 1000, 'Q');
    const std::vector<std::string> seen = Seen(run);
    run.Check(!seen.empty() && seen.front() == "HostPlaySound(audio, 160, 0)" &&
                  seen.back().rfind("HostPrintText(", 0) == 0,
              "Q opens the menu: its sound, then the destination label");
    run.UnloadPlugin();
}

// Every bad entry named with its value; its action keeps the default keys.
E2E_CASE(settings_bad_entries_100, fullImage) {
    run.UseOwnFolder();
    run.WriteBeside("TaxiService.ini",
                    "[Keys]\nHail = Q!\nSkip =\nHial = F\nHold = Space\nHold = H\n[Log]\n"
                    "Enabled = maybe\n");
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    CheckReport(
        run,
        {"found: build 100, module base 0x00400000", attached, PadOn(),
         "settings: TaxiService.ini read, 5 problems",
         "settings: TaxiService.ini line 2: Hail = \"Q!\": no key is called \"Q!\"; Hail keeps E",
         "settings: TaxiService.ini line 3: Skip is empty (None for no key); Skip keeps G",
         "settings: TaxiService.ini line 4: unknown setting \"Hial\" in [Keys]; the settings "
         "there are Hail, Menu, CursorLeft, CursorRight, Confirm, Skip, Hold, RideKey1, RideKey2",
         "settings: TaxiService.ini line 6: Hold is set again (first on line 5); line 5 counts",
         "settings: TaxiService.ini line 8: Enabled = \"maybe\": neither yes nor no; the log "
         "stays on",
         defaultKeys, defaultButtons},
        "the report names each bad entry");
    run.Check(HailsWith(run, clock += 1000, vk::hail), "E still hails");
    run.Check(!HailsWith(run, clock += 1000, 'F'), "F does not");
    run.UnloadPlugin();
}

// The log turned off: no report at all, and the rest of the settings still count.
E2E_CASE(settings_log_off_100, fullImage) {
    run.UseOwnFolder();
    run.WriteBeside("TaxiService.ini", "[Log]\nEnabled = no\n[Keys]\nHail = F\n");
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    run.Check(SitesPatched(run), "the plug-in attaches");
    run.Check(!run.LinesBeside("TaxiService.log"), "no report is written");
    run.Check(HailsWith(run, clock += 1000, 'F'), "F hails");
    run.UnloadPlugin();
}

// A file too large to be a settings file is not read at all.
E2E_CASE(settings_too_large_100, fullImage) {
    run.UseOwnFolder();
    std::string text = "[Keys]\r\nHail = F\r\n";
    while (text.size() <= 70000) text += "; padding padding padding padding padding padding\r\n";
    run.WriteBeside("TaxiService.ini", text);
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    CheckReport(run,
                {"found: build 100, module base 0x00400000", attached, PadOn(),
                 "settings: TaxiService.ini is larger than 65536 bytes; not read, default keys",
                 defaultKeys, defaultButtons},
                "the report says the file was not read");
    run.Check(HailsWith(run, clock += 1000, vk::hail), "E hails");
    run.UnloadPlugin();
}

// Where the files cannot be read or written, the plug-in runs all the same.
E2E_CASE(settings_unreadable_100, fullImage) {
    run.UseOwnFolder();
    run.FolderBeside("TaxiService.ini");
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    CheckReport(
        run,
        {"found: build 100, module base 0x00400000", attached, PadOn(),
         "settings: TaxiService.ini cannot be read; default keys", defaultKeys, defaultButtons},
        "the report says the settings could not be read");
    run.Check(HailsWith(run, clock += 1000, vk::hail), "E hails");
    run.UnloadPlugin();
}

E2E_CASE(report_unwritable_100, fullImage) {
    run.UseOwnFolder();
    run.FolderBeside("TaxiService.log");
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    run.Check(SitesPatched(run), "the plug-in attaches although its report cannot be written");
    run.Check(HailsWith(run, clock += 1000, vk::hail), "E hails");
    run.UnloadPlugin();
    run.CheckSitesOriginal("after FreeLibrary");
}

// Files go by the .asi's own name: a renamed copy reads and writes its own, not ours.
E2E_CASE(report_renamed_copy_100, fullImage) {
    run.UseOwnFolder("Taxi Fares.asi");
    run.WriteBeside("Taxi Fares.ini", "[Keys]\nHail = F\n");
    run.WriteBeside("TaxiService.ini", "[Keys]\nHail = G\n");
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    CheckReport(run,
                {"found: build 100, module base 0x00400000", attached, PadOn(),
                 "settings: Taxi Fares.ini read, no problems",
                 "keys: Hail = F; Menu = Up, W; CursorLeft = Left, A; CursorRight = Right, D; "
                 "Confirm = Down, S; Skip = G; Hold = Space; RideKey1 = 1, Numpad1; "
                 "RideKey2 = 2, Numpad2",
                 defaultButtons},
                "the renamed copy's report", "Taxi Fares.log");
    run.Check(!run.LinesBeside("TaxiService.log"), "no TaxiService.log");
    run.Check(HailsWith(run, clock += 1000, 'F'), "F hails");
    run.UnloadPlugin();
}

// Saved from Notepad as a text file, the settings file is TaxiService.ini.txt, and Explorer
// shows it as TaxiService.ini: the report says so, and the default keys apply.
E2E_CASE(settings_hidden_txt_100, fullImage) {
    run.UseOwnFolder();
    run.WriteBeside("TaxiService.ini.txt", "[Keys]\r\nHail = F\r\n");
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    CheckReport(run,
                {"found: build 100, module base 0x00400000", attached, PadOn(),
                 "settings: no TaxiService.ini in " + Folder(run.PluginPath()) +
                     ", default keys; but TaxiService.ini.txt is there: its name ends in a hidden "
                     ".txt extension; rename it to TaxiService.ini",
                 defaultKeys, defaultButtons},
                "the report points out the hidden .txt");
    run.Check(HailsWith(run, clock += 1000, vk::hail), "E hails");
    run.UnloadPlugin();
}

// An old Mac editor ends lines in CR alone: a file that starts with a comment is still read
// line by line, not taken as one long comment.
E2E_CASE(settings_cr_line_ends_100, fullImage) {
    run.UseOwnFolder();
    run.WriteBeside("TaxiService.ini", "; my keys\r[Keys]\rHail = F\rSkip = Q!\rMenu = Q\r");
    std::uint32_t clock = 1000;
    LoadIntoStreet(run, clock);
    CheckReport(run,
                {"found: build 100, module base 0x00400000", attached, PadOn(),
                 "settings: TaxiService.ini read, 1 problem",
                 "settings: TaxiService.ini line 4: Skip = \"Q!\": no key is called \"Q!\"; "
                 "Skip keeps G",
                 "keys: Hail = F; Menu = Q; CursorLeft = Left, A; CursorRight = Right, D; "
                 "Confirm = Down, S; Skip = G; Hold = Space; RideKey1 = 1, Numpad1; "
                 "RideKey2 = 2, Numpad2",
                 defaultButtons},
                "the report names the keys of each line");
    run.Check(!HailsWith(run, clock += 1000, vk::hail), "E no longer hails");
    run.Check(HailsWith(run, clock += 1000, 'F'), "F hails");
    run.UnloadPlugin();
}

// 1.0.0, from before the one-copy marker, loaded first (as TaxiService-1.0.asi, the read-me's
// own example): this copy finds it at the call sites by its version resource, patches
// nothing, lists none of its own settings, and says which file to delete. A hail happens
// once, on 1.0.0's keys.
E2E_CASE(older_copy_serves_100, fullImage) {
    run.UseOwnFolder();
    run.Require(!run.Arguments().empty() && run.Arguments()[0].rfind("missing:", 0) != 0,
                "the 1.0.0 plug-in was built from its commit (the build needs the commit in the "
                "git history, or TAXI_OLDER_COPY_SOURCE naming its tree)");
    const std::string older =
        std::filesystem::path(run.PluginPath()).replace_filename("TaxiService-1.0.asi").string();
    run.Require(CopyFileA(run.Arguments()[0].c_str(), older.c_str(), FALSE) != 0,
                "copy the 1.0.0 plug-in to " + older);
    run.WriteBeside("TaxiService.ini", "[Keys]\r\nHail = F\r\n");
    StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    // Loaded as an ASI loader does it, without the run's checks: 1.0.0 still asked the loader
    // for GCC's runtime while it loaded.
    HMODULE first = LoadLibraryA(older.c_str());
    run.Require(first != nullptr, "LoadLibraryA(" + older + ")");
    run.Require(SitesPatched(run), "1.0.0 serves: every site leads to it");
    const std::vector<std::vector<std::uint8_t>> sitesOfOlder = run.SnapshotSites();

    run.LoadPlugin();
    run.CheckSitesAre(sitesOfOlder, "this copy patches nothing beside 1.0.0");
    run.CheckEqual(CopyMarker(), std::string(),
                   "no marker tells later copies that this one serves");
    CheckReport(run,
                {"found: an older copy (1.0.0) serves at " + older + ": delete it",
                 "inactive: this copy stays out of the way while the older one serves, on its "
                 "default keys; nothing attached, and this copy's settings file is not used",
                 "to do: delete " + older +
                     " and keep this copy (" TAXI_VERSION "); this one serves from the next start"},
                "the report beside 1.0.0");
    std::uint32_t clock = 1000;
    run.host.SetClock(clock);
    run.GameStart();
    run.Check(!HailsWith(run, clock += 1000, 'F'), "F, from this copy's settings, does nothing");
    run.Check(HailsWith(run, clock += 1000, vk::hail), "E hails, once: only 1.0.0 serves");
    run.UnloadPlugin();
    run.CheckSitesAre(sitesOfOlder, "this copy's unload leaves 1.0.0's sites as they were");
    run.Require(FreeLibrary(first) != 0, "FreeLibrary(1.0.0)");
    run.CheckSitesOriginal("1.0.0 gone too: the sites are the host's");
    DeleteFileA(older.c_str());
}
