// The version resource of another module, read as it lies in memory: the copy of the plug-in
// it names and that copy's version, and no answer (never a read outside what the image holds)
// from a header or resource tree that is garbled.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/VersionResource.h"

namespace {

// A 32-bit PE image of 8 KiB with one version resource: ProductName "Taxi Service",
// file version 1.0.0, laid out as the linker and windres lay it out.
struct FakeImage final : host::ImageBytes {
    static constexpr std::uint32_t nt = 0x80;
    static constexpr std::uint32_t optional = nt + 24;
    static constexpr std::uint32_t resources = 0x1000;
    static constexpr std::uint32_t block = 0x1100;

    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(0x2000);
    // [begin, end) that cannot be read, as a page that is not committed.
    std::uint32_t unreadableBegin = 0;
    std::uint32_t unreadableEnd = 0;

    FakeImage() {
        Put16(0, 0x5A4D);
        Put32(0x3C, nt);
        Put32(nt, 0x00004550);
        Put16(optional, 0x10B);
        Put32(optional + 56, 0x2000);  // SizeOfImage
        Put32(optional + 92, 16);      // NumberOfRvaAndSizes
        Put32(optional + 96 + 16, resources);
        Put32(optional + 96 + 20, 0x400);
        // Type 16, name 1, language 0x409, then the data entry.
        Directory(0x00, 16, 0x80000000u | 0x18);
        Directory(0x18, 1, 0x80000000u | 0x30);
        Directory(0x30, 0x409, 0x48);
        Put32(resources + 0x48, block);
        Put32(resources + 0x4C, 152);
        // VS_VERSION_INFO, its fixed part, then one String of its StringFileInfo.
        Put16(block, 152);
        Put16(block + 2, 52);
        Text(block + 6, u"VS_VERSION_INFO");
        Put32(block + 40, 0xFEEF04BD);
        Put32(block + 48, 0x00010000);  // 1.0
        Put32(block + 52, 0x00000000);  // .0
        Put16(block + 92, 58);
        Put16(block + 94, 13);
        Put16(block + 96, 1);
        Text(block + 98, u"ProductName");
        Text(block + 124, u"Taxi Service");
    }
    void Put16(std::uint32_t at, std::uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
    void Put32(std::uint32_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    void Text(std::uint32_t at, const char16_t* text) {
        do {
            Put16(at, *text);
            at += 2;
        } while (*text++ != u'\0');
    }
    void Directory(std::uint32_t at, std::uint32_t id, std::uint32_t offset) {
        Put16(resources + at + 14, 1);
        Put32(resources + at + 16, id);
        Put32(resources + at + 20, offset);
    }

    bool Read(std::uint32_t offset, void* out, std::uint32_t size) override {
        const std::uint64_t end = std::uint64_t{offset} + size;
        if (end > bytes.size() || (offset < unreadableEnd && end > unreadableBegin)) return false;
        std::memcpy(out, &bytes[offset], size);
        return true;
    }
};

TEST(VersionResource, TheProductItNamesAndItsVersion) {
    struct Case {
        const char* what;
        std::function<void(FakeImage&)> change;
        std::optional<std::string> version;
    };
    using F = FakeImage;
    const Case cases[] = {
        {"as windres writes it", [](F&) {}, "1.0.0"},
        {"version 1.10.3",
         [](F& i) { i.Put32(F::block + 48, 0x0001000A), i.Put32(F::block + 52, 0x00030000); },
         "1.10.3"},
        {"another product", [](F& i) { i.Text(F::block + 124, u"Taxi Servicf"); }, std::nullopt},
        {"no fixed part's signature", [](F& i) { i.Put32(F::block + 40, 0); }, ""},
        {"no version type, only an icon", [](F& i) { i.Put32(F::resources + 16, 3); },
         std::nullopt},
        // The header, checked rather than trusted.
        {"no MZ", [](F& i) { i.Put16(0, 0); }, std::nullopt},
        {"NT headers far out", [](F& i) { i.Put32(0x3C, 0x7FFFFFF0); }, std::nullopt},
        {"NT headers off their boundary", [](F& i) { i.Put32(0x3C, 0x82); }, std::nullopt},
        {"no PE signature", [](F& i) { i.Put32(F::nt, 0); }, std::nullopt},
        {"a 64-bit image", [](F& i) { i.Put16(F::optional, 0x20B); }, std::nullopt},
        {"no resource directory listed", [](F& i) { i.Put32(F::optional + 92, 2); }, std::nullopt},
        {"resources beyond the image", [](F& i) { i.Put32(F::optional + 96 + 20, 0xFFFFF000); },
         std::nullopt},
        // The resource tree.
        {"a data entry where a directory should be", [](F& i) { i.Put32(F::resources + 20, 0x18); },
         std::nullopt},
        {"a directory where the data entry should be",
         [](F& i) { i.Put32(F::resources + 0x30 + 20, 0x80000000u | 0x48); }, std::nullopt},
        {"a directory outside the section",
         [](F& i) { i.Put32(F::resources + 20, 0x80000000u | 0x3FF8); }, std::nullopt},
        {"65535 named entries before the numbered one",
         [](F& i) { i.Put16(F::resources + 12, 0xFFFF); }, std::nullopt},
        {"a version block beyond the image", [](F& i) { i.Put32(F::resources + 0x48, 0x1FF0); },
         std::nullopt},
        {"a version block 4 GiB long", [](F& i) { i.Put32(F::resources + 0x4C, 0xFFFFFFF0); },
         std::nullopt},
        {"a version block at the top of the address space",
         [](F& i) { i.Put32(F::resources + 0x48, 0xFFFFFFC0); }, std::nullopt},
        {"a version block too short for its fixed part",
         [](F& i) { i.Put32(F::resources + 0x4C, 80); }, std::nullopt},
        {"the product name cut off by the block's end",
         [](F& i) { i.Put32(F::resources + 0x4C, 140); }, std::nullopt},
        // Memory that cannot be read as it stands.
        {"an unreadable header", [](F& i) { i.unreadableBegin = 0, i.unreadableEnd = 0x1000; },
         std::nullopt},
        {"an unreadable version block",
         [](F& i) { i.unreadableBegin = F::block, i.unreadableEnd = F::block + 0x100; },
         std::nullopt},
    };
    for (const Case& c : cases) {
        FakeImage image;
        c.change(image);
        EXPECT_EQ(host::ProductVersion(image, u"Taxi Service"), c.version) << c.what;
    }
}

}  // namespace
