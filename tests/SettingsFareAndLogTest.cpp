// [Fare] and [Log], a setting each: the fare's rate, a whole number from 0 to 100, and whether
// the load report is written.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "settings/Settings.h"
#include "tests/SettingsTexts.h"

namespace settings {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SettingsFareAndLog, TheFareTakesAWholeNumberFromZeroToAHundred) {
    struct Case {
        const char* value;
        std::int32_t rate;
        // The whole text of the one problem expected.
        const char* problem;  // nullptr: none
    };
    // Both ends of the range are taken, with 101 and -1 just past them. Leading zeros do no harm:
    // 007 is 7. The empty value is refused like any other bad one, not read as 0.
    const Case cases[] = {
        {"0", 0, nullptr},
        {"3", 3, nullptr},
        {"100", 100, nullptr},
        {"007", 7, nullptr},
        {"101", 1,
         "line 2: PerTenUnits = \"101\": not a whole number from 0 to 100; the fare "
         "stays 1 for every ten units"},
        {"-1", 1,
         "line 2: PerTenUnits = \"-1\": not a whole number from 0 to 100; the fare "
         "stays 1 for every ten units"},
        {"2.5", 1,
         "line 2: PerTenUnits = \"2.5\": not a whole number from 0 to 100; the fare "
         "stays 1 for every ten units"},
        {"", 1,
         "line 2: PerTenUnits = \"\": not a whole number from 0 to 100; the fare stays 1 "
         "for every ten units"},
        {"1000000", 1,
         "line 2: PerTenUnits = \"1000000\": not a whole number from 0 to 100; the "
         "fare stays 1 for every ten units"},
    };
    for (const Case& c : cases) {
        // The text ends right after the value, with no line end, so the last line of a file has to
        // count without one.
        const Settings settings = ParseSettings(std::string("[Fare]\nPerTenUnits = ") + c.value);
        EXPECT_EQ(settings.farePerTenUnits, c.rate) << c.value;
        // The null check comes first because a null pointer cannot be made into the string that
        // ElementsAre compares with.
        if (c.problem == nullptr) {
            EXPECT_THAT(Texts(settings), IsEmpty()) << c.value;
        } else {
            EXPECT_THAT(Texts(settings), ElementsAre(c.problem));
        }
    }
    EXPECT_THAT(Texts(ParseSettings("[Fare]\nPerTenUnits = 2\nPerTenUnits = 5\nRate = 1\n")),
                ElementsAre("line 3: PerTenUnits is set again (first on line 2); line 2 counts",
                            "line 4: unknown setting \"Rate\" in [Fare]; the setting there is "
                            "PerTenUnits"));
}

TEST(SettingsFareAndLog, TheLogIsOnUnlessTurnedOff) {
    struct Case {
        const char* value;
        bool writeLog;
        // Kept apart from writeLog, since "yes" and "nope" both leave the log on and only the
        // second is reported.
        bool problem;
    };
    // Case does not matter, and the whole value has to match: "nope" and "no way" begin with "no"
    // but do not turn the log off.
    const Case cases[] = {
        {"no", false, false}, {"No", false, false}, {"false", false, false}, {"off", false, false},
        {"0", false, false},  {"yes", true, false}, {"TRUE", true, false},   {"on", true, false},
        {"1", true, false},   {"nope", true, true}, {"", true, true},        {"no way", true, true},
    };
    for (const Case& c : cases) {
        const Settings settings = ParseSettings(std::string("[Log]\nEnabled = ") + c.value);
        EXPECT_EQ(settings.writeLog, c.writeLog) << c.value;
        if (c.problem) {
            // The value is quoted back as it was written, so the expected text can be built from
            // the row.
            EXPECT_THAT(Texts(settings), ElementsAre("line 2: Enabled = \"" + std::string(c.value) +
                                                     "\": neither yes nor no; the log stays on"));
        } else {
            EXPECT_THAT(Texts(settings), IsEmpty()) << c.value;
        }
    }
    EXPECT_THAT(
        Texts(ParseSettings("[Log]\nWrite = no\n")),
        ElementsAre("line 2: unknown setting \"Write\" in [Log]; the setting there is Enabled"));
}

}  // namespace
}  // namespace settings
