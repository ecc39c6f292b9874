#include "settings/Destinations.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "host/Cat.h"
#include "settings/KeyNames.h"
#include "settings/Text.h"

namespace settings {

using host::Cat;

namespace {

// "staunton  island" is Staunton Island: letter case and the spaces between words are free.
std::string Words(std::string_view text) {
    std::string words;
    for (char c : Trim(text)) {
        if (IsSpace(c)) {
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += Lower(c);
        }
    }
    return words;
}

std::optional<taxi::Island> IslandNamed(std::string_view name) {
    for (taxi::Island island :
         {taxi::Island::Portland, taxi::Island::StauntonIsland, taxi::Island::ShoresideVale}) {
        if (Words(name) == Words(taxi::IslandName(island))) return island;
    }
    return std::nullopt;
}

// A plain decimal number as written, "-1230.5": its digits as one whole number and how many
// of them follow the point. No exponent, no hex, no "inf" or "nan", and no locale: the
// library's parser would also bring exceptions into the plug-in.
struct Decimal {
    std::uint64_t digits = 0;
    int places = 0;
    bool negative = false;
    int count = 0;  // significant digits
};

std::optional<Decimal> DecimalNamed(std::string_view text) {
    Decimal d;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        d.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool point = false;
    bool any = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        any = true;
        if (d.count == 0 && c == '0') {
            if (point) ++d.places;  // a leading zero after the point still places the rest
            continue;
        }
        if (d.count == 18) return std::nullopt;  // more than the whole number holds
        d.digits = d.digits * 10 + static_cast<std::uint64_t>(c - '0');
        ++d.count;
        if (point) ++d.places;
    }
    if (!any) return std::nullopt;
    // "12.50" is 12.5: zeros at the end of the places say nothing.
    while (d.places > 0 && d.digits % 10 == 0 && d.digits != 0) {
        d.digits /= 10;
        --d.places;
        --d.count;
    }
    return d;
}

constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Exactly the float nearest to the number (ties to even), in whole-number arithmetic: with at
// most nine digits and nine places, digits / 10^places scaled by a power of two to 24 bits
// fits 64 bits, and the float is that 24-bit quotient, rounded, scaled back exactly.
std::optional<float> NearestFloat(const Decimal& d) {
    if (d.count > 9 || d.places > 9) return std::nullopt;
    if (d.digits == 0) return 0.0f;
    std::uint64_t denominator = 1;
    for (int i = 0; i < d.places; ++i) denominator *= 10;
    const auto quotient = [&](int shift, std::uint64_t& remainder, std::uint64_t& divisor) {
        const std::uint64_t numerator = shift >= 0 ? d.digits << shift : d.digits;
        divisor = shift >= 0 ? denominator : denominator << -shift;
        remainder = numerator % divisor;
        return numerator / divisor;
    };
    constexpr std::uint64_t low = std::uint64_t{1} << 23;
    int shift = 0;
    std::uint64_t remainder = 0;
    std::uint64_t divisor = 1;
    std::uint64_t q = quotient(shift, remainder, divisor);
    while (q >= 2 * low) q = quotient(--shift, remainder, divisor);
    while (q < low) q = quotient(++shift, remainder, divisor);
    if (2 * remainder > divisor || (2 * remainder == divisor && (q & 1) != 0)) ++q;
    const float value = std::ldexp(static_cast<float>(q), -shift);  // q <= 2^24: exact
    return d.negative ? -value : value;
}

// The same in double precision: digits below 2^53, at most 22 places.
std::optional<double> NearestDouble(const Decimal& d) {
    if (d.digits >= (std::uint64_t{1} << 53) || d.places > 22) return std::nullopt;
    const double value = static_cast<double>(d.digits) / powersOfTen[d.places];
    return d.negative ? -value : value;
}

}  // namespace

float HeadingRadians(double degrees) {
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0.0) turn += 360.0;
    const auto radians = static_cast<float>(turn * (3.14159265358979323846 / 180.0));
    // Just below a whole turn can round up to 2 pi itself.
    return radians >= 6.2831855f ? 0.0f : radians;
}

std::variant<taxi::OwnDestination, std::string> ParseDestination(std::string_view name,
                                                                 std::string_view value) {
    name = Trim(name);
    if (name.empty()) return std::string("the place has no name before the =");
    if (name.size() > taxi::maxOwnNameLength) {
        return Cat({"the name ", Quoted(name), " is longer than 40 characters"});
    }
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            return Cat({"the name ", Quoted(name),
                        " holds a character that is not plain ASCII (letters, digits, "
                        "punctuation and spaces)"});
        }
    }

    std::string_view fields[6];
    std::size_t count = 0;
    for (std::string_view rest = value;;) {
        const std::size_t comma = rest.find(',');
        if (count < 6) fields[count] = Trim(rest.substr(0, comma));
        ++count;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    const auto problem = [&](std::string_view why) {
        return Cat({Quoted(name), " = ", Quoted(value), ": ", why});
    };
    if (count != 5) {
        return problem(
            "give island, x, y, z, heading, separated by commas (for example Portland, "
            "1000, -300, 10, 90)");
    }

    taxi::OwnDestination place;
    const std::optional<taxi::Island> island = IslandNamed(fields[0]);
    if (!island) {
        return problem(Cat({"no island is called ", Quoted(fields[0]),
                            " (Portland, Staunton Island or Shoreside Vale)"}));
    }
    place.island = *island;
    const char* axes[] = {"x", "y", "z"};
    float* coordinates[] = {&place.x, &place.y, &place.z};
    for (int i = 0; i < 3; ++i) {
        const std::string_view field = fields[1 + i];
        const std::optional<Decimal> number = DecimalNamed(field);
        if (!number) return problem(Cat({axes[i], " ", Quoted(field), " is not a number"}));
        const std::optional<double> roughly = NearestDouble(*number);
        const std::optional<float> coordinate = NearestFloat(*number);
        if (roughly && !(*roughly >= lowestCoordinate && *roughly <= highestCoordinate)) {
            return problem(Cat({axes[i], " ", Quoted(field), " is outside -2048 to 2047.9375"}));
        }
        if (!coordinate) {
            return problem(Cat({axes[i], " ", Quoted(field),
                                " has more digits than a coordinate holds (9 are plenty)"}));
        }
        *coordinates[i] = *coordinate;
    }
    const std::optional<Decimal> degrees = DecimalNamed(fields[4]);
    const std::optional<double> heading = degrees ? NearestDouble(*degrees) : std::nullopt;
    if (!heading) {
        return problem(Cat({"the heading ", Quoted(fields[4]), " is not a number of degrees"}));
    }
    place.heading = HeadingRadians(*heading);
    for (std::size_t i = 0; i < name.size(); ++i) place.name[i] = name[i];
    return place;
}

}  // namespace settings
