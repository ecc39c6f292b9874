// The runner: entered from the loader with its command line, runs one case and answers with
// the process exit code, 0 for PASS. Usage:
//   HostLoader.exe <case> <plug-in path> [case arguments]   run one case
//   HostLoader.exe --list                    name every case and the image it needs

#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "Case.h"
#include "LoaderWatch.h"

// The linker's symbol at the start of the emulator's own image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace e2e {

namespace {

// A function-local static is built on first use, so a CaseRegistration constructed during static
// initialisation of another source file finds a live vector whatever the order of those files.
// Nothing may register after EmulatorMain has looked up its case: it holds an iterator into this
// vector, which a growing push_back would invalidate.
std::vector<CaseInfo>& Registry() {
    static std::vector<CaseInfo> cases;
    return cases;
}

// Read by Crashed and AbortCase, which have no Run to ask. It stays "?" until EmulatorMain has
// found the case, and points at the registered name without owning it.
const char* currentCase = "?";

// Flushing after every line keeps output from being stuck in the stdio buffer when the process
// ends abruptly.
void Line(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string Where(const std::source_location& where) {
    return std::filesystem::path(where.file_name()).filename().string() + ":" +
           std::to_string(where.line());
}

// Goes through HostProcess::Get() instead of a Run, so the crash filter and AbortCase can call it
// too.
void PrintLog() {
    const auto& log = HostProcess::Get().Log();
    Line("  host log (" + std::to_string(log.size()) + " entries):");
    for (const std::string& entry : log) Line("    " + entry);
}

// Base addresses of the modules in this process (id 0 means the caller). LoadPluginFrom compares
// two such sets; a failed snapshot yields an empty one.
std::set<std::uint32_t> Modules() {
    std::set<std::uint32_t> modules;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return modules;
    MODULEENTRY32 entry{};
    // Module32First fails unless dwSize is filled in first; THREADENTRY32 below has the same rule.
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        modules.insert(reinterpret_cast<std::uint32_t>(entry.modBaseAddr));
    }
    CloseHandle(snapshot);
    return modules;
}

// Number of threads in this process, or -1 when no snapshot can be taken.
int Threads() {
    int count = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // A thread snapshot covers the whole system whatever process id is passed, hence the
        // filter by owner.
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

// Turns an address into file name plus offset, which stays comparable between runs when the module
// is loaded elsewhere: 0x10001234 in a module based at 0x10000000 gives offset 0x1234. The
// UNCHANGED_REFCOUNT flag matters: without it, each lookup would add a reference and keep the
// plug-in mapped after FreeLibrary.
std::string ModuleAt(std::uint32_t address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<const char*>(address), &module)) {
        return "no module";
    }
    char path[MAX_PATH]{};
    GetModuleFileNameA(module, path, sizeof path);
    return std::filesystem::path(path).filename().string() + "+" +
           Hex32(address - reinterpret_cast<std::uint32_t>(module));
}

// A crash inside the plug-in (or the emulator) still ends in a FAIL line that says where.
LONG WINAPI Crashed(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    const auto at = reinterpret_cast<std::uint32_t>(record.ExceptionAddress);
    std::string what = "FAIL " + std::string(currentCase) + ": exception " +
                       Hex32(record.ExceptionCode) + " at " + Hex32(at) + " (" + ModuleAt(at) + ")";
    // For an access violation the first parameter is the kind of access (0 read, 1 write,
    // otherwise execution) and the second the address that was touched, which differs from the
    // address of the faulting instruction.
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        what += record.ExceptionInformation[0] == 0   ? " reading "
                : record.ExceptionInformation[0] == 1 ? " writing "
                                                      : " executing ";
        what += Hex32(static_cast<std::uint32_t>(record.ExceptionInformation[1]));
    }
    Line(what);
    PrintLog();
    // Ends the process inside the filter, so no value is returned and no stack is unwound. Code 70
    // tells a crash from failed checks (1), a refused start (2) and AbortCase (71).
    ExitProcess(70);
}

// Splits at blanks and tabs outside quotes. Quotes are dropped and may open in mid-word, and a
// backslash has no special meaning, so paths need no doubling. The text x "a b"c "" gives three
// arguments: x, then a bc, then an empty one.
std::vector<std::string> Arguments(const char* commandLine) {
    std::vector<std::string> args;
    std::string current;
    bool quoted = false;
    // Set once an argument has begun, even by a quote alone: this is what lets "" count as an
    // empty argument while a run of blanks adds none.
    bool any = false;
    for (const char* c = commandLine; *c != '\0'; ++c) {
        if (*c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((*c == ' ' || *c == '\t') && !quoted) {
            if (any) args.push_back(std::move(current));
            current.clear();
            any = false;
        } else {
            current += *c;
            any = true;
        }
    }
    // The last argument has no blank after it to push it. An unclosed quote also ends here.
    if (any) args.push_back(std::move(current));
    return args;
}

// True when the first entry point address belongs to the executable's own mapped image. A null
// name asks for the module that started the process, not the one holding this code, and
// AllocationBase must equal it, so another image mapped at that address does not count.
bool ImageSpansHost() {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(reinterpret_cast<void*>(entryPoints[0]), &info, sizeof info) != 0 &&
           info.Type == MEM_IMAGE && info.AllocationBase == GetModuleHandleA(nullptr);
}

// The build registers each case it reads from the sources; every case compiled in must be
// among them, once.
int ExpectCases(const std::string& list) {
    std::set<std::string> registered;
    std::size_t start = 0;
    // Without a further comma, find gives npos and min turns that into the list's size, so the
    // last name is taken and start ends up past the size. Empty pieces are skipped: "a,,b" is cut
    // at 1, 2 and 4 and registers a and b.
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) registered.insert(list.substr(start, comma - start));
        start = comma + 1;
    }
    int failures = 0;
    std::set<std::string> compiled;
    for (const CaseInfo& info : Cases()) {
        if (!compiled.insert(info.name).second) {
            Line(std::string("FAIL case list: ") + info.name + " is defined twice");
            ++failures;
        }
        if (!registered.contains(info.name)) {
            Line(std::string("FAIL case list: ") + info.name + " is not registered as a test");
            ++failures;
        }
    }
    // The reverse direction: a registered name that no compiled case answers to.
    for (const std::string& name : registered) {
        if (!compiled.contains(name)) {
            Line("FAIL case list: test " + name + " has no case");
            ++failures;
        }
    }
    if (failures != 0) return 1;
    Line("PASS case list (" + std::to_string(compiled.size()) + " cases)");
    return 0;
}

}  // namespace

// Ends the process on the spot, without a Run at hand. Unlike Require it does not unwind, so the
// Run destructor does not execute and plug-in copies stay on disk.
void AbortCase(const std::string& what) {
    Line("FAIL " + std::string(currentCase) + ": " + what);
    PrintLog();
    ExitProcess(71);
}

// The argument's type picks the notation: unsigned values go through Hex32, signed ones print in
// decimal, so an int32_t of -1 reads -1.
std::string Show(std::uint32_t value) {
    return Hex32(value);
}
std::string Show(std::int32_t value) {
    return std::to_string(value);
}
std::string Show(float value) {
    return FloatText(value);
}
// The quotes make an empty string or a trailing blank visible in a message.
std::string Show(const std::string& value) {
    return "\"" + value + "\"";
}
std::string Show(const std::vector<std::uint8_t>& value) {
    std::string text(1, '[');
    return text.append(Hex(value)).append("]");
}

const std::vector<CaseInfo>& Cases() {
    return Registry();
}

// The name is kept as a pointer, so it has to outlive the registry, as a string literal does.
CaseRegistration::CaseRegistration(const char* name, Image image, void (*body)(Run&)) {
    Registry().push_back({name, image, body});
}

Run::Run(std::string caseName, std::string pluginPath, std::vector<std::string> arguments)
    : host(HostProcess::Get()),
      name_(std::move(caseName)),
      pluginPath_(std::move(pluginPath)),
      arguments_(std::move(arguments)) {}

// Records the outcome and lets the case go on, so one run can report several failures. Passed
// checks are silent and only raise the count shown at the end; the result is returned for callers
// that want to stop.
bool Run::Check(bool ok, const std::string& what, std::source_location where) {
    ++checks_;
    if (!ok) {
        ++failures_;
        Line("FAIL " + name_ + ": " + what + " (" + Where(where) + ")");
    }
    return ok;
}

// Order and length must both match. Whatever the number of differences, this counts as one check.
bool Run::CheckCalls(const std::vector<std::string>& want, const std::string& what,
                     std::source_location where) {
    const std::vector<std::string> got = host.HostCalls();
    if (got == want) return Check(true, what, where);
    // Ends at the first index where the lists part. For want A, B, C and got A, B it stops at 2: C
    // is marked under "want" and nothing under "got", which shows a missing call.
    std::size_t first = 0;
    while (first < got.size() && first < want.size() && got[first] == want[first]) ++first;
    Check(false, what + ": host calls differ from call " + std::to_string(first), where);
    Line("  want:");
    for (std::size_t i = 0; i < want.size(); ++i) {
        Line(std::string(i == first ? "  > " : "    ") + want[i]);
    }
    Line("  got:");
    for (std::size_t i = 0; i < got.size(); ++i) {
        Line(std::string(i == first ? "  > " : "    ") + got[i]);
    }
    return false;
}

// For conditions the following steps depend on. The failure is counted by Check before CaseAbort
// is thrown, so EmulatorMain has only to stop the case, not to record why.
void Run::Require(bool ok, const std::string& what, std::source_location where) {
    if (!Check(ok, what, where)) throw CaseAbort{};
}

// The host answers with a description of the problem, empty on success. A layout that fails ends
// the case, since there would be no sites to call.
void Run::LayOut(Build build, std::source_location where) {
    const std::string problem = host.LayOut(build);
    Require(problem.empty(), "lay out build " + std::string(ToString(build)) + ": " + problem,
            where);
}

void Run::LayOutOutsideImage(Build build, std::source_location where) {
    const std::string problem = host.LayOutOutsideImage(build);
    Require(problem.empty(),
            "lay out build " + std::string(ToString(build)) + " outside the image: " + problem,
            where);
}

// Holds one plug-in at a time in plugin_. If LoadPluginFrom throws, the assignment does not happen
// and plugin_ stays null. Further copies go through LoadPluginFrom directly, with the caller
// keeping the handle.
void Run::LoadPlugin(std::source_location where) {
    Require(!pluginPath_.empty(), "no plug-in path on the command line", where);
    Require(plugin_ == nullptr, "the plug-in is already loaded", where);
    plugin_ = LoadPluginFrom(pluginPath_, where);
}

void Run::UnloadPlugin(std::source_location where) {
    Require(plugin_ != nullptr, "the plug-in is not loaded", where);
    // Passed by reference: UnloadPluginModule sets plugin_ to null, which allows another
    // LoadPlugin.
    UnloadPluginModule(plugin_, where);
}

// Loading the same path twice only gives the same module again, so a second instance needs a file
// of its own. The copy is remembered and deleted by the Run destructor.
std::string Run::CopyOfPlugin(const std::string& fileName, std::source_location where) {
    char temp[MAX_PATH]{};
    Require(GetTempPathA(sizeof temp, temp) != 0, "GetTempPathA", where);
    // The process id in the folder name keeps runs going on at the same time out of each other's
    // copies.
    const std::filesystem::path folder =
        std::filesystem::path(temp) / ("TaxiService-e2e-" + std::to_string(GetCurrentProcessId()));
    // The result is not looked at because the folder already exists from the second copy on; if it
    // really cannot be created, CopyFileA below fails.
    CreateDirectoryA(folder.string().c_str(), nullptr);
    const std::string path = (folder / fileName).string();
    Require(CopyFileA(pluginPath_.c_str(), path.c_str(), FALSE) != 0,
            "copy " + pluginPath_ + " to " + path + ", error " + std::to_string(GetLastError()),
            where);
    copies_.push_back(path);
    return path;
}

// Loads a plug-in and checks what loading did to the process. The module and thread counts are
// taken before the watch starts, and the watch spans only LoadLibraryA, so the runner's own calls
// are not recorded. Only a failed load ends the case; the other findings are plain checks.
void* Run::LoadPluginFrom(const std::string& path, std::source_location where) {
    const std::set<std::uint32_t> modulesBefore = Modules();
    const int threadsBefore = Threads();
    StartWatchingLoader();
    HMODULE plugin = LoadLibraryA(path.c_str());
    // Read at once, since the calls that follow may overwrite the thread's last error.
    const DWORD error = GetLastError();
    const std::vector<std::string> loaderCalls = StopWatchingLoader();
    Require(plugin != nullptr, "LoadLibraryA(" + path + ") fails, error " + std::to_string(error),
            where);
    std::set<std::uint32_t> added;
    for (std::uint32_t module : Modules()) {
        if (!modulesBefore.contains(module)) added.insert(module);
    }
    std::string addedNames;
    for (std::uint32_t module : added) {
        // The plug-in itself is expected among the new modules; anything else was brought in by
        // it.
        if (module != reinterpret_cast<std::uint32_t>(plugin)) {
            addedNames.append(" ").append(ModuleAt(module));
        }
    }
    Check(addedNames.empty(), "the plug-in loads no other library while loading:" + addedNames,
          where);
    std::string calls;
    for (const std::string& call : loaderCalls) calls.append(" ").append(call);
    // Complements the module comparison: asking for a library that is already loaded adds no new
    // module, so the sets alone would not show it.
    Check(calls.empty(), "the plug-in asks the loader for no library while loading:" + calls,
          where);
    CheckEqual(Threads(), threadsBefore, "the plug-in starts no thread while loading", where);
    return plugin;
}

// Frees one reference and nulls the caller's handle, but only once FreeLibrary has succeeded.
void Run::UnloadPluginModule(void*& module, std::source_location where) {
    Require(module != nullptr, "that copy of the plug-in is not loaded", where);
    const auto base = reinterpret_cast<std::uint32_t>(module);
    StartWatchingLoader();
    const BOOL freed = FreeLibrary(static_cast<HMODULE>(module));
    const std::vector<std::string> loaderCalls = StopWatchingLoader();
    Require(freed != 0, "FreeLibrary of the plug-in fails", where);
    module = nullptr;
    // FreeLibrary also succeeds when it merely lowers the reference count, so success alone does
    // not prove the module is gone. The base was saved above because the handle is null by now.
    Check(!Modules().contains(base), "the plug-in is gone from the process after FreeLibrary",
          where);
    std::string calls;
    for (const std::string& call : loaderCalls) calls.append(" ").append(call);
    Check(calls.empty(), "the plug-in asks the loader for no library while unloading:" + calls,
          where);
}

// Files go first, as RemoveDirectoryA takes only an empty folder. All copies share one folder, so
// the first one's parent is enough. A copy that is still loaded cannot be deleted, so unload it
// before the Run ends.
Run::~Run() {
    for (const std::string& copy : copies_) DeleteFileA(copy.c_str());
    if (!copies_.empty()) {
        RemoveDirectoryA(std::filesystem::path(copies_.front()).parent_path().string().c_str());
    }
}

// Hands the handle to the caller, who must now unload it through UnloadPluginModule. This Run then
// counts as having no plug-in loaded.
void* Run::TakePlugin() {
    return std::exchange(plugin_, nullptr);
}

// Asks the memory manager instead of the loader's list. Only the exact base of a mapped image
// qualifies: an address further inside has a different AllocationBase and gives false.
bool ModuleMapped(std::uint32_t base) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(reinterpret_cast<void*>(base), &info, sizeof info) != 0 &&
           info.State == MEM_COMMIT && info.Type == MEM_IMAGE &&
           reinterpret_cast<std::uint32_t>(info.AllocationBase) == base;
}

std::uint32_t Run::PluginBegin() const {
    return reinterpret_cast<std::uint32_t>(plugin_);
}

// One past the last byte, from the headers of the mapped image: base 0x10000000 with SizeOfImage
// 0x5000 gives 0x10005000. With no plug-in both ends are 0, an empty range.
std::uint32_t Run::PluginEnd() const {
    if (plugin_ == nullptr) return 0;
    const std::uint32_t base = PluginBegin();
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    return base + nt->OptionalHeader.SizeOfImage;
}

std::string NextToEmulator(const std::string& fileName) {
    char emulator[MAX_PATH]{};
    // The address of __ImageBase is this module's own handle; a null handle would give the path of
    // the executable instead.
    GetModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), emulator, sizeof emulator);
    return (std::filesystem::path(emulator).parent_path() / fileName).string();
}

// Gives the case a fresh folder and redirects pluginPath_ to a copy there, so a later LoadPlugin
// uses that copy. Call it before loading and once per Run: afterwards pluginPath_ points into the
// very folder this function empties.
void Run::UseOwnFolder(const std::string& pluginFileName, std::source_location where) {
    Require(plugin_ == nullptr, "the plug-in is loaded while its folder changes", where);
    const std::filesystem::path folder = std::filesystem::path(NextToEmulator("cases")) / name_;
    std::error_code error;
    // A failed case leaves its folder behind, and its files must not influence the next run.
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    Require(!error, "create " + folder.string() + ": " + error.message(), where);
    const std::filesystem::path copy = folder / pluginFileName;
    // Without an overwrite option this fails if an old copy survived the removal, whose own error
    // is replaced by the next call's.
    std::filesystem::copy_file(pluginPath_, copy, error);
    Require(!error, "copy " + pluginPath_ + " to " + copy.string() + ": " + error.message(), where);
    ownFolder_ = folder.string();
    pluginPath_ = copy.string();
}

void Run::WriteBeside(const std::string& fileName, const std::string& bytes,
                      std::source_location where) {
    Require(!ownFolder_.empty(), "WriteBeside before UseOwnFolder", where);
    // Binary mode writes the bytes unchanged, without turning line feeds into CR LF. An existing
    // file is replaced.
    std::ofstream file(std::filesystem::path(ownFolder_) / fileName, std::ios::binary);
    file << bytes;
    Require(static_cast<bool>(file), "write " + fileName + " beside the plug-in", where);
}

// No value means no folder or no readable file; an empty vector means the file is there but empty.
std::optional<std::vector<std::string>> Run::LinesBeside(const std::string& fileName) const {
    if (ownFolder_.empty()) return std::nullopt;
    std::ifstream file(std::filesystem::path(ownFolder_) / fileName, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        // The file is read in binary mode, so a CR LF ending leaves its CR on the line. Both
        // "a\r\nb" and "a\nb\n" give a and b.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// True only if something was removed; a missing file and a failed removal both give false.
bool Run::RemoveBeside(const std::string& fileName) {
    if (ownFolder_.empty()) return false;
    std::error_code error;
    return std::filesystem::remove(std::filesystem::path(ownFolder_) / fileName, error);
}

void Run::FolderBeside(const std::string& fileName, std::source_location where) {
    Require(!ownFolder_.empty(), "FolderBeside before UseOwnFolder", where);
    std::error_code error;
    std::filesystem::create_directory(std::filesystem::path(ownFolder_) / fileName, error);
    Require(!error, "create the folder " + fileName + ": " + error.message(), where);
}

void Run::RemoveOwnFolder() {
    // A loaded DLL's file cannot be deleted, so the folder is left alone until the plug-in is
    // unloaded.
    if (ownFolder_.empty() || plugin_ != nullptr) return;
    std::error_code error;
    std::filesystem::remove_all(ownFolder_, error);
}

void Run::Say(const std::string& text) {
    Line(text);
}

// Calls one site and checks it from the host's side. The counter is read before the call and
// compared as a difference, so earlier calls of the site do not matter. The result is returned
// even when a check fails.
std::uint32_t Run::CallSite(std::size_t site, std::source_location where) {
    Require(site < host.Sites().size(), "no such site", where);
    const std::uint32_t callsBefore = host.SiteCalls(site);
    const std::uint32_t result = host.CallSite(site);
    const std::string name = std::string(ToString(host.Sites()[site].event)) + " site " +
                             Hex32(host.Sites()[site].address);
    CheckEqual(result, host.SiteResult(site),
               "the host code after the " + name + " gets its host function's result", where);
    CheckEqual(host.SiteCalls(site) - callsBefore, 1u,
               "the host function at the " + name + " runs once per call of the site", where);
    return result;
}

void Run::Frame(std::source_location where) {
    CallSite(host.SiteIndex(SiteEvent::Process), where);
    CallSite(host.SiteIndex(SiteEvent::Draw), where);
}

// Calls a single reset site. A case that wants the others picks them through SiteIndex's second
// argument, as CheckFrame in CasesTwoPlugins.cpp does.
void Run::GameStart(std::source_location where) {
    // The ped-cache site is the host's call of its game initialisation: only here.
    CallSite(host.SiteIndex(SiteEvent::PedCache), where);
    CallSite(host.SiteIndex(SiteEvent::Reset), where);
}

// Copies of the bytes in the order of host.Sites(), the order CheckSitesAre expects.
std::vector<std::vector<std::uint8_t>> Run::SnapshotSites() const {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (std::size_t i = 0; i < host.Sites().size(); ++i) bytes.push_back(host.SiteBytes(i));
    return bytes;
}

bool Run::CheckSitesAre(const std::vector<std::vector<std::uint8_t>>& want, const std::string& what,
                        std::source_location where) {
    bool ok = true;
    for (std::size_t i = 0; i < host.Sites().size() && i < want.size(); ++i) {
        // Using &= instead of a short-circuiting && keeps the loop going, so every differing site
        // is reported, not just the first.
        ok &= CheckEqual(host.SiteBytes(i), want[i],
                         what + ": " + ToString(host.Sites()[i].event) + " site " +
                             Hex32(host.Sites()[i].address),
                         where);
    }
    return ok;
}

bool Run::CheckSitesOriginal(const std::string& what, std::source_location where) {
    std::vector<std::vector<std::uint8_t>> original;
    for (std::size_t i = 0; i < host.Sites().size(); ++i) {
        original.push_back(host.OriginalSiteBytes(i));
    }
    return CheckSitesAre(original, what, where);
}

}  // namespace e2e

// The first argument is the loader's own name, so the case is args[1]. Returns 0 for a pass, 1 for
// failed checks and 2 when the case could not be started.
extern "C" __declspec(dllexport) int __cdecl EmulatorMain(const char* commandLine) {
    using namespace e2e;
    const std::vector<std::string> args = Arguments(commandLine);
    if (args.size() >= 2 && args[1] == "--list") {
        for (const CaseInfo& info : Cases()) {
            Line(std::string(info.name) +
                 (info.image == Image::fullImage ? " fullImage" : " smallImage"));
        }
        return 0;
    }
    if (args.size() >= 2 && args[1] == "--expect") {
        // A missing list counts as an empty one, which reports each compiled case as unregistered.
        return ExpectCases(args.size() >= 3 ? args[2] : std::string());
    }
    if (args.size() < 2) {
        Line(
            "FAIL usage: HostLoader.exe <case> <plug-in path> [case arguments] | --list | --expect "
            "<a,b,...>");
        return 2;
    }
    const auto found = std::find_if(Cases().begin(), Cases().end(),
                                    [&](const CaseInfo& info) { return args[1] == info.name; });
    if (found == Cases().end()) {
        Line("FAIL " + args[1] + ": no such case");
        return 2;
    }
    // Set before the filter is installed, so a crash line can name the case.
    currentCase = found->name;
    SetUnhandledExceptionFilter(&Crashed);
    // Has to precede the case body, because loading and unloading a plug-in start and stop this
    // watch.
    if (const std::string problem = InstallLoaderWatch(); !problem.empty()) {
        Line("FAIL " + args[1] + ": " + problem);
        return 2;
    }

    const bool spans = ImageSpansHost();
    // A mismatch either way is refused, so a case written for the small image does not run on the
    // full one.
    if (spans != (found->image == Image::fullImage)) {
        Line("FAIL " + args[1] + ": the case needs the " +
             (found->image == Image::fullImage ? "full" : "small") + " host image");
        return 2;
    }

    // Whatever follows the plug-in path goes to the case. The path may be absent; then only a case
    // that loads the plug-in fails.
    Run run(found->name, args.size() >= 3 ? args[2] : std::string(),
            args.size() > 3 ? std::vector<std::string>(args.begin() + 3, args.end())
                            : std::vector<std::string>());
    bool aborted = false;
    try {
        found->body(run);
    } catch (const CaseAbort&) {
        // The failure is already counted, so this only adds "ended early" to the summary.
        aborted = true;
    }
    // Done after an aborted body as well, and before the failures are counted up: an anomaly alone
    // fails a case whose own checks all passed.
    for (const std::string& anomaly : run.host.Anomalies()) {
        run.Check(false, "host anomaly: " + anomaly);
    }
    if (run.Failures() != 0) {
        PrintLog();
        Line("FAIL " + run.Name() + " (" + std::to_string(run.Failures()) + " of " +
             std::to_string(run.Checks()) + " checks failed" + (aborted ? ", ended early" : "") +
             ")");
        return 1;
    }
    // A failed case keeps its folder, to be looked at.
    run.RemoveOwnFolder();
    Line("PASS " + run.Name() + " (" + std::to_string(run.Checks()) + " checks)");
    return 0;
}
