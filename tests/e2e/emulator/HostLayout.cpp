/*
 * Maps a host build to the call sites and host addresses that belong to it, and gives builds and
 * site events the names that log messages print. The functions keep no state: a caller passes the
 * build and gets tables back by value, so one run can ask about several builds. Build::unknown is
 * answered with the figures of build 100. The text-style addresses are kept in a table of rows by
 * step and turned into one array per build before they join the other addresses.
 */
#include "HostLayout.h"

namespace e2e {

// The result is a string literal, so it stays valid for the whole run and callers can append it to
// a message without owning it.
const char* ToString(Build build) {
    switch (build) {
        case Build::v100:
            return "100";
        case Build::v110:
            return "110";
        case Build::v120:
            return "120";
        case Build::unknown:
            return "unknown";
    }
    // Reached only by a value that is no enumerator. With no default case in the switch, a
    // compiler that checks enum switches can point out a newly added build here.
    return "?";
}

const char* ToString(SiteEvent event) {
    switch (event) {
        case SiteEvent::PedCache:
            return "ped-cache";
        case SiteEvent::Reset:
            return "reset";
        case SiteEvent::Draw:
            return "draw";
        case SiteEvent::Process:
            return "process";
    }
    return "?";
}

// The order is part of the result: ped cache, the three resets, draw, process, the same for each
// build. SiteFunction picks one of six functions by index and its at() throws past the sixth, so a
// seventh site needs a function there too. An address is that of the call instruction itself: for
// 0x582E6C the displacement is read at 0x582E6D and counts from 0x582E71.
std::vector<Site> SitesOf(Build build) {
    using enum SiteEvent;
    switch (build) {
        case Build::v100:
        case Build::unknown:
            return {{PedCache, 0x582E6C}, {Reset, 0x453B43}, {Reset, 0x48C26B},
                    {Reset, 0x48C575},    {Draw, 0x48E420},  {Process, 0x48E49B}};
        // The distance from build 100 differs by site: the ped cache moved by 0x340, draw by 0xC0
        // and the first reset not at all. No site can be worked out from another.
        case Build::v110:
            return {{PedCache, 0x5831AC}, {Reset, 0x453B43}, {Reset, 0x48C35B},
                    {Reset, 0x48C675},    {Draw, 0x48E4E0},  {Process, 0x48E55B}};
        case Build::v120:
            return {{PedCache, 0x58309C}, {Reset, 0x453B43}, {Reset, 0x48C2EB},
                    {Reset, 0x48C605},    {Draw, 0x48E470},  {Process, 0x48E4EB}};
    }
    // A value outside the enumeration yields no sites, so a loop over the result does nothing.
    return {};
}

namespace {

// Rows as the address lists give them: one host function, its address in 100, 110, 120.
struct StyleRow {
    Style step;
    std::array<std::uint32_t, 3> address;
};
// An address means something only together with its column: 0x501C60 is leftC in build 100 but
// scale in build 110. The rows may stand in any order, since StylesOf files them by step.
constexpr StyleRow styleRows[] = {
    {Style::scale, {0x501B80, 0x501C60, 0x501BF0}},
    {Style::colour, {0x501BD0, 0x501CB0, 0x501C40}},
    {Style::leftC, {0x501C60, 0x501D40, 0x501CD0}},
    {Style::centreA, {0x501C80, 0x501D60, 0x501CF0}},
    {Style::centreB, {0x501C90, 0x501D70, 0x501D00}},
    {Style::leftA, {0x501CB0, 0x501D90, 0x501D20}},
    {Style::width, {0x501CD0, 0x501DB0, 0x501D40}},
    {Style::begin, {0x501CF0, 0x501DD0, 0x501D60}},
    {Style::leftB, {0x501D70, 0x501E50, 0x501DE0}},
    {Style::common, {0x501DA0, 0x501E80, 0x501E10}},
    {Style::value, {0x501DB0, 0x501E90, 0x501E20}},
    {Style::backColour, {0x501DE0, 0x501EC0, 0x501E50}},
    {Style::flag, {0x501E70, 0x501F50, 0x501EE0}},
};
// The count fits only while each step has its one row. A step without a row would keep the address
// 0 that StylesOf starts from.
static_assert(std::size(styleRows) == styleCount);

// The column is 0 for build 100, 1 for 110 and 2 for 120, and it is not range-checked.
// StylesOf(1), for example, puts 0x501CB0 in the slot of Style::colour.
std::array<std::uint32_t, styleCount> StylesOf(std::size_t column) {
    std::array<std::uint32_t, styleCount> styles{};
    for (const StyleRow& row : styleRows) {
        // The enumerator's value is the array index, so the steps must number from 0 to styleCount
        // - 1 without gaps.
        styles[static_cast<std::size_t>(row.step)] = row.address[column];
    }
    return styles;
}

}  // namespace

// Designated initialisers must follow the order in which the struct declares its fields, and a
// field left out compiles without an error. A new address therefore has to be added to each of the
// three lists by hand.
VersionedAddresses AddressesOf(Build build) {
    switch (build) {
        case Build::v100:
        // An unknown build lands here as well, which is why the style column and the radar build
        // below are spelled out as those of build 100 instead of being derived from the argument.
        case Build::unknown:
            return {.clock = 0x885B48,
                    .vehiclePool = 0x9430DC,
                    .audio = 0x95CDBE,
                    .camera = 0x6FACF8,
                    .entityPosition = 0x4CBAC0,
                    .playerAccount = 0x4F36C0,
                    .setPedObjective = 0x4D83E0,
                    .pedPrepareOrder = 0x4D8DF0,
                    .rideModeSignal = 0x4ADAE0,
                    .playSound = 0x57CC20,
                    .setFadeColour = 0x46FD00,
                    .fade = 0x46B3A0,
                    .vehicleSetMissionFlag = 0x53C420,
                    .vehicleRelease = 0x41F820,
                    .teleportBegin = 0x4AD310,
                    .setHeading = 0x49FA00,
                    .teleportEnd = 0x4AD370,
                    .vehicleHandle = 0x4A1AC0,
                    .playerPed = 0x4A1150,
                    .pad = 0x492F60,
                    .helpText = 0x5051E0,
                    .printText = 0x500F50,
                    .runCommand = 0x439500,
                    .sceneStepA = 0x40A6D0,
                    .sceneStepB = 0x454060,
                    .paused = 0x8F5AE9,
                    .stauntonIslandOpen = 0x8E2A68,
                    .shoresideValeOpen = 0x8F4334,
                    .screenWidth = 0x8F4364,
                    .screenHeight = 0x8F4368,
                    .scriptSpace = 0x74B248,
                    .maxWantedLevel = 0x5F7714,
                    .controls = 0x8F43A4,
                    .padUpdate = 0x492720,
                    .capturePad = 0x583190,
                    .captureCallOffset = 0x31,
                    .style = StylesOf(0),
                    .radar = RadarAddressesOf(Build::v100)};
        // Nothing shifts evenly from build 100: clock lies 0x50 lower, vehiclePool 0x1B8 higher,
        // and camera and runCommand stay where they were.
        case Build::v110:
            return {.clock = 0x885AF8,
                    .vehiclePool = 0x943294,
                    .audio = 0x95CF76,
                    .camera = 0x6FACF8,
                    .entityPosition = 0x4CBB60,
                    .playerAccount = 0x4F3770,
                    .setPedObjective = 0x4D8480,
                    .pedPrepareOrder = 0x4D8E90,
                    .rideModeSignal = 0x4ADBD0,
                    .playSound = 0x57CF70,
                    .setFadeColour = 0x46FCE0,
                    .fade = 0x46B370,
                    .vehicleSetMissionFlag = 0x53C660,
                    .vehicleRelease = 0x41F820,
                    .teleportBegin = 0x4AD400,
                    .setHeading = 0x49FAF0,
                    .teleportEnd = 0x4AD460,
                    .vehicleHandle = 0x4A1BB0,
                    .playerPed = 0x4A1240,
                    .pad = 0x493020,
                    .helpText = 0x5052C0,
                    .printText = 0x501030,
                    .runCommand = 0x439500,
                    .sceneStepA = 0x40A6D0,
                    .sceneStepB = 0x454060,
                    .paused = 0x8F5B9D,
                    .stauntonIslandOpen = 0x8E2A18,
                    .shoresideValeOpen = 0x8F43E8,
                    .screenWidth = 0x8F4418,
                    .screenHeight = 0x8F441C,
                    .scriptSpace = 0x74B248,
                    .maxWantedLevel = 0x5F74FC,
                    .controls = 0x8F4458,
                    .padUpdate = 0x4927E0,
                    .capturePad = 0x5834D0,
                    .captureCallOffset = 0x52,
                    .style = StylesOf(1),
                    .radar = RadarAddressesOf(Build::v110)};
        // Most data addresses, such as clock and camera, lie 0x10140 above those of build 110, but
        // maxWantedLevel moved by 0xCFF8, so even here a new address cannot be had by adding a
        // constant.
        case Build::v120:
            return {.clock = 0x895C38,
                    .vehiclePool = 0x9533D4,
                    .audio = 0x96D0B6,
                    .camera = 0x70AE38,
                    .entityPosition = 0x4CBAF0,
                    .playerAccount = 0x4F3700,
                    .setPedObjective = 0x4D8410,
                    .pedPrepareOrder = 0x4D8E20,
                    .rideModeSignal = 0x4ADB60,
                    .playSound = 0x57CE70,
                    .setFadeColour = 0x46FCE0,
                    .fade = 0x46B370,
                    .vehicleSetMissionFlag = 0x53C610,
                    .vehicleRelease = 0x41F820,
                    .teleportBegin = 0x4AD390,
                    .setHeading = 0x49FA80,
                    .teleportEnd = 0x4AD3F0,
                    .vehicleHandle = 0x4A1B40,
                    .playerPed = 0x4A11D0,
                    .pad = 0x492FB0,
                    .helpText = 0x505250,
                    .printText = 0x500FC0,
                    .runCommand = 0x439500,
                    .sceneStepA = 0x40A6D0,
                    .sceneStepB = 0x454060,
                    .paused = 0x905CDD,
                    .stauntonIslandOpen = 0x8F2B58,
                    .shoresideValeOpen = 0x904528,
                    .screenWidth = 0x904558,
                    .screenHeight = 0x90455C,
                    .scriptSpace = 0x75B388,
                    .maxWantedLevel = 0x6044F4,
                    .controls = 0x904598,
                    .padUpdate = 0x492770,
                    .capturePad = 0x5833C0,
                    .captureCallOffset = 0x4E6,
                    .style = StylesOf(2),
                    .radar = RadarAddressesOf(Build::v120)};
    }
    // As in SitesOf, only a value outside the enumeration gets this far, and it receives no
    // build's addresses.
    return {};
}

}  // namespace e2e
