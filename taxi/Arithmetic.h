#pragma once
// The service's exact arithmetic: distances and fares as the host's single-precision world
// needs them, and host-time comparisons that stay right when the clock wraps.

#include <cstdint>

#include "host/HostTypes.h"

namespace taxi {

// Straight-line distance. Differences and squares in single precision, summed y, x, z in
// that order; the square root in double, rounded back to single.
float Distance(host::Vec3 a, host::Vec3 b);

// trunc(float32(trunc(d)) * 0.1f): one money unit per ten whole world units. NaN, negative
// and infinite distances cost nothing, and so does one whose fare does not fit an int32.
std::int32_t LegFare(float distance);

// Whole money units per ten whole units of distance, as LegFare charges them; a player's
// settings may scale every leg by another rate.
inline constexpr std::int32_t defaultFarePerTenUnits = 1;

// Fares are never negative; their sums stop at the largest int32 instead of wrapping.
std::int32_t AddFares(std::int32_t a, std::int32_t b);
// A fare at a rate of that many times the input map's (0 and up): it too stops at the largest
// int32.
std::int32_t ScaleFare(std::int32_t fare, std::int32_t rate);

// Money less the amount, held at the int32 range: a fare never turns a debt into a fortune.
std::int32_t SubtractMoney(std::int32_t money, std::int32_t amount);

// (now - then) taken as a signed 32-bit value, strictly greater than limit.
inline bool MoreThanElapsed(std::uint32_t now, std::uint32_t then, std::int32_t limit) {
    return static_cast<std::int32_t>(now - then) > limit;
}

}  // namespace taxi
