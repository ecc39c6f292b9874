#pragma once
// The plug-in's own small files beside the .asi, with kernel32 only: all of this runs in
// the DLL's attach, under the loader lock, where no library may be loaded and nothing may
// wait. Nothing here fails loudly: a file that cannot be read or written is an outcome.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::win32 {

// This copy of the plug-in, found through the linker's __ImageBase: no module is looked up by
// name. Empty when Windows does not tell.
std::wstring OwnModulePath();
// The executable of the process.
std::wstring ProgramPath();
// The file of the module mapped at base; empty when there is none.
std::wstring ModulePathAt(std::uint32_t base);

// The path with the file name's extension replaced, or added when it has none:
// C:\Games\TaxiService.asi with L".log" is C:\Games\TaxiService.log.
std::wstring WithExtension(const std::wstring& path, std::wstring_view extension);
// What follows the last path separator.
std::wstring FileNameOf(const std::wstring& path);
// What comes before it: the folder, without a separator at its end.
std::wstring FolderOf(const std::wstring& path);
// Whether two folders are the same as Windows names them: letter case, either separator and
// a separator at the end make no difference.
bool SameFolder(std::wstring_view a, std::wstring_view b);

std::string Utf8(const std::wstring& text);
// The local time as "2026-12-18 18:40:12".
std::string LocalTimeText();

enum class FileRead : unsigned char { Missing, Read, TooLarge, Unreadable };
struct SmallFile {
    FileRead result = FileRead::Missing;
    std::string bytes;  // what was read, only when result is Read
};
// Reads a whole file of at most limit bytes. Only a file on disk is read: a device or pipe
// could block the loading thread.
SmallFile ReadSmallFile(const std::wstring& path, std::size_t limit);

// Whether a file (not a folder) of that name is there.
bool IsFile(const std::wstring& path);

// Writes the file anew, replacing what it held. False when it cannot be written.
bool WriteFileAnew(const std::wstring& path, std::string_view bytes);
// Adds the bytes at the end of a file that is there. False when there is none, or it cannot
// be written.
bool AppendToFile(const std::wstring& path, std::string_view bytes);

}  // namespace host::win32
