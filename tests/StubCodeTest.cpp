// The stubs' machine code byte for byte: what a patched site runs instead of the host's
// function, in a region that later copies of the plug-in validate by encoding it again. A byte
// that changes here changes what runs in the game, and makes every region kept from an earlier
// load look foreign.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/Attach.h"
#include "host/StubCode.h"

namespace {

using host::StubCode;
using host::StubFields;
using testing::ElementsAreArray;

// Three addresses with no byte in common, none of them int3's 0xCC, so that a field written
// in another's place, or in the wrong byte order, shows.
constexpr StubFields fields{0x11223344, 0x55667788, 0x0A0B0C0D};

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> code) {
    code.resize(host::stubCodeSize, 0xCC);  // int3 in the rest of the slot
    return code;
}

TEST(StubCode, AListedSiteCallsTheHostThenItsEntryWithTheSiteIndex) {
    const StubCode code = host::EncodeStub(5, fields);
    EXPECT_THAT(code, ElementsAreArray(Padded({
                          0xFF, 0x15, 0x44, 0x33, 0x22, 0x11,        // call dword ptr [target]
                          0x50,                                      // push eax
                          0xF0, 0xFF, 0x05, 0x0D, 0x0C, 0x0B, 0x0A,  // lock inc [inFlight]
                          0x8B, 0x0D, 0x88, 0x77, 0x66, 0x55,        // mov ecx, [entry]
                          0x85, 0xC9,                                // test ecx, ecx
                          0x74, 0x07,                                // jz +7 (lock dec)
                          0x6A, 0x05,                                // push 5
                          0xFF, 0xD1,                                // call ecx
                          0x83, 0xC4, 0x04,                          // add esp, 4
                          0xF0, 0xFF, 0x0D, 0x0D, 0x0C, 0x0B, 0x0A,  // lock dec [inFlight]
                          0x58,                                      // pop eax
                          0xC3,                                      // ret
                      })));
}

TEST(StubCode, ThePadCaptureGetsItsCallersArgumentAndItsResultGoesToTheEntry) {
    ASSERT_EQ(host::padSiteIndex, 6u);
    const StubCode code = host::EncodeStub(host::padSiteIndex, fields);
    EXPECT_THAT(code, ElementsAreArray(Padded({
                          0xFF, 0x74, 0x24, 0x04,                    // push dword ptr [esp+4]
                          0xFF, 0x15, 0x44, 0x33, 0x22, 0x11,        // call dword ptr [target]
                          0x83, 0xC4, 0x04,                          // add esp, 4
                          0x50,                                      // push eax
                          0xF0, 0xFF, 0x05, 0x0D, 0x0C, 0x0B, 0x0A,  // lock inc [inFlight]
                          0x8B, 0x0D, 0x88, 0x77, 0x66, 0x55,        // mov ecx, [entry]
                          0x85, 0xC9,                                // test ecx, ecx
                          0x74, 0x08,                                // jz +8 (lock dec)
                          0x50,                                      // push eax (the result)
                          0x6A, 0x06,                                // push 6
                          0xFF, 0xD1,                                // call ecx
                          0x83, 0xC4, 0x08,                          // add esp, 8
                          0xF0, 0xFF, 0x0D, 0x0D, 0x0C, 0x0B, 0x0A,  // lock dec [inFlight]
                          0x58,                                      // pop eax
                          0xC3,                                      // ret
                      })));
}

// For every site, read off the bytes rather than the table above: the jump taken when the
// entry is 0 lands on the counter's decrement, the call passes the site's own index, and the
// stack the entry's arguments took is given back in full.
TEST(StubCode, EverySiteSkipsExactlyTheEntryCallAndBalancesItsPushes) {
    for (std::uint32_t site = 0; site < host::siteCount; ++site) {
        const StubCode code = host::EncodeStub(site, fields);
        std::size_t test = 0;
        while (test + 1 < code.size() && !(code[test] == 0x85 && code[test + 1] == 0xC9)) ++test;
        ASSERT_LT(test + 4, code.size()) << "site " << site << ": no test ecx, ecx";
        const std::size_t jump = test + 2;
        ASSERT_EQ(code[jump], 0x74) << "site " << site;
        const std::size_t landing = jump + 2 + code[jump + 1];
        ASSERT_LE(landing + 3, code.size()) << "site " << site;
        EXPECT_THAT(std::vector<std::uint8_t>(code.begin() + landing, code.begin() + landing + 3),
                    ElementsAreArray({0xF0, 0xFF, 0x0D}))
            << "site " << site << ": the jump lands off the decrement";
        // Between the jump and its landing: pushes (50, 6A ib), call ecx, add esp, imm8.
        std::size_t at = jump + 2;
        std::uint32_t pushed = 0;
        std::uint32_t pushedSite = 0xFFFFFFFF;
        while (code[at] == 0x50 || code[at] == 0x6A) {
            if (code[at] == 0x6A) pushedSite = code[at + 1];
            at += code[at] == 0x6A ? 2 : 1;
            pushed += 4;
        }
        EXPECT_EQ(pushedSite, site);
        ASSERT_THAT(std::vector<std::uint8_t>(code.begin() + at, code.begin() + at + 5),
                    ElementsAreArray(std::vector<std::uint8_t>{0xFF, 0xD1, 0x83, 0xC4,
                                                               static_cast<std::uint8_t>(pushed)}))
            << "site " << site << ": call ecx, then add esp by what was pushed";
        EXPECT_EQ(at + 5, landing) << "site " << site;
    }
}

}  // namespace
