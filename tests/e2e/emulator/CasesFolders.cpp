// The two folders an ASI loader reads, the game folder and its scripts\: a settings file in
// the one the plug-in does not lie in, and a second copy of the plug-in there, which a loader
// that loads one file of a name leaves unloaded. The report says where the plug-in looked for
// its settings and names what it sees in the other folder. The plug-in lies beside the
// emulated game's executable, or in a scripts\ folder beside it, under a name of the case's
// own, so that cases run side by side do not meet.

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Case.h"

namespace {

using namespace e2e;

std::string GameFolder() {
    char path[MAX_PATH]{};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return std::filesystem::path(path).parent_path().string();
}

// Files a case puts into the game's folders, removed when it ends. The scripts\ folder itself
// stays: another case may be about to use it.
class Placed {
  public:
    explicit Placed(Run& run) : run_(run) {}
    ~Placed() {
        for (const std::string& file : files_) DeleteFileA(file.c_str());
    }
    Placed(const Placed&) = delete;
    Placed& operator=(const Placed&) = delete;

    // A copy of the plug-in at path.
    std::string Plugin(const std::string& path) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        files_.push_back(path);
        run_.Require(CopyFileA(run_.PluginPath().c_str(), path.c_str(), FALSE) != 0,
                     "copy the plug-in to " + path);
        return path;
    }
    void Write(const std::string& path, const std::string& bytes) {
        files_.push_back(path);
        std::ofstream file(path, std::ios::binary);
        file << bytes;
        run_.Require(static_cast<bool>(file), "write " + path);
    }
    // A file the plug-in writes.
    void Made(const std::string& path) { files_.push_back(path); }

  private:
    Run& run_;
    std::vector<std::string> files_;
};

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The report's lines from the "settings:" line on, as many as wanted.
bool CheckSettingsLines(Run& run, const std::string& log, const std::vector<std::string>& want,
                        const std::string& what,
                        std::source_location where = std::source_location::current()) {
    const std::vector<std::string> all = Lines(log);
    const auto from = std::find_if(all.begin(), all.end(), [](const std::string& line) {
        return line.rfind("settings:", 0) == 0;
    });
    const auto count = static_cast<std::ptrdiff_t>(
        std::min<std::size_t>(want.size(), static_cast<std::size_t>(all.end() - from)));
    if (std::vector<std::string>(from, from + count) == want) return run.Check(true, what, where);
    run.Check(false, what + ": the report's lines from \"settings:\" differ", where);
    run.Say("  want:");
    for (const std::string& line : want) run.Say("    " + line);
    run.Say("  got (the whole report, " + log + "):");
    for (const std::string& line : all) run.Say("    " + line);
    return false;
}

}  // namespace

// The plug-in in scripts\, its settings file in the game folder: not read, and the report says
// where it looked and where the file is.
E2E_CASE(settings_file_in_the_game_folder_100, fullImage) {
    run.LayOut(Build::v100);
    const std::string game = GameFolder();
    const std::string scripts = game + "\\scripts";
    Placed placed(run);
    const std::string plugin = placed.Plugin(scripts + "\\TaxiFolders.asi");
    placed.Write(game + "\\TaxiFolders.ini", "[Keys]\r\nHail = F\r\n");
    placed.Made(scripts + "\\TaxiFolders.log");
    void* module = run.LoadPluginFrom(plugin);
    CheckSettingsLines(run, scripts + "\\TaxiFolders.log",
                       {"settings: no TaxiFolders.ini in " + scripts + ", default keys",
                        "also: " + game +
                            "\\TaxiFolders.ini, in the game folder, is not read: this copy reads "
                            "only the TaxiFolders.ini beside it, in " +
                            scripts + "; move the file there",
                        "keys: Hail = E; Menu = Up, W; CursorLeft = Left, A; CursorRight = Right, "
                        "D; Confirm = Down, S; Skip = G; Hold = Space; RideKey1 = 1, Numpad1; "
                        "RideKey2 = 2, Numpad2"},
                       "the report names the folder it looked in and the file it does not read");
    run.UnloadPluginModule(module);
    run.CheckSitesOriginal("after unload");
}

// The plug-in in the game folder, and a second file of its name in scripts\ with a settings
// file beside it, which a loader that loads one of the two leaves unloaded: the report names
// that copy and its settings file.
E2E_CASE(second_copy_in_scripts_100, fullImage) {
    run.LayOut(Build::v100);
    const std::string game = GameFolder();
    const std::string scripts = game + "\\scripts";
    Placed placed(run);
    const std::string plugin = placed.Plugin(game + "\\TaxiTwice.asi");
    placed.Plugin(scripts + "\\TaxiTwice.asi");
    placed.Write(scripts + "\\TaxiTwice.ini", "[Keys]\r\nHail = F\r\n");
    placed.Made(game + "\\TaxiTwice.log");
    void* module = run.LoadPluginFrom(plugin);
    CheckSettingsLines(run, game + "\\TaxiTwice.log",
                       {"settings: no TaxiTwice.ini in " + game + ", default keys",
                        "also: a second copy of the plug-in lies in scripts\\: " + scripts +
                            "\\TaxiTwice.asi, with a TaxiTwice.ini of its own that this copy does "
                            "not read; an ASI loader may load either: keep one copy, with your "
                            "settings file beside it"},
                       "the report names the second copy and its settings file");
    run.UnloadPluginModule(module);
    run.CheckSitesOriginal("after unload");
}
