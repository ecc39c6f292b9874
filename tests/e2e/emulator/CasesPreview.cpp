// What the player sees of the two timed texts, recorded for the preview pictures: the real
// plug-in on build 100 with the destination label and the fare notice both visible, drawn on
// four screen sizes, once before the first game start (reference height 1080) and once after
// it (reference height 900). The records file holds one block per screen:
//
//   screen <width> <height> <name>
//   note <what the screen shows>
//   step <address> [args]      every style step since the previous print, in call order
//   print <x> <y> <text>
//
//   HostLoader.exe preview_records <plug-in path> <records file>

#include <fstream>

#include "World.h"

namespace {

using namespace e2e;

constexpr const char* safehouse = "Portland Safehouse (Portland)";
constexpr Position safehouseAt{840.85f, -298.32f, 4.62f};

struct Screen {
    std::int32_t width;
    std::int32_t height;
};
constexpr Screen screens[]{{1920, 1080}, {1280, 720}, {800, 600}, {1080, 1920}};

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    for (const std::string& seen : calls) {
        if (seen == call) return true;
    }
    return false;
}

// From the hail to a trip charged on arrival, then the menu opened again: afterwards both
// texts are visible. The menu opens on the last trip's destination, which is entry 0 after a
// reset, and the confirm takes the cursor's entry, also 0: every trip goes to the safehouse.
void RideAndOpenMenu(Run& run, const World& world, std::uint32_t& clock) {
    HostProcess& host = run.host;
    host.SetPosition(world.cab, {3, 4, 0});
    Poke<std::int32_t>(host.player + at::pedState, 1);
    FrameAt(run, clock += 1000, vk::hail);
    run.Require(Has(Seen(run), "HostSetPedObjective(player, 14, cab)"), "the cab is hailed");
    Poke<std::int32_t>(host.player + at::pedState, 44);
    FrameAt(run, clock += 500);
    FrameAt(run, clock += 500, vk::menu);
    run.Require(Has(Seen(run), "HostPlaySound(audio, 160, 0)"), "the menu opens");
    FrameAt(run, clock += 300, vk::confirm);
    run.Require(Has(Seen(run), "HostVehicleSetMissionFlag(cab, 1)"), "the trip starts");

    const std::int32_t moneyBefore = Money(run);
    host.SetPosition(world.cab, safehouseAt);
    Poke<std::uint8_t>(world.cab + at::driveStatus, 0);
    // Past the trip label's 5000 ms, so that the menu key opens the menu rather than closing it.
    FrameAt(run, clock += 6000);
    run.Require(Money(run) < moneyBefore, "the arrival charges the fare");
    FrameAt(run, clock += 500, vk::menu);
    run.Require(Has(Seen(run), "HostPlaySound(audio, 160, 0)"), "the menu opens after the trip");
}

// Raises the draw event on each screen size and writes one block per screen.
void DrawScreens(Run& run, const std::string& when, const std::string& note, std::string& out) {
    HostProcess& host = run.host;
    for (const Screen& screen : screens) {
        const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
        const std::string name = size + "-" + when;
        host.SetScreen(screen.width, screen.height);
        host.ClearLog();
        host.ClearTextRecords();
        run.CallSite(host.SiteIndex(SiteEvent::Draw));

        // Both texts, the label first, each after its ten style steps; nothing else.
        const std::vector<std::string>& records = host.TextRecords();
        std::vector<std::string> prints;
        for (const std::string& record : records) {
            if (record.rfind("print ", 0) == 0) prints.push_back(record);
        }
        run.CheckEqual(records.size(), std::size_t{22}, name + ": two prints of ten steps each");
        run.CheckEqual(host.HostCalls().size(), records.size(),
                       name + ": the draw makes no host call but the texts'");
        run.Require(prints.size() == 2, name + ": both texts are printed");
        run.Check(prints[0].ends_with(std::string(" ") + safehouse),
                  name + ": the label comes first: " + prints[0]);
        run.Check(prints[1].find(" Cab fare $") != std::string::npos,
                  name + ": the fare notice comes second: " + prints[1]);

        out += "screen " + std::to_string(screen.width) + " " + std::to_string(screen.height) +
               " " + name + "\n";
        out += "note " + note + "\n";
        for (const std::string& record : records) out += record + "\n";
    }
}

}  // namespace

E2E_CASE(preview_records, fullImage) {
    run.Require(run.Arguments().size() == 1,
                "usage: HostLoader.exe preview_records <plug-in path> <records file>");
    const World world = StreetScene(run, Build::v100, {0, 0, 0}, {3, 4, 0});
    run.LoadPlugin();
    std::uint32_t clock = 1000;
    std::string out;

    // No reset event yet: the label is laid out against the reference height 1080.
    RideAndOpenMenu(run, world, clock);
    DrawScreens(run, "first-start", "before the first game start (reference height 1080)", out);
    run.Check(out.find("step 0x501B80 0.75 1.25\nstep 0x501DA0\nstep 0x501E70 1\n"
                       "step 0x501DE0 0 0 0 255\nstep 0x501DB0 0\n"
                       "step 0x501BD0 232 156 38 255\nprint 25 815 Portland Safehouse") !=
                  std::string::npos,
              "before the first game start the label on 1920 x 1080 stands at (25, 815) at "
              "scale (0.75, 1.25) in the default colour");

    run.GameStart();
    RideAndOpenMenu(run, world, clock);
    DrawScreens(run, "after-reset", "after the first game start (reference height 900)", out);
    run.UnloadPlugin();

    std::ofstream file(run.Arguments()[0], std::ios::binary | std::ios::trunc);
    file << out;
    file.close();
    run.Require(file.good(), "write the records to " + run.Arguments()[0]);
    std::string written = std::to_string(std::size(screens) * 2);
    run.Say(written.append(" screens recorded in ").append(run.Arguments()[0]));
}
