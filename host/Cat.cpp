/*
 * Joins text and formats numbers; Cat and Hex size the result first, Decimal grows it from the
 * front.
 */
#include "host/Cat.h"

#include <algorithm>

#include "host/Hex.h"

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
    // WriteHex drops digits above count, so a value wider than digits must raise it.
    const int count = std::max(digits, HexDigitsOf(value));
    std::string text(static_cast<std::size_t>(count) + 2, 'x');
    text[0] = '0';
    WriteHex(value, text.data() + 2, count);
    return text;
}

std::string Decimal(std::uint32_t value, int digits) {
    std::string text;
    // Tested after the body, so 0 still gives "0"; once value is 0, further passes prepend padding
    // zeros.
    do {
        text.insert(text.begin(), static_cast<char>('0' + value % 10));
        value /= 10;
    } while (value != 0 || static_cast<int>(text.size()) < digits);
    return text;
}

}  // namespace host
