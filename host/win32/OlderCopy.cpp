#include "host/win32/OlderCopy.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstring>

#include "host/Attach.h"
#include "host/Cat.h"
#include "host/win32/Files.h"

// The linker's symbol at the start of this module's own image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace host::win32 {

namespace {

// Whether [address, address + size) is committed memory that can be read as it stands, all
// of it within the allocation at allocationBase (any, for 0).
bool Readable(std::uint32_t address, std::uint32_t size, std::uint32_t allocationBase) {
    constexpr DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const std::uint64_t end = std::uint64_t{address} + size;
    if (size == 0 || end > 0x100000000ull) return false;
    std::uint64_t at = address;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), &info,
                         sizeof info) != sizeof info ||
            info.State != MEM_COMMIT || (info.Protect & readable) == 0 ||
            (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
            (allocationBase != 0 &&
             reinterpret_cast<std::uintptr_t>(info.AllocationBase) != allocationBase)) {
            return false;
        }
        at = std::uint64_t{reinterpret_cast<std::uintptr_t>(info.BaseAddress)} + info.RegionSize;
    }
    return true;
}

template <class T>
bool ReadChecked(std::uint32_t address, T& value, std::uint32_t allocationBase) {
    if (!Readable(address, sizeof value, allocationBase)) return false;
    std::memcpy(&value, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)),
                sizeof value);
    return true;
}

// The base of the DLL image that address lies in; 0 for anything else.
std::uint32_t ImageOf(std::uint32_t address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)), &info,
                     sizeof info) != sizeof info ||
        info.State != MEM_COMMIT || info.Type != MEM_IMAGE) {
        return 0;
    }
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info.AllocationBase));
}

// Resource types and the version block's own marks.
constexpr std::uint32_t versionType = 16;  // RT_VERSION
constexpr std::uint32_t fixedInfoSignature = 0xFEEF04BD;
constexpr std::size_t versionBlockLimit = 4096;

struct ResourceSection {
    std::uint32_t start = 0;  // its address
    std::uint32_t size = 0;
};

// The resource section of the PE image at base, from a header that is checked, not trusted.
std::optional<ResourceSection> ResourcesOf(std::uint32_t base) {
    std::uint16_t mz = 0;
    std::uint32_t ntOffset = 0;
    if (!ReadChecked(base, mz, base) || mz != 0x5A4D || !ReadChecked(base + 0x3C, ntOffset, base) ||
        ntOffset < 0x40 || ntOffset > 0x1000 || ntOffset % 4 != 0) {
        return std::nullopt;
    }
    const std::uint32_t nt = base + ntOffset;
    const std::uint32_t optional = nt + 24;
    std::uint32_t signature = 0;
    std::uint16_t magic = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t directories = 0;
    ResourceSection section;
    if (!ReadChecked(nt, signature, base) || signature != 0x00004550 ||
        !ReadChecked(optional, magic, base) || magic != 0x10B ||
        !ReadChecked(optional + 56, imageSize, base) ||
        !ReadChecked(optional + 92, directories, base) || directories <= 2 ||
        !ReadChecked(optional + 96 + 2 * 8, section.start, base) ||
        !ReadChecked(optional + 96 + 2 * 8 + 4, section.size, base) || section.start == 0 ||
        section.size < 16 || std::uint64_t{section.start} + section.size > imageSize) {
        return std::nullopt;
    }
    section.start += base;
    return section;
}

// The offset, from the section's start, that a directory's entry gives: the entry of that id,
// or the first entry for id 0. Bit 31 of it tells a directory below.
std::optional<std::uint32_t> EntryOf(const ResourceSection& section, std::uint32_t base,
                                     std::uint32_t directory, std::uint32_t id) {
    if (std::uint64_t{directory} + 16 > section.size) return std::nullopt;
    std::uint16_t named = 0;
    std::uint16_t numbered = 0;
    if (!ReadChecked(section.start + directory + 12, named, base) ||
        !ReadChecked(section.start + directory + 14, numbered, base)) {
        return std::nullopt;
    }
    const std::uint32_t count = std::uint32_t{named} + numbered;
    for (std::uint32_t i = id == 0 ? 0 : named; i < count; ++i) {
        const std::uint32_t entry = directory + 16 + 8 * i;
        if (std::uint64_t{entry} + 8 > section.size) return std::nullopt;
        std::uint32_t name = 0;
        std::uint32_t offset = 0;
        if (!ReadChecked(section.start + entry, name, base) ||
            !ReadChecked(section.start + entry + 4, offset, base)) {
            return std::nullopt;
        }
        if (id == 0 || name == id) return offset;
    }
    return std::nullopt;
}

constexpr std::uint32_t belowBit = 0x80000000u;

// The version block, type 16, its first name, its first language.
std::optional<std::array<std::uint8_t, versionBlockLimit>> VersionBlock(std::uint32_t base,
                                                                        std::uint32_t& size) {
    const std::optional<ResourceSection> section = ResourcesOf(base);
    if (!section) return std::nullopt;
    std::uint32_t directory = 0;
    for (std::uint32_t id : {versionType, 0u}) {
        const std::optional<std::uint32_t> below = EntryOf(*section, base, directory, id);
        if (!below || (*below & belowBit) == 0) return std::nullopt;
        directory = *below & ~belowBit;
    }
    const std::optional<std::uint32_t> leaf = EntryOf(*section, base, directory, 0);
    if (!leaf || (*leaf & belowBit) != 0 || std::uint64_t{*leaf} + 16 > section->size) {
        return std::nullopt;
    }
    std::uint32_t dataRva = 0;
    if (!ReadChecked(section->start + *leaf, dataRva, base) ||
        !ReadChecked(section->start + *leaf + 4, size, base) || size < 92) {
        return std::nullopt;
    }
    if (size > versionBlockLimit) size = versionBlockLimit;
    if (!Readable(base + dataRva, size, base)) return std::nullopt;
    std::array<std::uint8_t, versionBlockLimit> block{};
    std::memcpy(block.data(),
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(base + dataRva)), size);
    return block;
}

bool SameWide(const std::uint8_t* bytes, std::size_t room, const char16_t* text) {
    for (std::size_t i = 0;; ++i) {
        if (2 * i + 2 > room) return false;
        const auto c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (c != text[i]) return false;
        if (c == u'\0') return true;
    }
}

// A string of the block: its key, then its value from the next 4-byte boundary.
bool HasString(const std::uint8_t* block, std::size_t size, const char16_t* key,
               std::size_t keyChars, const char16_t* value) {
    for (std::size_t at = 0; at + 2 * (keyChars + 1) <= size; at += 2) {
        if (!SameWide(block + at, size - at, key)) continue;
        const std::size_t valueAt = (at + 2 * (keyChars + 1) + 3) & ~std::size_t{3};
        if (valueAt < size && SameWide(block + valueAt, size - valueAt, value)) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> TaxiServiceVersion(std::uint32_t base) {
    if (base == 0) return std::nullopt;
    std::uint32_t size = 0;
    const auto block = VersionBlock(base, size);
    if (!block) return std::nullopt;
    // VS_VERSION_INFO: lengths and type, its key, then the fixed part on a 4-byte boundary.
    if (!SameWide(block->data() + 6, size - 6, u"VS_VERSION_INFO") ||
        !HasString(block->data(), size, u"ProductName", 11, u"Taxi Service")) {
        return std::nullopt;
    }
    std::uint32_t signature = 0;
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    std::memcpy(&signature, block->data() + 40, 4);
    std::memcpy(&high, block->data() + 48, 4);
    std::memcpy(&low, block->data() + 52, 4);
    if (signature != fixedInfoSignature) return std::string();
    return Cat({Decimal(high >> 16), ".", Decimal(high & 0xFFFF), ".", Decimal(low >> 16)});
}

FoundCopy CopyAtSites(HostVersion version, HostAddress moduleBase) {
    FoundCopy found;
    std::size_t column = buildCount;
    for (std::size_t i = 0; i < buildCount; ++i) {
        if (recognisedBuilds[i] == version) column = i;
    }
    if (column == buildCount) return found;
    const auto ownBase = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&__ImageBase));
    for (const CallSite& callSite : callSites) {
        const HostAddress site = Rebase(callSite.address[column], moduleBase);
        CallBytes bytes{};
        if (!ReadChecked(site, bytes, moduleBase)) continue;
        const std::optional<HostAddress> target = DecodeCall(site, bytes);
        if (!target) continue;
        std::uint32_t image = ImageOf(*target);
        // 1.0.0's stub: FF 25 and the address of the pointer right after it.
        std::array<std::uint8_t, 2> opcode{};
        std::uint32_t pointer = 0;
        std::uint32_t jumpTo = 0;
        if (image == 0 && ReadChecked(*target, opcode, 0) && opcode[0] == 0xFF &&
            opcode[1] == 0x25 && ReadChecked(*target + 2, pointer, 0) && pointer == *target + 6 &&
            ReadChecked(pointer, jumpTo, 0)) {
            image = ImageOf(jumpTo);
        }
        if (image == 0 || image == moduleBase || image == ownBase) continue;
        const std::optional<std::string> copyVersion = TaxiServiceVersion(image);
        if (!copyVersion) continue;
        found.base = image;
        found.version = *copyVersion;
        found.path = Utf8(ModulePathAt(image));
        return found;
    }
    return found;
}

}  // namespace host::win32
