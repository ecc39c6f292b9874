/*
 * Gives each text-style step its enumerator's name as a string literal, which the caller must not
 * free.
 */
#include "host/TextStyle.h"

namespace host {

const char* ToString(TextStyleStep step) {
    switch (step) {
        case TextStyleStep::LeftMarginA:
            return "LeftMarginA";
        case TextStyleStep::LeftMarginB:
            return "LeftMarginB";
        case TextStyleStep::LeftMarginC:
            return "LeftMarginC";
        case TextStyleStep::CentreA:
            return "CentreA";
        case TextStyleStep::CentreB:
            return "CentreB";
        case TextStyleStep::CentreWidth:
            return "CentreWidth";
        case TextStyleStep::Begin:
            return "Begin";
        case TextStyleStep::Scale:
            return "Scale";
        case TextStyleStep::CommonA:
            return "CommonA";
        case TextStyleStep::CommonFlag:
            return "CommonFlag";
        case TextStyleStep::BackColour:
            return "BackColour";
        case TextStyleStep::StyleValue:
            return "StyleValue";
        case TextStyleStep::Colour:
            return "Colour";
    }
    // Reached only by a value outside the enumeration, such as 13 cast to it. The switch has no
    // default, so compilers that warn about unhandled enumerators can point out a new step without
    // a name.
    return "unknown";
}

}  // namespace host
