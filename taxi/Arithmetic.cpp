#include "taxi/Arithmetic.h"

#include <cfloat>
#include <cmath>
#include <limits>

// Wider intermediate floats (the x87 unit) move distances across the strict edges of the
// hail and the confirm: every float here must be evaluated in single precision.
static_assert(FLT_EVAL_METHOD == 0, "build the target with -msse2 -mfpmath=sse");

namespace taxi {

float Distance(host::Vec3 a, host::Vec3 b) {
    const float dy = a.y - b.y;
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    float sum = dy * dy;
    sum = sum + dx * dx;
    sum = sum + dz * dz;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

std::int32_t LegFare(float distance) {
    if (!(distance >= 0.0f)) return 0;  // NaN or negative
    const float units = std::trunc(distance);
    const float fare = units * 0.1f;
    // Past the int32 range (an infinite distance among them) the leg is no fare at all: a
    // cab cannot have driven it.
    if (!(fare < 2147483648.0f)) return 0;
    return static_cast<std::int32_t>(fare);  // truncates toward zero
}

std::int32_t AddFares(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + std::int64_t{b};
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(sum < lowest ? lowest : sum > highest ? highest : sum);
}

std::int32_t ScaleFare(std::int32_t fare, std::int32_t rate) {
    const std::int64_t scaled = std::int64_t{fare} * std::int64_t{rate};
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(scaled < 0 ? 0 : scaled > highest ? highest : scaled);
}

std::int32_t SubtractMoney(std::int32_t money, std::int32_t amount) {
    const std::int64_t left = std::int64_t{money} - std::int64_t{amount};
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(left < lowest ? lowest : left > highest ? highest : left);
}

}  // namespace taxi
