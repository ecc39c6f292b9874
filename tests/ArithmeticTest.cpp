#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "taxi/Arithmetic.h"

namespace taxi {
namespace {

TEST(LegFare, OneUnitPerTenWholeWorldUnits) {
    struct Case {
        float distance;
        std::int32_t fare;
    };
    const Case cases[] = {
        {0.0f, 0},
        {9.99f, 0},
        {10.0f, 1},
        {19.99f, 1},
        {20.0f, 2},
        {25.5f, 2},
        {1234.7f, 123},
        {16777215.0f, 1677721},
        {-0.5f, 0},
        {-1234.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        // A fare beyond the int32 range is no fare: the leg cannot have been driven.
        {21474834432.0f, 2147483520},  // the largest fare below 2^31
        {21474836480.0f, 0},           // a fare of 2^31
        {std::numeric_limits<float>::infinity(), 0},
        {3.0e38f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LegFare(c.distance), c.fare) << "distance " << c.distance;
    }
}

TEST(Distance, SumsSquaresYThenXThenZInSinglePrecision) {
    EXPECT_EQ(Distance({3, 4, 0}, {0, 0, 0}), 5.0f);
    EXPECT_EQ(Distance({0, 0, 0}, {1, 2, 2}), 3.0f);
    EXPECT_EQ(Distance({1, 1, 1}, {1, 1, 1}), 0.0f);
}

TEST(MoreThanElapsed, ComparesTheSignedDifferenceAcrossTheWrap) {
    EXPECT_FALSE(MoreThanElapsed(250, 0, 250));
    EXPECT_TRUE(MoreThanElapsed(251, 0, 250));
    EXPECT_TRUE(MoreThanElapsed(100, 0xFFFFFF00u, 250));  // 356 ms across the wrap
    EXPECT_FALSE(MoreThanElapsed(0, 100, 250));           // the clock went back
}

TEST(Money, FaresAndMoneyStopAtTheInt32RangeInsteadOfWrapping) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(AddFares(7, 2), 9);
    EXPECT_EQ(AddFares(std::numeric_limits<std::int32_t>::max(), 1),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(SubtractMoney(3, 12), -9);
    EXPECT_EQ(SubtractMoney(-2147483603, 45), lowest);  // exactly reaches the bottom
    EXPECT_EQ(SubtractMoney(-2147483638, 45), lowest);  // would have wrapped to +2147483613
    EXPECT_EQ(SubtractMoney(lowest, 1), lowest);
    EXPECT_EQ(SubtractMoney(lowest, std::numeric_limits<std::int32_t>::max()), lowest);
}

}  // namespace
}  // namespace taxi
