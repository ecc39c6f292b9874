/*
 * Builds strings in one pass from pieces or from an unsigned number. The number formatters take
 * the lowest digit first, so each new digit goes in front.
 */
#include "host/Cat.h"

namespace host {

std::string Cat(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    for (std::string_view piece : pieces) text.append(piece);
    return text;
}

std::string Hex(std::uint32_t value, int digits) {
    std::string text;
    // Testing after the body gives 0 one digit even when digits is 0; digits pads but never cuts.
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value & 0xFu]);
        value >>= 4;
    } while (value != 0 || static_cast<int>(text.size()) < digits);
    return text.insert(0, "0x");
}

std::string Decimal(std::uint32_t value, int digits) {
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0 || static_cast<int>(text.size()) < digits);
    return text;
}

}  // namespace host
