#pragma once
// What the service says to the player: the two timed texts it draws itself, the colours,
// and the fixed messages handed to the host's help box.

#include <cstddef>
#include <cstdint>

#include "host/HostTypes.h"

namespace taxi {

using host::Rgba;

inline constexpr Rgba defaultTextColour{232, 156, 38, 255};
inline constexpr Rgba confirmTextColour{187, 100, 52, 255};
inline constexpr Rgba blackStyleColour{0, 0, 0, 255};

inline constexpr char stauntonBridgeMessage[] =
    "When the Callahan Bridge is repaired or the tunnel constructions are finished you will "
    "be able to go to Staunton Island.";
inline constexpr char shoresideBridgeMessage[] =
    "When the Shoreside Lift Bridge is repaired or the tunnel constructions are finished you "
    "will be able to go to Shoreside Vale.";
inline constexpr char tooCloseMessage[] = "You are too close to the destination.";
inline constexpr char notEnoughMoneyPrefix[] = "You don't have enough money for: ";
inline constexpr char cabFarePrefix[] = "Cab fare $";
inline constexpr char radarMarkerName[] = "Radar marker";
inline constexpr char radarMarkerGoneMessage[] = "The radar marker is gone.";

// A 7-bit byte string held in place, so that setting a text never allocates. The longest
// text it holds is a destination's name (46 bytes); anything longer is cut.
class FixedText {
  public:
    static constexpr std::size_t capacity = 63;

    void Assign(const char* text) {
        size_ = 0;
        Append(text);
    }
    void Append(const char* text);
    void AppendDecimal(std::uint32_t value);
    const char* CStr() const { return chars_; }
    std::size_t Size() const { return size_; }

  private:
    char chars_[capacity + 1] = {};
    std::size_t size_ = 0;
};

enum class TextLayout : std::uint8_t { Centre = 0, LeftMargin = 1 };

struct TimedText {
    FixedText text;
    Rgba colour = defaultTextColour;
    std::uint32_t durationMs = 0;
    std::uint32_t startTime = 0;
    std::int8_t styleValue = 0;
    TextLayout layout = TextLayout::Centre;
    bool visible = false;
};

inline TimedText TimedTextWithLayout(TextLayout layout) {
    TimedText text;
    text.layout = layout;
    return text;
}

}  // namespace taxi
