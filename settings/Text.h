#pragma once
// What every part of the settings file needs of its text: trimming, and the player's own words
// made safe to put in the log.

#include <cstddef>
#include <string>
#include <string_view>

namespace settings {

inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// What the player wrote, safe to put in the log: printable, short, quoted.
inline std::string Quoted(std::string_view text) {
    constexpr std::size_t limit = 40;
    std::string quoted(1, '"');
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        quoted += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    if (text.size() > limit) quoted += "...";
    return quoted += '"';
}

}  // namespace settings
