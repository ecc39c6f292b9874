// The key map: the default keys, and a service that acts on the keys of the map it was given
// and on no others.

#include <initializer_list>

#include "settings/KeyNames.h"
#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using ::testing::ElementsAre;

ActionKeys Keys(std::initializer_list<int> codes) {
    ActionKeys keys;
    for (int code : codes) keys.Add(static_cast<std::uint8_t>(code));
    return keys;
}

TEST(KeyMap, TheDefaultsAreTheInputMapsKeysInItsOrder) {
    const KeyMap map = DefaultKeyMap();
    EXPECT_EQ(map[Action::Hail], Keys({0x45}));
    EXPECT_EQ(map[Action::Menu], Keys({0x26, 0x57}));
    EXPECT_EQ(map[Action::CursorLeft], Keys({0x25, 0x41}));
    EXPECT_EQ(map[Action::CursorRight], Keys({0x27, 0x44}));
    EXPECT_EQ(map[Action::Confirm], Keys({0x28, 0x53}));
    EXPECT_EQ(map[Action::Skip], Keys({0x47}));
    EXPECT_EQ(map[Action::Hold], Keys({0x20}));
    EXPECT_EQ(map[Action::RideKey1], Keys({0x31, 0x61}));
    EXPECT_EQ(map[Action::RideKey2], Keys({0x32, 0x62}));
}

TEST(KeyMap, AnActionHoldsEachKeyOnceAndAtMostFour) {
    ActionKeys keys;
    EXPECT_TRUE(keys.Add(0x45));
    EXPECT_FALSE(keys.Add(0x45));
    EXPECT_TRUE(keys.Add(0x46));
    EXPECT_TRUE(keys.Add(0x47));
    EXPECT_TRUE(keys.Add(0x48));
    EXPECT_FALSE(keys.Add(0x49));
    EXPECT_EQ(keys, Keys({0x45, 0x46, 0x47, 0x48}));
}

// Every action on a key of its own that no default uses: the defaults do nothing any more,
// the new keys do what the defaults did.
class RemappedKeysTest : public sim::SimTest {
  protected:
    static constexpr int newKey[actionCount] = {0x70, 0x71, 0x72, 0x73, 0x74,
                                                0x75, 0x76, 0x77, 0x78};  // F1..F9
    static KeyMap Remapped() {
        KeyMap map;
        for (Action action : allActions) {
            map[action] = Keys({newKey[static_cast<std::size_t>(action)]});
        }
        return map;
    }

    RemappedKeysTest() {
        host.AddPlayer(100);
        host.MakePool(1);
        cab = host.AddCab(0, "cab", {1, 0, 0});
    }

    // A fresh ride record for the action: the player on foot for the hail, in the cab with
    // the menu open (cursor, confirm) or a destination far off (skip) for the others.
    void Prepare(Action action, std::uint32_t clock) {
        state = TaxiState{};
        host.Poke(host.playerPed, host::ped::pedState,
                  action == Action::Hail ? pedstate::onFoot : pedstate::riding);
        host.Poke(cab, host::vehicle::rideSetting, std::int32_t{0});
        if (action != Action::Hail) sim::HoldInState(host, state, cab);
        state.tripTarget = {500, 0, 0};
        if (action == Action::CursorLeft || action == Action::CursorRight ||
            action == Action::Confirm) {
            state.destinationLabel.visible = true;
            state.destinationLabel.startTime = clock;
            state.destinationLabel.durationMs = 10000;
        }
    }

    // Whether the action did its work: a stamp, or for the ride keys their setting.
    bool Acted(Action action, std::uint32_t clock) {
        if (action == Action::RideKey1) return host.Peek(cab, host::vehicle::rideSetting) == 2;
        if (action == Action::RideKey2) return host.Peek(cab, host::vehicle::rideSetting) == 1;
        return state.lastInputTime == clock;
    }

    void Press(int key, std::uint32_t clock) {
        host.SetKey(key, true);
        host.clock = clock;
        events.Raise(host::HostEvent::PedCache);
        events.Raise(host::HostEvent::Process);
        host.SetKey(key, false);
    }

    host::HostAddress cab = host::none;
    sim::RecordingSeam events;
    TaxiState state;
    const DestinationCatalogue catalogue;
    TaxiManager taxi{host, state, events, catalogue, Remapped()};
};

TEST_F(RemappedKeysTest, EachActionAnswersItsNewKeyAndNotItsDefaults) {
    const KeyMap defaults = DefaultKeyMap();
    std::uint32_t clock = 10000;
    for (Action action : allActions) {
        for (std::uint8_t old : defaults[action]) {
            Prepare(action, clock += 1000);
            Press(old, clock);
            EXPECT_FALSE(Acted(action, clock))
                << settings::ActionName(action) << " still answers its default "
                << settings::KeyName(old);
        }
        Prepare(action, clock += 1000);
        Press(newKey[static_cast<std::size_t>(action)], clock);
        EXPECT_TRUE(Acted(action, clock))
            << settings::ActionName(action) << " does not answer its new key";
    }
}

TEST_F(RemappedKeysTest, AnActionWithoutKeysStillAnswersItsPadButton) {
    KeyMap map = Remapped();
    map[Action::Hold] = ActionKeys{};
    TaxiState noKeyState;
    sim::RecordingSeam noKeyEvents;
    TaxiManager noKeyTaxi(host, noKeyState, noKeyEvents, catalogue, map);
    sim::HoldInState(host, noKeyState, cab);
    host.Poke(host.playerPed, host::ped::pedState, pedstate::riding);

    host.SetKey(0x76, true);
    host.SetKey(key::hold, true);
    host.clock = 5000;
    noKeyEvents.Raise(host::HostEvent::PedCache);
    noKeyEvents.Raise(host::HostEvent::Process);
    EXPECT_EQ(noKeyState.lastInputTime, 0u) << "no key holds the cab";
    host.SetKey(0x76, false);
    host.SetKey(key::hold, false);

    host.SetButton(1, true);
    host.clock = 6000;
    noKeyEvents.Raise(host::HostEvent::PadCapture, host.CaptureDevice());
    noKeyEvents.Raise(host::HostEvent::Process);
    EXPECT_EQ(noKeyState.lastInputTime, 6000u) << "the pad button holds the cab";
    EXPECT_EQ(host.Peek(cab, host::vehicle::holdMode), 5);
}

TEST_F(RemappedKeysTest, AnyOfAnActionsKeysActs) {
    KeyMap map = DefaultKeyMap();
    // Four keys, the most an action holds, with the highest code last: each one alone hails.
    map[Action::Hail] = Keys({0x51, 0x01, 0x45, 0xFE});
    TaxiState hailState;
    sim::RecordingSeam hailEvents;
    TaxiManager hailTaxi(host, hailState, hailEvents, catalogue, map);
    host.Poke(host.playerPed, host::ped::pedState, pedstate::onFoot);
    for (int key : {0x51, 0x01, 0x45, 0xFE}) {
        hailState = TaxiState{};
        host.SetKey(key, true);
        host.clock = 20000;
        hailEvents.Raise(host::HostEvent::PedCache);
        hailEvents.Raise(host::HostEvent::Process);
        host.SetKey(key, false);
        EXPECT_EQ(hailState.taxi, cab)
            << settings::KeyName(static_cast<std::uint8_t>(key)) << " hails";
        EXPECT_THAT(host.calls, ElementsAre("HostPedPrepareOrder(player)",
                                            "HostSetPedObjective(player, 14, cab)"));
        host.calls.clear();
    }
}

}  // namespace
}  // namespace taxi
