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

// The word of the text at or after at; at moves past it.
std::string_view NextWord(std::string_view text, std::size_t& at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    const std::size_t begin = at;
    while (at < text.size() && !IsSpace(text[at])) ++at;
    return text.substr(begin, at - begin);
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

bool SameWords(std::string_view a, std::string_view b) {
    // Word by word, without a copy: this runs for every line of [Destinations].
    std::size_t atA = 0;
    std::size_t atB = 0;
    for (;;) {
        const std::string_view wordA = NextWord(a, atA);
        const std::string_view wordB = NextWord(b, atB);
        if (!SameName(wordA, wordB)) return false;
        if (wordA.empty()) return true;
    }
}

std::optional<taxi::Island> IslandNamed(std::string_view name) {
    for (taxi::Island island :
         {taxi::Island::Portland, taxi::Island::StauntonIsland, taxi::Island::ShoresideVale}) {
        if (SameWords(name, taxi::IslandName(island))) return island;
    }
    return std::nullopt;
}

std::string CoordinateText(float value) {
    // The fewest places that read back as the same float, so that what the player wrote
    // (1201.57) comes back as written, not as the float's own digits (1201.5699...). Six
    // places at most: every coordinate the parser takes lies within +-2048.
    if (!(value >= -4096.0f && value <= 4096.0f)) return "?";
    const bool negative = value < 0.0f;
    const double magnitude = negative ? -static_cast<double>(value) : static_cast<double>(value);
    std::uint32_t scale = 1;
    int places = 0;
    double units = 0.0;
    for (;; ++places, scale *= 10) {
        units = std::round(magnitude * scale);
        if (places == 6 || static_cast<float>(units / scale) == static_cast<float>(magnitude)) {
            break;
        }
    }
    const auto whole = static_cast<std::uint32_t>(units);  // below 4096 * 10^6
    std::string text = host::Decimal(whole / scale);
    std::uint32_t fraction = whole % scale;
    int digits = places;
    while (digits > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    if (digits > 0) text.append(".").append(host::Decimal(fraction, digits));
    return negative && whole != 0 ? "-" + text : text;
}

namespace {

struct Fields {
    std::string_view field[5];
    std::size_t count = 0;
};

Fields SplitFields(std::string_view value) {
    Fields fields;
    for (std::string_view rest = value;;) {
        const std::size_t comma = rest.find(',');
        if (fields.count < 5) fields.field[fields.count] = Trim(rest.substr(0, comma));
        ++fields.count;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return fields;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where a comma stands between two digits, as a decimal comma ("1000,5"); npos when none
// does. Only where the line tells it apart from a list written without spaces: a field too
// many or too few, or this the one comma of the line without a space after it
// ("Portland, 1000,5, -920, 12", the heading forgotten).
std::size_t DecimalCommaAt(std::string_view value, std::size_t fieldCount) {
    std::size_t unspaced = 0;
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != ',' || (i + 1 < value.size() && IsSpace(value[i + 1]))) continue;
        ++unspaced;
        if (at == std::string_view::npos && i > 0 && i + 1 < value.size() &&
            IsDigit(value[i - 1]) && IsDigit(value[i + 1])) {
            at = i;
        }
    }
    return fieldCount != 5 || unspaced == 1 ? at : std::string_view::npos;
}

// The number around the comma at: "1000,5", "-920,25".
std::string_view NumberAround(std::string_view value, std::size_t at) {
    std::size_t begin = at;
    while (begin > 0 && (IsDigit(value[begin - 1]) || value[begin - 1] == '.')) --begin;
    if (begin > 0 && (value[begin - 1] == '-' || value[begin - 1] == '+')) --begin;
    std::size_t end = at + 1;
    while (end < value.size() && IsDigit(value[end])) ++end;
    return value.substr(begin, end - begin);
}

}  // namespace

std::variant<taxi::OwnDestination, DestinationProblem> ReadDestination(std::string_view name,
                                                                       std::string_view value) {
    using Kind = DestinationProblem::Kind;
    name = Trim(name);
    if (name.empty()) return DestinationProblem{Kind::NoName};
    if (name.size() > taxi::maxOwnNameLength) return DestinationProblem{Kind::NameTooLong};
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) return DestinationProblem{Kind::NameNotAscii};
    }
    // The game's text engine reads a ~ as the start of a formatting code and looks for the one
    // that closes it with no end in sight; a text that begins with * it does not print at all.
    if (name.find('~') != std::string_view::npos) return DestinationProblem{Kind::NameTilde};
    if (name.front() == '*') return DestinationProblem{Kind::NameStar};

    const Fields fields = SplitFields(value);
    if (DecimalCommaAt(value, fields.count) != std::string_view::npos) {
        return DestinationProblem{Kind::DecimalComma};
    }
    if (fields.count != 5) return DestinationProblem{Kind::FieldCount};

    taxi::OwnDestination place;
    const std::optional<taxi::Island> island = IslandNamed(fields.field[0]);
    if (!island) return DestinationProblem{Kind::NoIsland};
    place.island = *island;
    float* coordinates[] = {&place.x, &place.y, &place.z};
    for (int i = 0; i < 3; ++i) {
        const std::optional<Decimal> number = DecimalNamed(fields.field[1 + i]);
        if (!number) return DestinationProblem{Kind::NotANumber, i};
        const std::optional<double> roughly = NearestDouble(*number);
        const std::optional<float> coordinate = NearestFloat(*number);
        if (roughly && !(*roughly >= lowestCoordinate && *roughly <= highestCoordinate)) {
            return DestinationProblem{Kind::OutOfRange, i};
        }
        if (!coordinate) return DestinationProblem{Kind::TooManyDigits, i};
        *coordinates[i] = *coordinate;
    }
    const std::optional<Decimal> degrees = DecimalNamed(fields.field[4]);
    const std::optional<double> heading = degrees ? NearestDouble(*degrees) : std::nullopt;
    if (!heading) return DestinationProblem{Kind::NoHeading};
    place.heading = HeadingRadians(*heading);
    for (std::size_t i = 0; i < name.size(); ++i) place.name[i] = name[i];
    return place;
}

std::string DestinationProblemText(const DestinationProblem& problem, std::string_view name,
                                   std::string_view value) {
    using Kind = DestinationProblem::Kind;
    name = Trim(name);
    const Fields fields = SplitFields(value);
    const char* axes[] = {"x", "y", "z"};
    const char* axis = axes[problem.axis >= 0 && problem.axis < 3 ? problem.axis : 0];
    const std::string_view field =
        fields.field[problem.axis >= 0 && problem.axis < 3 ? 1 + problem.axis : 1];
    const auto line = [&](std::initializer_list<std::string_view> why) {
        std::string text = Cat({Quoted(name), " = ", Quoted(value), ": "});
        for (std::string_view piece : why) text.append(piece);
        return text;
    };
    switch (problem.kind) {
        case Kind::NoName:
            return "the place has no name before the =";
        case Kind::NameTooLong:
            return Cat({"the name ", Quoted(name), " is longer than 40 characters"});
        case Kind::NameNotAscii:
            return Cat({"the name ", Quoted(name),
                        " holds a character that is not plain ASCII (letters, digits, "
                        "punctuation and spaces)"});
        case Kind::NameTilde:
            return Cat({"the name ", Quoted(name),
                        " holds a ~, which the game's text takes for the start of a formatting "
                        "code (write the name without it)"});
        case Kind::NameStar:
            return Cat({"the name ", Quoted(name),
                        " begins with *, and the game prints nothing of a text that begins so "
                        "(write the name without it)"});
        case Kind::DecimalComma: {
            const std::string_view number = NumberAround(value, DecimalCommaAt(value, 0));
            std::string pointed(number);
            for (char& c : pointed) c = c == ',' ? '.' : c;
            return line({Quoted(number),
                         " has a comma for a decimal point; use a point for "
                         "decimals: ",
                         pointed});
        }
        case Kind::FieldCount:
            return line(
                {"give island, x, y, z, heading, separated by commas (for example Portland, "
                 "1000, -300, 10, 90)"});
        case Kind::NoIsland:
            return line({"no island is called ", Quoted(fields.field[0]),
                         " (Portland, Staunton Island or Shoreside Vale)"});
        case Kind::NotANumber:
            return line({axis, " ", Quoted(field), " is not a number"});
        case Kind::OutOfRange:
            return line({axis, " ", Quoted(field), " is outside -2048 to 2047.9375"});
        case Kind::TooManyDigits:
            return line({axis, " ", Quoted(field),
                         " has more digits than a coordinate holds (9 are plenty)"});
        case Kind::NoHeading:
            return line({"the heading ", Quoted(fields.field[4]), " is not a number of degrees"});
    }
    return line({"cannot be used"});
}

std::variant<taxi::OwnDestination, std::string> ParseDestination(std::string_view name,
                                                                 std::string_view value) {
    // get_if, not get: the plug-in is built without exceptions.
    const auto place = ReadDestination(name, value);
    if (const auto* own = std::get_if<taxi::OwnDestination>(&place)) return *own;
    const auto* problem = std::get_if<DestinationProblem>(&place);
    return DestinationProblemText(problem != nullptr ? *problem : DestinationProblem{}, name,
                                  value);
}

}  // namespace settings
