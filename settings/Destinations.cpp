#include "settings/Destinations.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "host/Cat.h"

namespace settings {

using host::Cat;

namespace {

constexpr std::size_t shownLimit = 40;

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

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

std::string Shown(std::string_view text) {
    std::string shown(1, '"');
    for (std::size_t i = 0; i < text.size() && i < shownLimit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (text.size() > shownLimit) shown += "...";
    return shown += '"';
}

std::optional<taxi::Island> IslandNamed(std::string_view name) {
    for (taxi::Island island :
         {taxi::Island::Portland, taxi::Island::StauntonIsland, taxi::Island::ShoresideVale}) {
        if (Words(name) == Words(taxi::IslandName(island))) return island;
    }
    return std::nullopt;
}

// A plain decimal number, as written: no locale, no hex, no "inf" or "nan".
std::optional<double> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
            return std::nullopt;
        }
    }
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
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
        return Cat({"the name ", Shown(name), " is longer than 40 characters"});
    }
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            return Cat({"the name ", Shown(name),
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
        return Cat({Shown(name), " = ", Shown(value), ": ", why});
    };
    if (count != 5) {
        return problem(
            "give island, x, y, z, heading, separated by commas (for example Portland, "
            "1000, -300, 10, 90)");
    }

    taxi::OwnDestination place;
    const std::optional<taxi::Island> island = IslandNamed(fields[0]);
    if (!island) {
        return problem(Cat({"no island is called ", Shown(fields[0]),
                            " (Portland, Staunton Island or Shoreside Vale)"}));
    }
    place.island = *island;
    const char* axes[] = {"x", "y", "z"};
    float* coordinates[] = {&place.x, &place.y, &place.z};
    for (int i = 0; i < 3; ++i) {
        const std::string_view field = fields[1 + i];
        const std::optional<double> number = Number(field);
        if (!number) return problem(Cat({axes[i], " ", Shown(field), " is not a number"}));
        if (!(*number >= lowestCoordinate && *number <= highestCoordinate)) {
            return problem(Cat({axes[i], " ", Shown(field), " is outside -2048 to 2047.9375"}));
        }
        *coordinates[i] = static_cast<float>(*number);
    }
    const std::optional<double> heading = Number(fields[4]);
    if (!heading) {
        return problem(Cat({"the heading ", Shown(fields[4]), " is not a number of degrees"}));
    }
    place.heading = HeadingRadians(*heading);
    for (std::size_t i = 0; i < name.size(); ++i) place.name[i] = name[i];
    return place;
}

}  // namespace settings
