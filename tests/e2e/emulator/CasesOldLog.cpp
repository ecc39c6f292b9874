// An old load report beside the plug-in that a player or a tool hid, made a system file or
// read-only, under Windows' own rules for replacing a file: the load replaces it all the same.

#include <windows.h>

#include <filesystem>
#include <string>

#include "ExportRedirect.h"
#include "World.h"

namespace {

using namespace e2e;

// Windows' own rules for replacing a file, which Wine leaves out (and a root user would get
// round): CREATE_ALWAYS refuses an existing hidden or system file unless asked with the same
// attributes, and a read-only file is not opened for writing.
HANDLE WINAPI CreateFileAsWindows(LPCWSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD creation, DWORD flags,
                                  HANDLE templateFile) {
    const DWORD existing = GetFileAttributesW(path);
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        constexpr DWORD hiddenOrSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        const bool refusedHidden =
            creation == CREATE_ALWAYS &&
            (flags & existing & hiddenOrSystem) != (existing & hiddenOrSystem);
        const bool refusedReadOnly = (existing & FILE_ATTRIBUTE_READONLY) != 0 &&
                                     (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
        if (refusedHidden || refusedReadOnly) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
    }
    return CreateFileW(path, access, share, security, creation, flags, templateFile);
}

}  // namespace

// --- An old load report that a player or a tool hid, made a system file or read-only is
// replaced all the same. Hidden and system stay as they were; read-only is what stood in the
// way and goes.
E2E_CASE(old_log_hidden_or_read_only, fullImage) {
    run.LayOut(Build::v100);
    run.UseOwnFolder();
    const std::string log =
        std::filesystem::path(run.PluginPath()).replace_extension(".log").string();
    const struct {
        DWORD attributes;
        const char* name;
    } olds[] = {
        {FILE_ATTRIBUTE_HIDDEN, "hidden"},
        {FILE_ATTRIBUTE_SYSTEM, "system"},
        {FILE_ATTRIBUTE_READONLY, "read-only"},
        {FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY, "hidden and read-only"},
    };
    for (const auto& old : olds) {
        const std::string when = std::string("an old log ") + old.name;
        SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);
        run.WriteBeside("TaxiService.log", "old log\r\n");
        run.Require(SetFileAttributesA(log.c_str(), old.attributes) != 0 &&
                        (GetFileAttributesA(log.c_str()) & old.attributes) == old.attributes,
                    when + ": the attributes hold on this file system");
        {
            const ExportRedirect windowsRules("kernel32.dll", "CreateFileW",
                                              reinterpret_cast<const void*>(&CreateFileAsWindows));
            run.Require(windowsRules.Ready(), "kernel32.dll's CreateFileW export is redirected");
            run.LoadPlugin();
        }
        const auto lines = run.LinesBeside("TaxiService.log");
        run.Check(
            lines.has_value() && !lines->empty() && (*lines)[0].rfind("Taxi Service ", 0) == 0,
            when + ": is replaced by this start's report, which begins \"" +
                (lines && !lines->empty() ? (*lines)[0] : std::string()) + "\"");
        const DWORD now = GetFileAttributesA(log.c_str());
        const DWORD kept = old.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        run.CheckEqual(
            static_cast<std::uint32_t>(
                now & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY)),
            static_cast<std::uint32_t>(kept), when + ": keeps hidden and system, loses read-only");
        run.UnloadPlugin();
    }
    SetFileAttributesA(log.c_str(), FILE_ATTRIBUTE_NORMAL);
}
