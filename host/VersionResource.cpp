#include "host/VersionResource.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "host/Cat.h"

namespace host {

namespace {

constexpr std::uint32_t versionType = 16;  // RT_VERSION
constexpr std::uint32_t fixedInfoSignature = 0xFEEF04BD;
constexpr std::uint32_t belowBit = 0x80000000u;  // a resource entry that leads to a directory
// More than any version block of ours; the rest of a longer one is not looked at.
constexpr std::uint32_t versionBlockLimit = 4096;
// VS_VERSIONINFO: three 16-bit fields, its key, then the fixed part on a 4-byte boundary.
constexpr std::uint32_t keyOffset = 6;
constexpr std::uint32_t fixedOffset = 40;
constexpr std::uint32_t fixedSize = 52;

template <class T>
bool ReadValue(ImageBytes& image, std::uint64_t offset, T& value) {
    return offset + sizeof value <= 0xFFFFFFFFull &&
           image.Read(static_cast<std::uint32_t>(offset), &value, sizeof value);
}

struct Section {
    std::uint32_t start = 0;  // offset in the image
    std::uint32_t size = 0;
};

// The resource section, from a header whose signatures, offsets and sizes are checked.
std::optional<Section> ResourceSection(ImageBytes& image) {
    std::uint16_t mz = 0;
    std::uint32_t nt = 0;
    if (!ReadValue(image, 0, mz) || mz != 0x5A4D || !ReadValue(image, 0x3C, nt) || nt < 0x40 ||
        nt > 0x1000 || nt % 4 != 0) {
        return std::nullopt;
    }
    const std::uint32_t optional = nt + 24;
    std::uint32_t signature = 0;
    std::uint16_t magic = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t directories = 0;
    Section section;
    if (!ReadValue(image, nt, signature) || signature != 0x00004550 ||
        !ReadValue(image, optional, magic) || magic != 0x10B ||
        !ReadValue(image, optional + 56, imageSize) ||
        !ReadValue(image, optional + 92, directories) || directories <= 2 ||
        !ReadValue(image, optional + 96 + 2 * 8, section.start) ||
        !ReadValue(image, optional + 96 + 2 * 8 + 4, section.size) || section.start == 0 ||
        section.size < 16 || std::uint64_t{section.start} + section.size > imageSize) {
        return std::nullopt;
    }
    return section;
}

// What a directory's entry of that id gives (its first entry for id 0): an offset from the
// section's start, with belowBit for a directory below.
std::optional<std::uint32_t> Entry(ImageBytes& image, const Section& section,
                                   std::uint32_t directory, std::uint32_t id) {
    std::uint16_t named = 0;
    std::uint16_t numbered = 0;
    if (std::uint64_t{directory} + 16 > section.size ||
        !ReadValue(image, std::uint64_t{section.start} + directory + 12, named) ||
        !ReadValue(image, std::uint64_t{section.start} + directory + 14, numbered)) {
        return std::nullopt;
    }
    const std::uint32_t count = std::uint32_t{named} + numbered;
    for (std::uint32_t i = id == 0 ? 0 : named; i < count; ++i) {
        const std::uint64_t entry = std::uint64_t{directory} + 16 + 8 * std::uint64_t{i};
        std::uint32_t name = 0;
        std::uint32_t offset = 0;
        if (entry + 8 > section.size || !ReadValue(image, section.start + entry, name) ||
            !ReadValue(image, section.start + entry + 4, offset)) {
            return std::nullopt;
        }
        if (id == 0 || name == id) return offset;
    }
    return std::nullopt;
}

struct Block {
    std::array<std::uint8_t, versionBlockLimit> bytes{};
    std::uint32_t size = 0;
};

// The version block: type 16, its first name, its first language.
std::optional<Block> VersionBlock(ImageBytes& image) {
    const std::optional<Section> section = ResourceSection(image);
    if (!section) return std::nullopt;
    std::uint32_t directory = 0;
    for (std::uint32_t id : {versionType, 0u}) {
        const std::optional<std::uint32_t> below = Entry(image, *section, directory, id);
        if (!below || (*below & belowBit) == 0) return std::nullopt;
        directory = *below & ~belowBit;
    }
    const std::optional<std::uint32_t> leaf = Entry(image, *section, directory, 0);
    std::uint32_t dataOffset = 0;
    Block block;
    if (!leaf || (*leaf & belowBit) != 0 || std::uint64_t{*leaf} + 16 > section->size ||
        !ReadValue(image, std::uint64_t{section->start} + *leaf, dataOffset) ||
        !ReadValue(image, std::uint64_t{section->start} + *leaf + 4, block.size) ||
        block.size < fixedOffset + fixedSize) {
        return std::nullopt;
    }
    if (block.size > versionBlockLimit) block.size = versionBlockLimit;
    if (std::uint64_t{dataOffset} + block.size > 0xFFFFFFFFull ||
        !image.Read(dataOffset, block.bytes.data(), block.size)) {
        return std::nullopt;
    }
    return block;
}

// The UTF-16 text at bytes, with its terminator, within room bytes.
bool IsText(const std::uint8_t* bytes, std::size_t room, const char16_t* text) {
    for (std::size_t i = 0;; ++i) {
        if (2 * i + 2 > room) return false;
        const auto c = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (c != text[i]) return false;
        if (c == u'\0') return true;
    }
}

std::size_t Length(const char16_t* text) {
    std::size_t n = 0;
    while (text[n] != u'\0') ++n;
    return n;
}

// A String of the block: its key, then its value from the next 4-byte boundary.
bool HasString(const Block& block, const char16_t* key, const char16_t* value) {
    const std::size_t keyBytes = 2 * (Length(key) + 1);
    for (std::size_t at = 0; at + keyBytes <= block.size; at += 2) {
        if (!IsText(block.bytes.data() + at, block.size - at, key)) continue;
        const std::size_t valueAt = (at + keyBytes + 3) & ~std::size_t{3};
        if (valueAt < block.size &&
            IsText(block.bytes.data() + valueAt, block.size - valueAt, value)) {
            return true;
        }
    }
    return false;
}

std::uint32_t Word32(const Block& block, std::uint32_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, block.bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace

std::optional<std::string> ProductVersion(ImageBytes& image, const char16_t* productName) {
    const std::optional<Block> block = VersionBlock(image);
    if (!block ||
        !IsText(block->bytes.data() + keyOffset, block->size - keyOffset, u"VS_VERSION_INFO") ||
        !HasString(*block, u"ProductName", productName)) {
        return std::nullopt;
    }
    if (Word32(*block, fixedOffset) != fixedInfoSignature) return std::string();
    // dwFileVersionMS and LS: major.minor in the first, the patch in the high half of the other.
    const std::uint32_t high = Word32(*block, fixedOffset + 8);
    const std::uint32_t low = Word32(*block, fixedOffset + 12);
    return Cat({Decimal(high >> 16), ".", Decimal(high & 0xFFFFu), ".", Decimal(low >> 16)});
}

}  // namespace host
