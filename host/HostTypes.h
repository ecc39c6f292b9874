#pragma once
// Plain value types that cross the boundary between the service and the host game.

#include <cstdint>

namespace host {

// A host record (ped, vehicle, pad, account, pool) is its raw 32-bit address in the host
// process, 0 meaning none. It stays 32 bits wide in 64-bit native builds too.
using HostAddress = std::uint32_t;
inline constexpr HostAddress none = 0;

// A host world position, single precision, in the host's own x, y, z order.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// The host's colour record: four bytes, red, green, blue, alpha.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};
static_assert(sizeof(Rgba) == 4);

}  // namespace host
