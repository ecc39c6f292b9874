// Hexadecimal text: the load report's addresses, and the values of the process variables that
// copies of the plug-in of every release write and read, upper case and of a fixed length.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "host/Cat.h"
#include "host/Hex.h"

namespace {

TEST(Hex, WritesTheLowDigitsMostSignificantFirst) {
    struct Case {
        std::uint32_t value;
        int count;
        std::string text;
    };
    for (const Case& c :
         {Case{0x0048E49B, 8, "0048E49B"}, Case{0, 8, "00000000"}, Case{0xFFFFFFFF, 8, "FFFFFFFF"},
          Case{0xABCDEF01, 8, "ABCDEF01"}, Case{0x1234, 2, "34"}}) {
        std::string text(static_cast<std::size_t>(c.count), '?');
        host::WriteHex(c.value, text.data(), c.count);
        EXPECT_EQ(text, c.text);
        std::wstring wide(static_cast<std::size_t>(c.count), L'?');
        host::WriteHex(c.value, wide.data(), c.count);
        EXPECT_EQ(wide, std::wstring(c.text.begin(), c.text.end()));
    }
}

TEST(Hex, ReadsOnlyUpperCaseDigitsAndNoFurtherThanAsked) {
    struct Case {
        const wchar_t* text;
        int count;
        std::optional<std::uint32_t> value;
    };
    for (const Case& c : {
             Case{L"0048E49B", 8, 0x0048E49B},
             Case{L"FFFFFFFF", 8, 0xFFFFFFFF},
             Case{L"0048E49B;0040", 8, 0x0048E49B},  // what follows is another field's
             Case{L"0048e49b", 8, std::nullopt},     // no copy writes lower case
             Case{L"0048E49G", 8, std::nullopt},
             Case{L"0048E49", 8, std::nullopt},  // cut short: the null is no digit
             Case{L" 048E49B", 8, std::nullopt},
             Case{L"-048E49B", 8, std::nullopt},
         }) {
        EXPECT_EQ(host::ReadHex(c.text, c.count), c.value) << "\"" << c.text << "\"";
    }
}

TEST(Hex, WhatIsWrittenReadsBackAsItWas) {
    for (const std::uint32_t value :
         {0u, 1u, 0x9u, 0xAu, 0x10u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        wchar_t text[8];
        host::WriteHex(value, text, 8);
        EXPECT_EQ(host::ReadHex(text, 8), value);
    }
}

TEST(Hex, TheReportsNumbersHaveAtLeastTheDigitsAskedForAndNoneLost) {
    EXPECT_EQ(host::Hex(0x48E49B, 8), "0x0048E49B");
    EXPECT_EQ(host::Hex(0xFFFFFFFF, 8), "0xFFFFFFFF");
    EXPECT_EQ(host::Hex(0xE8, 2), "0xE8");
    EXPECT_EQ(host::Hex(0x123, 2), "0x123");  // more than asked: every digit stays
    EXPECT_EQ(host::Hex(0, 2), "0x00");
    EXPECT_EQ(host::Hex(0, 0), "0x0");
}

}  // namespace
