/*
 * Fills the service's fixed-size strings and turns them into host calls. A destination label is
 * written into the shared state with its start time, duration and colour, and a later DrawTexts
 * reads it back from there, so nothing is drawn at the moment a label is set. DrawTimedText works
 * out position and scale from the screen size, sends the style step by step and ends in PrintText.
 * Help messages take a shorter way: they are widened and handed to the host at once, with no state
 * kept.
 */
#include "taxi/Texts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "taxi/RadarMarker.h"
#include "taxi/TaxiManager.h"

namespace taxi {

using host::TextStyleStep;

// Text past 63 characters is dropped without a sign to the caller; the array has one byte more, so
// the terminator always fits.
void FixedText::Append(const char* text) {
    while (*text != 0 && size_ < capacity) chars_[size_++] = *text++;
    chars_[size_] = 0;
}

// The digits come out lowest first and are copied backwards: 120 is stored as 0, 2, 1 and appended
// as "120". Ten places hold the largest 32-bit value, 4294967295, and the do-while gives 0 its one
// digit.
[[gnu::cold]] void FixedText::AppendDecimal(std::uint32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0 && size_ < capacity) chars_[size_++] = digits[--count];
    chars_[size_] = 0;
}

namespace {

// Room for the longest help message (a bridge message, 125 characters) and more; the host
// is handed a copy on the stack that lives until its call returns.
constexpr std::size_t hostTextRoom = 256;

}  // namespace

void TaxiManager::ShowDestinationLabel(std::int8_t index, std::uint32_t durationMs, Rgba colour) {
    TimedText& label = state_.destinationLabel;
    if (index == radarMarkerIndex) {
        RadarMarkerName(state_.markerIsland, label.text);
    } else {
        label.text.Assign(catalogue_[index].name);
    }
    // The visible flag is left as it was: setting a label does not by itself open the menu.
    label.startTime = host_.HostClock();
    label.colour = colour;
    label.durationMs = durationMs;
}

void TaxiManager::ShowHelpMessage(const char* text) {
    ShowHelpMessage(text, "");
}

[[gnu::cold]] void TaxiManager::ShowHelpMessage(const char* text, const char* continuation) {
    // Every byte becomes the character of the same value, as the C locale's conversion
    // gives; the texts are 7-bit ASCII.
    char16_t wide[hostTextRoom];
    std::size_t length = 0;
    // Both parts share one length, so together they are cut at 255 characters, leaving room for
    // the terminator.
    for (const char* part : {text, continuation}) {
        for (const char* c = part; *c != 0 && length + 1 < hostTextRoom; ++c) {
            wide[length++] = static_cast<char16_t>(static_cast<unsigned char>(*c));
        }
    }
    wide[length] = 0;
    host_.HostHelpText(wide, 1);
}

void TaxiManager::PrintText(const char* text, float x, float y) {
    // Each byte widened with its sign, as the host's own conversion does.
    char16_t wide[hostTextRoom];
    std::size_t length = 0;
    for (const char* c = text; *c != 0 && length + 1 < hostTextRoom; ++c) {
        // A byte of 0x80 or more differs here from the help text: 0xE9 becomes 0xFFE9, not 0x00E9.
        const auto widened = static_cast<std::int16_t>(static_cast<signed char>(*c));
        wide[length++] = static_cast<char16_t>(static_cast<std::uint16_t>(widened));
    }
    wide[length] = 0;
    host_.HostPrintText(x, y, wide);
}

void TaxiManager::DrawTexts() {
    const TimedText& label = state_.destinationLabel;
    const TimedText& notice = state_.fareNotice;
    if (label.visible) DrawTimedText(label.text, label.colour, label.layout, label.styleValue);
    if (notice.visible) {
        // The notice's own colour and layout fields are not consulted.
        DrawTimedText(notice.text, defaultTextColour, TextLayout::Centre, notice.styleValue);
    }
}

void TaxiManager::DrawTimedText(const FixedText& text, Rgba colour, TextLayout layout,
                                std::int8_t styleValue) {
    const auto w = static_cast<float>(host_.HostScreenWidth());
    const auto h = static_cast<float>(host_.HostScreenHeight());
    const float r = state_.referenceHeight;

    float x = 0.0f;
    float y = 0.0f;
    float sx = 1.0f;
    float sy = 1.0f;
    switch (layout) {
        case TextLayout::LeftMargin: {
            // Scaling by the shorter side keeps the label's proportions on a wide screen. At 1920
            // by 1080 with a reference height of 900, x is 30, y is 1080 - 318 = 762, and the
            // scales are 0.9 and 1.5.
            const float m = std::min(w, h);
            x = std::trunc(m * 25.0f / r);
            y = h - std::trunc(m * 265.0f / r);
            sx = m * 0.75f / r;
            sy = m * 1.25f / r;
            host_.HostTextStyle(TextStyleStep::LeftMarginA);
            host_.HostTextStyle(TextStyleStep::LeftMarginB);
            host_.HostTextStyle(TextStyleStep::LeftMarginC);
            break;
        }
        case TextLayout::Centre:
            x = w * 0.5f;
            y = h * 0.8f;
            // Width and height scale separately here, and the reference height plays no part: 1920
            // by 1080 gives 1.2 and 2.025.
            sx = w / 1920.0f * 0.8f * 1.5f;
            sy = h / 1080.0f * 1.35f * 1.5f;
            host_.HostTextStyle(TextStyleStep::CentreA);
            host_.HostTextStyle(TextStyleStep::CentreB);
            host_.HostTextStyleFloat(TextStyleStep::CentreWidth, w);
            break;
    }

    host_.HostTextStyle(TextStyleStep::Begin);
    host_.HostTextStyleScale(sx, sy);
    host_.HostTextStyle(TextStyleStep::CommonA);
    host_.HostTextStyleInt(TextStyleStep::CommonFlag, 1);
    // Writable, like the colour argument: the host is handed a pointer it need not only read.
    Rgba black = blackStyleColour;
    host_.HostTextStyleColour(TextStyleStep::BackColour, &black);
    // Sign-extended to 16 bits, then passed as unsigned: -1 arrives as 65535.
    const auto widened = static_cast<std::uint16_t>(static_cast<std::int16_t>(styleValue));
    host_.HostTextStyleInt(TextStyleStep::StyleValue, widened);
    host_.HostTextStyleColour(TextStyleStep::Colour, &colour);
    PrintText(text.CStr(), x, y);
}

}  // namespace taxi
