#include "HostLayout.h"

namespace e2e {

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

std::vector<Site> SitesOf(Build build) {
    using enum SiteEvent;
    switch (build) {
        case Build::v100:
        case Build::unknown:
            return {{PedCache, 0x582E6C}, {Reset, 0x453B43}, {Reset, 0x48C26B},
                    {Reset, 0x48C575},    {Draw, 0x48E420},  {Process, 0x48E49B}};
        case Build::v110:
            return {{PedCache, 0x5831AC}, {Reset, 0x453B43}, {Reset, 0x48C35B},
                    {Reset, 0x48C675},    {Draw, 0x48E4E0},  {Process, 0x48E55B}};
        case Build::v120:
            return {{PedCache, 0x58309C}, {Reset, 0x453B43}, {Reset, 0x48C2EB},
                    {Reset, 0x48C605},    {Draw, 0x48E470},  {Process, 0x48E4EB}};
    }
    return {};
}

VersionedAddresses AddressesOf(Build build) {
    switch (build) {
        case Build::v100:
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
                    .vehicleHandle = 0x4A1AC0};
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
                    .vehicleHandle = 0x4A1BB0};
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
                    .vehicleHandle = 0x4A1B40};
    }
    return {};
}

}  // namespace e2e
