// Faults the randomized soak found, each kept as the story that shows it.

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

constexpr const char* controlOff = "ScriptCommand(B4 01 01 00 00 00 00 01 00 00 00 00)";
constexpr const char* controlOn = "ScriptCommand(B4 01 01 00 00 00 00 01 01 00 00 00)";

class SoakRegressionTest : public sim::TaxiTest {
  protected:
    SoakRegressionTest() {
        host.AddPlayer(1000, pedstate::onFoot);
        host.SetPosition(host.playerPed, {761, -395.75f, 15.43f});
        host.MakePool(3);
        cab = host.AddCab(1, "cab", {761, -398.75f, 15.43f});
        Reset();
    }
    host::HostAddress cab;
};

// Soak seed 1, frame 345: a skip with no trip under way, the player seen on foot before the
// fade-in and before the on-foot timeout, and a hail that finds no cab. The hail set `taxi`
// to none with the skip still pending, so nothing could fade the screen back in or give the
// controls back: the player was left on a black screen.
TEST_F(SoakRegressionTest, OnFootDuringASkipWithoutATripTheScreenAndControlsComeBack) {
    FrameWithKey(1000, key::hail);
    ASSERT_EQ(state.taxi, cab);
    host.Poke(host.playerPed, host::ped::pedState, pedstate::riding);
    Frame(1500);
    host.TakeCalls();
    FrameWithKey(2000, key::skip);  // no trip: the cab is far from (0, 0, 0)
    ASSERT_THAT(host.TakeCalls(),
                ElementsAre(controlOff, "HostSetFadeColour(0, 0, 0)", "HostFade(0.5, 0)"));

    // Out of the cab before the move, the cab out of reach, the hail key down.
    host.Poke(host.playerPed, host::ped::pedState, pedstate::onFoot);
    host.SetPosition(host.playerPed, {861, -395.75f, 15.43f});
    FrameWithKey(2400, key::hail);

    const std::vector<std::string> calls = host.TakeCalls();
    ASSERT_GE(calls.size(), 3u) << "the screen stays dark and the controls stay off";
    EXPECT_THAT(std::vector(calls.begin(), calls.begin() + 3),
                ElementsAre("HostSetFadeColour(0, 0, 0)", "HostFade(2, 1)", controlOn));
    EXPECT_THAT(calls, Contains("HostVehicleSetMissionFlag(cab, 0)")) << "the cab is let go";
    EXPECT_EQ(state.taxi, host::none);
    EXPECT_FALSE(state.fadeInPending);
    EXPECT_FALSE(state.skipActive);
}

}  // namespace
}  // namespace taxi
