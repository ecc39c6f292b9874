#include "host/win32/Files.h"

#include <windows.h>

#include "host/Cat.h"

// The linker's symbol at the start of this module's own image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace host::win32 {

namespace {

// Windows' own limit on a path's length.
constexpr DWORD longestPath = 32768;

std::wstring ModulePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(module, path.data(), size);
        if (length == 0) return {};
        // A full buffer may hold a cut path; try a larger one.
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (size >= longestPath) return {};
        path.resize(size * 2);
    }
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (Valid()) CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace

std::wstring OwnModulePath() {
    return ModulePath(reinterpret_cast<HMODULE>(&__ImageBase));
}

std::wstring ProgramPath() {
    return ModulePath(nullptr);
}

std::wstring ModulePathAt(std::uint32_t base) {
    return base == 0 ? std::wstring()
                     : ModulePath(reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(base)));
}

std::wstring WithExtension(const std::wstring& path, std::wstring_view extension) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !IsSeparator(path[nameStart - 1])) --nameStart;
    const std::size_t dot = path.rfind(L'.');
    // A dot in a folder's name, or one that starts the name, is no extension.
    const std::size_t stem = dot != std::wstring::npos && dot > nameStart ? dot : path.size();
    return path.substr(0, stem).append(extension);
}

std::wstring FileNameOf(const std::wstring& path) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !IsSeparator(path[nameStart - 1])) --nameStart;
    return path.substr(nameStart);
}

std::wstring FolderOf(const std::wstring& path) {
    std::size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) --end;
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

bool SameFolder(std::wstring_view a, std::wstring_view b) {
    while (!a.empty() && IsSeparator(a.back())) a.remove_suffix(1);
    while (!b.empty() && IsSeparator(b.back())) b.remove_suffix(1);
    if (a.size() != b.size()) return false;
    const auto fold = [](wchar_t c) {
        if (IsSeparator(c)) return L'\\';
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                        nullptr, nullptr);
    return utf8;
}

std::string LocalTimeText() {
    SYSTEMTIME time{};
    GetLocalTime(&time);
    return Cat({Decimal(time.wYear, 4), "-", Decimal(time.wMonth, 2), "-", Decimal(time.wDay, 2),
                " ", Decimal(time.wHour, 2), ":", Decimal(time.wMinute, 2), ":",
                Decimal(time.wSecond, 2)});
}

SmallFile ReadSmallFile(const std::wstring& path, std::size_t limit) {
    SmallFile file;
    if (path.empty()) return file;
    const Handle handle(CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) {
        const DWORD error = GetLastError();
        file.result = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                          ? FileRead::Missing
                          : FileRead::Unreadable;
        return file;
    }
    file.result = FileRead::Unreadable;
    if (GetFileType(handle.Get()) != FILE_TYPE_DISK) return file;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.Get(), &size) || size.QuadPart < 0) return file;
    if (static_cast<unsigned long long>(size.QuadPart) > limit) {
        file.result = FileRead::TooLarge;
        return file;
    }
    // One byte more than allowed tells a file that grew since its size was taken.
    std::string bytes(limit + 1, '\0');
    std::size_t total = 0;
    while (total < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(handle.Get(), bytes.data() + total, static_cast<DWORD>(bytes.size() - total),
                      &read, nullptr)) {
            return file;
        }
        if (read == 0) break;
        total += read;
    }
    if (total > limit) {
        file.result = FileRead::TooLarge;
        return file;
    }
    bytes.resize(total);
    file.bytes = std::move(bytes);
    file.result = FileRead::Read;
    return file;
}

namespace {

// CREATE_ALWAYS refuses an existing hidden or system file unless it is asked for with those
// attributes, and a read-only one in any case. A log a player or a tool hid keeps them; one
// made read-only loses that attribute first, as far as the folder lets us change it. Not a
// plain file (a folder, say): left as it is.
HANDLE CreateAnew(const std::wstring& path) {
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD existing = GetFileAttributesW(path.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if ((existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        attributes = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
        if ((existing & FILE_ATTRIBUTE_READONLY) != 0 &&
            SetFileAttributesW(path.c_str(), existing & ~FILE_ATTRIBUTE_READONLY) == 0) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       attributes, nullptr);
}

// The file itself cannot tell why it was not written: a debugger attached to the game can.
void SayNotWritten(const std::wstring& path, DWORD error) {
    std::wstring line = L"Taxi Service: ";
    line.append(path).append(L" is not written, error ");
    // By hand: the library's number formatting brings the C runtime's locale code with it.
    wchar_t digits[12];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + error % 10);
        error /= 10;
    } while (error != 0);
    while (count > 0) line.push_back(digits[--count]);
    line.append(L"\n");
    OutputDebugStringW(line.c_str());
}

}  // namespace

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

bool WriteAll(const std::wstring& path, const Handle& handle, std::string_view bytes) {
    std::size_t total = 0;
    while (total < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(handle.Get(), bytes.data() + total, static_cast<DWORD>(bytes.size() - total),
                       &written, nullptr) ||
            written == 0) {
            SayNotWritten(path, GetLastError());
            return false;
        }
        total += written;
    }
    return true;
}

}  // namespace

bool WriteFileAnew(const std::wstring& path, std::string_view bytes) {
    if (path.empty()) return false;
    const Handle handle(CreateAnew(path));
    if (!handle.Valid()) {
        SayNotWritten(path, GetLastError());
        return false;
    }
    return WriteAll(path, handle, bytes);
}

bool AppendToFile(const std::wstring& path, std::string_view bytes) {
    if (path.empty()) return false;
    // A folder of that name cannot be opened so, nor a device: only a file already there.
    const Handle handle(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid() || GetFileType(handle.Get()) != FILE_TYPE_DISK) return false;
    return WriteAll(path, handle, bytes);
}

}  // namespace host::win32
