// The player's read-me lists the destinations the plug-in offers, island by island, each with
// the coordinates a place of one's own would be given to lie there.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "settings/Destinations.h"
#include "taxi/Catalogue.h"

#ifndef TAXI_SOURCE_DIR
#error "TAXI_SOURCE_DIR must name the repository"
#endif

namespace taxi {
namespace {

// Walks the catalogue in index order and searches the read-me forward from the last match, so an
// entry that is absent or listed before its predecessor fails the same way. The island headings
// then bound where each match may lie.
TEST(ReleaseReadme, ListsEveryDestinationUnderItsIslandWithItsCoordinates) {
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/release/README.txt.in");
    ASSERT_TRUE(file) << "release/README.txt.in";
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();

    // Staunton Island and Shoreside Vale are sought up to an opening bracket because more text
    // follows their names on the heading line, while Portland stands alone on its line.
    const std::size_t portland = readme.find("\nPortland\n");
    const std::size_t staunton = readme.find("\nStaunton Island (");
    const std::size_t shoreside = readme.find("\nShoreside Vale (");
    ASSERT_NE(portland, std::string::npos);
    ASSERT_NE(staunton, std::string::npos);
    ASSERT_NE(shoreside, std::string::npos);
    // The island bounds below take each section to end where the next heading begins, which holds
    // only with the headings in this order.
    ASSERT_LT(portland, staunton);
    ASSERT_LT(staunton, shoreside);

    std::size_t previous = portland;
    for (int i = 0; i < fixedDestinationCount; ++i) {
        const Destination& e = GameDestination(i);
        const std::string name = e.name;
        // The catalogue name ends in its island, as in "Capital Autos (Portland)", which the list
        // leaves out. Cutting at the last " (" keeps any earlier bracket, and the trailing blank
        // stops a name from matching a longer word that starts the same way.
        const std::string place = "\n  " + name.substr(0, name.rfind(" (")) + " ";
        const std::size_t at = readme.find(place, previous);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << name;
        // The match begins on a line break, so the search for the end of the line starts one past
        // it.
        const std::size_t end = readme.find('\n', at + 1);
        const std::string rest = readme.substr(at + place.size(), end - at - place.size());
        EXPECT_EQ(rest.substr(rest.find_first_not_of(' ')),
                  settings::CoordinateText(e.x) + ", " + settings::CoordinateText(e.y) + ", " +
                      settings::CoordinateText(e.z))
            << name;
        const std::size_t heading = e.island == Island::Portland         ? portland
                                    : e.island == Island::StauntonIsland ? staunton
                                                                         : shoreside;
        // The last island has no heading after it, so its section runs to the end of the text.
        const std::size_t next = e.island == Island::Portland         ? staunton
                                 : e.island == Island::StauntonIsland ? shoreside
                                                                      : readme.size();
        EXPECT_GT(at, heading) << name;
        EXPECT_LT(at, next) << name << " is listed under the wrong island";
        // Moving one past the match means two entries of the same name would need two lines.
        previous = at + 1;
    }
}

}  // namespace
}  // namespace taxi
