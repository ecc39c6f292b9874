// The input map as the player meets it: every action's keys by virtual-key code, its
// controller input by default (a button by number, or a direction of the d-pad, the hat), its
// gate and whether it stamps. The codes below are written out here, not taken from the
// service, so that a slip in any one of them fails: a dead key or pad button is otherwise only
// found by a player.

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using host::HostAddress;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Calls = std::vector<std::string>;

constexpr std::uint8_t poison = 0xEE;

struct Action {
    const char* name;
    bool riding;    // pedState 44 (else 1, on foot)
    bool menuOpen;  // the action needs the menu open
    std::vector<int> keys;
    std::uint8_t padInput;  // 1 to 16 a button, 17 to 20 the d-pad up, down, left, right
    bool whileHeld;         // the input counts while held, not only as it goes down
    std::uint32_t threshold;
    bool stamps;
    // What the host sees when the action acts: its calls, the cursor after it, and one cab
    // field written (offset 0: none) with its width in bytes.
    Calls calls;
    std::int8_t cursorAfter;
    std::uint32_t cabOffset;
    std::uint32_t cabWidth;
    std::int32_t cabValue;
};

// The map, one action a row: keys, pad input, gate and stamp, then what the host sees.
// clang-format off
const Action inputMap[] = {
    {"hail",        false, false, {0x45},       7,  false, 250, true,
     {"HostPedPrepareOrder(player)", "HostSetPedObjective(player, 14, cab)"}, 5, 0x15B, 1, 5},
    {"menu",        true,  false, {0x26, 0x57}, 17, false, 350, true,
     {"HostPlaySound(160, 0)"}, 5, 0, 0, 0},
    {"cursorLeft",  true,  true,  {0x25, 0x41}, 19, true,  250, true,
     {"HostPlaySound(160, 0)"}, 4, 0, 0, 0},
    {"cursorRight", true,  true,  {0x27, 0x44}, 20, true,  250, true,
     {"HostPlaySound(160, 0)"}, 6, 0, 0, 0},
    {"confirm",     true,  true,  {0x28, 0x53}, 18, false, 250, true,
     {"HostHelpText(\"You don't have enough money for: Salvatore's Gentlemen's Club "
      "(Portland)\", 1)"}, 5, 0, 0, 0},
    {"skip",        true,  false, {0x47},       3,  false, 500, true,
     {"ScriptCommand(B4 01 01 00 00 00 00 01 00 00 00 00)", "HostSetFadeColour(0, 0, 0)",
      "HostFade(0.5, 0)"}, 5, 0, 0, 0},
    {"hold",        true,  false, {0x20},       1,  false, 250, true,  {}, 5, 0x15B, 1, 5},
    {"rideKey1",    true,  false, {0x31, 0x61}, 0,  false, 500, false, {}, 5, 0x224, 4, 2},
    {"rideKey2",    true,  false, {0x32, 0x62}, 0,  false, 500, false, {}, 5, 0x224, 4, 1},
};
// clang-format on

enum class Pad : std::uint8_t { none, pressed, held, released };

struct Trigger {
    const Action* action;
    int key;  // 0: the pad
    Pad pad;
};

void PrintTo(const Trigger& t, std::ostream* os) {
    *os << t.action->name;
    if (t.key != 0) {
        *os << " key 0x" << std::hex << t.key << std::dec;
    } else {
        *os << " pad input " << static_cast<int>(t.action->padInput) << " "
            << (t.pad == Pad::pressed ? "pressed"
                : t.pad == Pad::held  ? "held"
                                      : "released");
    }
}

std::vector<Trigger> AllTriggers() {
    std::vector<Trigger> all;
    for (const Action& a : inputMap) {
        for (int k : a.keys) all.push_back({&a, k, Pad::none});
        if (a.padInput != 0) {
            for (Pad p : {Pad::pressed, Pad::held, Pad::released}) all.push_back({&a, 0, p});
        }
    }
    return all;
}

std::string TriggerName(const ::testing::TestParamInfo<Trigger>& info) {
    const Trigger& t = info.param;
    std::string name = t.action->name;
    if (t.key != 0) {
        char code[16];
        std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(t.key));
        return name + "_key" + code;
    }
    switch (t.pad) {
        case Pad::pressed:
            return name + "_padPressed";
        case Pad::held:
            return name + "_padHeld";
        case Pad::released:
            return name + "_padReleased";
        case Pad::none:
            break;
    }
    return name;
}

// A player riding a cab 50 units from the origin (the skip's target after a reset), or on
// foot 5 units from it; no money, so that a confirm is refused with a message that names
// the entry under the cursor, 5, and touches nothing else.
class InputMapTest : public sim::TaxiTest, public ::testing::WithParamInterface<Trigger> {
  protected:
    InputMapTest() {
        const Action& a = *GetParam().action;
        host.AddPlayer(0, a.riding ? 44 : 1);
        host.SetPosition(host.playerPed, {30, 45, 0});
        host.MakePool(1);
        cab = host.AddCab(0, "cab", {30, 40, 0});
        Reset();
        state.playerPed = host.playerPed;
        if (a.riding) {
            Held(cab);
            host.Poke(cab, host::Field<std::uint8_t>{0x15A}, std::uint8_t{11});
        }
        state.selectedIndex = 5;
        if (a.menuOpen) {
            state.destinationLabel.text.Assign(catalogue[5].name);
            state.destinationLabel.durationMs = 100000;
            state.destinationLabel.visible = true;
        }
        if (a.cabOffset != 0) {
            for (std::uint32_t i = 0; i < a.cabWidth; ++i) {
                host.Poke(cab, host::Field<std::uint8_t>{a.cabOffset + i}, poison);
            }
        }
    }
    // Before the frame at the threshold: a pressed input is still up, a held or released one
    // already down; before the frame after it, a released input is up again.
    void PressBefore() {
        const Trigger& t = GetParam();
        if (t.key != 0) host.SetKey(t.key, true);
        if (t.pad != Pad::none) host.SetPadInput(t.action->padInput, t.pad != Pad::pressed);
    }
    void PressNow() {
        const Trigger& t = GetParam();
        if (t.pad != Pad::none) host.SetPadInput(t.action->padInput, t.pad != Pad::released);
    }
    bool ShouldAct() const {
        const Trigger& t = GetParam();
        if (t.key != 0) return true;
        if (t.pad == Pad::pressed) return true;
        // Only the cursor's inputs count while held.
        return t.pad == Pad::held && t.action->whileHeld;
    }
    std::int32_t CabField() {
        const Action& a = *GetParam().action;
        return a.cabWidth == 4 ? host.Peek(cab, host::Field<std::int32_t>{a.cabOffset})
                               : host.Peek(cab, host::Field<std::uint8_t>{a.cabOffset});
    }
    std::int32_t Poisoned() const {
        return GetParam().action->cabWidth == 4 ? static_cast<std::int32_t>(0xEEEEEEEEu) : poison;
    }
    void ExpectIdle(const std::string& when) {
        const Action& a = *GetParam().action;
        EXPECT_THAT(host.TakeCalls(), IsEmpty()) << when;
        EXPECT_EQ(state.lastInputTime, 10000u) << when;
        EXPECT_EQ(state.selectedIndex, 5) << when;
        EXPECT_EQ(state.destinationLabel.visible, a.menuOpen) << when;
        if (a.cabOffset != 0) {
            EXPECT_EQ(CabField(), Poisoned()) << when;
        }
    }

    HostAddress cab = host::none;
};

TEST_P(InputMapTest, TheTriggerActsOnlyOnceMoreThanItsThresholdHasPassed) {
    const Action& a = *GetParam().action;
    state.lastInputTime = 10000;
    state.inputStamped = true;
    host.TakeCalls();
    PressBefore();

    Frame(10000 + a.threshold);
    ExpectIdle("at the threshold");

    const std::uint32_t now = 10000 + a.threshold + 1;
    PressNow();
    Frame(now);
    if (!ShouldAct()) {
        ExpectIdle("past the threshold");
        return;
    }
    EXPECT_THAT(host.TakeCalls(), ElementsAreArray(a.calls));
    EXPECT_EQ(state.lastInputTime, a.stamps ? now : 10000u);
    EXPECT_EQ(state.selectedIndex, a.cursorAfter);
    if (a.cabOffset != 0) {
        EXPECT_EQ(CabField(), a.cabValue);
    }
    if (std::string(a.name) == "menu") {
        EXPECT_TRUE(state.destinationLabel.visible);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTrigger, InputMapTest, ::testing::ValuesIn(AllTriggers()),
                         TriggerName);

}  // namespace
}  // namespace taxi
