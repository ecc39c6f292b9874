// The player's read-me lists the destinations the plug-in offers, island by island.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "taxi/Catalogue.h"

#ifndef TAXI_SOURCE_DIR
#error "TAXI_SOURCE_DIR must name the repository"
#endif

namespace taxi {
namespace {

// Walks the catalogue in index order and looks for each destination's line in the read-me
// template, starting each search just past the last match, so a missing or reordered name fails.
// The three island headings must stand in order, and they bound the section each name has to fall
// in.
TEST(ReleaseReadme, ListsEveryDestinationUnderItsIsland) {
    std::ifstream file(std::string(TAXI_SOURCE_DIR) + "/release/README.txt.in");
    ASSERT_TRUE(file) << "release/README.txt.in";
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();

    const std::size_t portland = readme.find("\nPortland\n");
    const std::size_t staunton = readme.find("\nStaunton Island (");
    const std::size_t shoreside = readme.find("\nShoreside Vale (");
    ASSERT_NE(portland, std::string::npos);
    ASSERT_NE(staunton, std::string::npos);
    ASSERT_NE(shoreside, std::string::npos);
    ASSERT_LT(portland, staunton);
    ASSERT_LT(staunton, shoreside);

    std::size_t previous = portland;
    for (int i = 0; i < fixedDestinationCount; ++i) {
        const Destination& e = CatalogueEntry(static_cast<std::int8_t>(i));
        const std::string name = e.name;
        // The text from the last " (" on is cut, so "Ammu-Nation (Portland)" is sought as "\n
        // Ammu-Nation\n". Matching the whole line keeps a name from being found inside a longer
        // one.
        const std::string place = "\n  " + name.substr(0, name.rfind(" (")) + "\n";
        const std::size_t at = readme.find(place, previous);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << name;
        const std::size_t heading = e.island == Island::Portland         ? portland
                                    : e.island == Island::StauntonIsland ? staunton
                                                                         : shoreside;
        const std::size_t next = e.island == Island::Portland         ? staunton
                                 : e.island == Island::StauntonIsland ? shoreside
                                                                      : readme.size();
        EXPECT_GT(at, heading) << name;
        EXPECT_LT(at, next) << name << " is listed under the wrong island";
        // One past the match leaves the line's closing newline unread, and the next name's pattern
        // needs it as its own leading newline.
        previous = at + 1;
    }
}

}  // namespace
}  // namespace taxi
