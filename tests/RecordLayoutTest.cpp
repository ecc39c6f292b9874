// The host's record layouts, held to the bytes. Every record of the scene maps only the
// fields the service may touch, each exactly as wide as the host has it: a read or a write at
// any other offset, or one wider than its field, is a fault of the simulated host. A whole
// ride then shows, step by step, which field bytes the service wrote and to what.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/sim/TaxiFixture.h"

namespace taxi {
namespace {

using host::HostAddress;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Ranges = std::vector<sim::SimHost::ByteRange>;

// The layouts, offset and width of every field.
const Ranges pedFields = {{0x5C, 2}, {0x224, 4}, {0x2C0, 4}, {0x310, 4}, {0x53C, 4}};
const Ranges subRecordFields = {{0x18, 4}};
// 0x159 and 0x15A are one range: the ride's end writes both as one 16-bit value.
const Ranges vehicleFields = {
    {0, 4},     {0x5C, 2},  {0x14C, 4}, {0x159, 2}, {0x15B, 1}, {0x15C, 4}, {0x164, 1},
    {0x168, 4}, {0x16C, 4}, {0x170, 4}, {0x1A4, 4}, {0x1A8, 4}, {0x1AC, 4}, {0x1B0, 4},
    {0x1B4, 4}, {0x1B8, 4}, {0x1BC, 4}, {0x1C0, 4}, {0x1C4, 4}, {0x1F7, 1}, {0x224, 4}};
const Ranges accountFields = {{0xAC, 4}};
const Ranges poolFields = {{0, 4}, {4, 4}, {8, 4}};
// The controls manager: the device state the capture wrote last, at 0x114, of which the
// service reads the hat and the sixteen buttons in one read (the other three hats lie between
// them), and the state before it at 0x4, which only the host's capture writes.
const Ranges controlsFields = {{0x24, 4}, {0x34, 16}, {0x134, 0x20}};
constexpr std::uint32_t slotStride = 0x5A8;
// The fields the service writes in the cab; filled with a marker before each step so that
// every byte it writes shows, even one that writes the value already there.
const Ranges cabWritten = {{0x14C, 4}, {0x159, 2}, {0x15B, 1}, {0x15C, 4}, {0x164, 1},
                           {0x168, 4}, {0x16C, 4}, {0x170, 4}, {0x224, 4}};
constexpr std::uint8_t marker = 0xEE;

template <class T>
std::vector<std::uint8_t> BytesOf(T value) {
    std::vector<std::uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// "0x15B 05": a field's offset and all its bytes, as the diff below reports them.
std::string Field(std::uint32_t offset, const std::vector<std::uint8_t>& bytes) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(offset));
    std::string out = text;
    for (std::uint8_t b : bytes) {
        std::snprintf(text, sizeof text, " %02X", static_cast<unsigned>(b));
        out += text;
    }
    return out;
}

class RecordLayoutTest : public sim::TaxiTest {
  protected:
    RecordLayoutTest() {
        player = host.MapFields("player", 0x540, pedFields);
        subRecord = host.MapFields("player sub-record", 0x1C, subRecordFields);
        account = host.MapFields("player account", 0xB0, accountFields);
        driver = host.MapFields("driver", 0x540, pedFields);
        passenger = host.MapFields("passenger", 0x540, pedFields);
        // Three slots 0x5A8 bytes apart: a car that is no cab, a free slot of which no byte
        // is mapped, and the cab.
        Ranges slotFields = vehicleFields;
        for (const auto& r : vehicleFields) {
            slotFields.push_back({2 * slotStride + r.offset, r.size});
        }
        slots = host.MapFields("pool slots", 3 * slotStride, slotFields);
        car = slots;
        cab = slots + 2 * slotStride;
        host.Name(car, "car");
        host.Name(cab, "cab");
        flags = host.Map("pool flags", 3);
        pool = host.MapFields("vehicle pool", 12, poolFields);
        host.controls = host.MapFields("controls", 0x224, controlsFields);

        host.playerPed = player;
        host.SetAccount(player, account);
        host.SetPoolRecord(pool);
        host.SetHandle(cab, 1);
        host.SetPosition(player, {761, -395.75f, 15.43f});
        host.SetPosition(cab, {761, -398.75f, 15.43f});  // 300 units west of entry 2
        host.SetPosition(car, {761, -396.75f, 15.43f});
        host.SetPosition(driver, {});
        host.SetPosition(passenger, {});

        Poke<std::int32_t>(player, 0x224, 1);
        Poke<std::uint32_t>(player, 0x53C, subRecord);
        Poke<std::int32_t>(account, 0xAC, 1000);
        Poke<std::uint16_t>(driver, 0x5C, 7);
        Poke<std::int32_t>(driver, 0x224, 44);
        Poke<float>(driver, 0x2C0, 2.0f);
        Poke<std::uint16_t>(passenger, 0x5C, 20);
        Poke<std::uint32_t>(pool, 0, slots);
        Poke<std::uint32_t>(pool, 4, flags);
        Poke<std::int32_t>(pool, 8, 3);
        Poke<std::uint8_t>(flags, 0, 0x7F);  // only bit 7 marks a slot free
        Poke<std::uint8_t>(flags, 1, 0x80);
        Poke<std::uint8_t>(flags, 2, 0x00);
        Poke<std::uint16_t>(car, 0x5C, 90);
        Poke<std::uint16_t>(cab, 0x5C, 110);
        Poke<std::uint32_t>(cab, 0x1A4, driver);
        Poke<std::uint32_t>(cab, 0x1A8, passenger);
        Reset();
    }

    template <class T>
    void Poke(HostAddress record, std::uint32_t offset, T value) {
        host.Poke(record, host::Field<T>{offset}, value);
    }
    template <class T>
    T Peek(HostAddress record, std::uint32_t offset) {
        return host.Peek(record, host::Field<T>{offset});
    }
    // A controller input by its number: a button, or 17 to 20, the d-pad up, down, left, right.
    // Let go, it is captured up at once, so that the next frame with it down is a press.
    void Pad(std::uint8_t input, bool down) {
        host.SetPadInput(input, down);
        if (!down) PadUpdate();
    }

    using Snapshot = std::map<std::uint32_t, std::vector<std::uint8_t>>;
    Snapshot Take(HostAddress record, const Ranges& ranges) {
        Snapshot s;
        for (const auto& r : ranges) s[r.offset] = host.PeekBytes(record + r.offset, r.size);
        return s;
    }
    // Every field whose bytes differ from before, with all its bytes now, by offset.
    std::vector<std::string> Changed(HostAddress record, const Ranges& ranges,
                                     const Snapshot& before) {
        std::vector<std::string> changed;
        for (const auto& [offset, bytes] : Take(record, ranges)) {
            if (bytes != before.at(offset)) changed.push_back(Field(offset, bytes));
        }
        return changed;
    }
    void MarkCab(std::uint8_t flagsByte) {
        for (const auto& r : cabWritten) {
            for (std::uint32_t i = 0; i < r.size; ++i) Poke(cab, r.offset + i, marker);
        }
        Poke(cab, 0x1F7, flagsByte);
        cabBefore = Take(cab, vehicleFields);
    }
    std::vector<std::string> CabChanges() { return Changed(cab, vehicleFields, cabBefore); }

    HostAddress player, subRecord, account, driver, passenger, slots, car, cab, flags, pool;
    Snapshot cabBefore;
};

TEST_F(RecordLayoutTest, ARideByThePadWritesExactlyTheFieldsOfTheLayout) {
    const Snapshot playerBefore = Take(player, pedFields);
    const Snapshot driverBefore = Take(driver, pedFields);
    const Snapshot passengerBefore = Take(passenger, pedFields);
    const Snapshot carBefore = Take(car, vehicleFields);

    // Hail: button 7.
    MarkCab(0x81);
    Pad(7, true);
    Frame(1000);
    Pad(7, false);
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostSetPedObjective(passenger, 13, cab)",
                            "HostPedPrepareOrder(player)", "HostSetPedObjective(player, 14, cab)"));
    EXPECT_THAT(CabChanges(),
                ElementsAre(Field(0x14C, BytesOf<std::uint32_t>(1000)), Field(0x159, {marker, 11}),
                            Field(0x15B, {5}), Field(0x15C, BytesOf<std::uint32_t>(3500)),
                            Field(0x164, {0})));

    // Riding: menu (d-pad up), two steps right, one left, one right, confirm (d-pad down).
    Poke<std::int32_t>(player, 0x224, 44);
    Frame(1500);
    MarkCab(0xFF);
    std::uint32_t clock = 1500;
    for (std::uint8_t input : {17, 20, 20, 19, 20}) {
        Pad(input, true);
        Frame(clock += 400);
        Pad(input, false);
    }
    EXPECT_EQ(state.selectedIndex, 2);
    EXPECT_THAT(CabChanges(), IsEmpty()) << "the menu writes nothing";
    host.TakeCalls();
    Pad(18, true);
    Frame(clock += 400);
    Pad(18, false);
    EXPECT_THAT(
        host.TakeCalls(),
        ElementsAre("HostPlaySound(160, 0)", "ScriptCommand(66 04 01 01 00 00 00 01 01 00 00 00)",
                    "ScriptCommand(C2 02 01 01 00 00 00 06 50 42 06 14 E7 06 F6 00)",
                    "HostVehicleSetMissionFlag(cab, 1)"));
    EXPECT_THAT(CabChanges(),
                ElementsAre(Field(0x159, {2, marker}), Field(0x164, {25}),
                            Field(0x168, BytesOf(1061.0f)), Field(0x16C, BytesOf(-398.75f)),
                            Field(0x170, BytesOf(15.43f)), Field(0x1F7, {0xBF})));

    // Hold (button 1), then ride key 1, then ride key 2.
    MarkCab(0xBF);
    Pad(1, true);
    Frame(clock += 400);
    Pad(1, false);
    EXPECT_THAT(CabChanges(), ElementsAre(Field(0x14C, BytesOf(clock)), Field(0x159, {marker, 11}),
                                          Field(0x15B, {5}), Field(0x15C, BytesOf(clock + 2500)),
                                          Field(0x164, {0})));
    for (const auto& [key, value] : {std::pair{0x31, 2}, std::pair{0x32, 1}}) {
        MarkCab(0xBF);
        FrameWithKey(clock += 600, key);
        EXPECT_THAT(CabChanges(), ElementsAre(Field(0x224, BytesOf<std::int32_t>(value))));
    }

    // The signal step reads the player's vehicle at 0x310.
    Poke<std::int32_t>(player, 0x224, 52);
    Poke<std::uint32_t>(player, 0x310, cab);
    host.TakeCalls();
    Frame(clock += 100);
    EXPECT_THAT(host.TakeCalls(), ElementsAre("HostRideModeSignal(0)"));
    Poke<std::uint32_t>(player, 0x310, 0);
    Frame(clock += 100);
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    Poke<std::int32_t>(player, 0x224, 44);

    // Skip (button 3): nothing written at the fade-out; the move holds the cab;
    // the fade-in ends the drive at 0x15A and stamps 0x14C, and the fare leaves 0xAC.
    MarkCab(0xBF);
    host.TakeCalls();
    const std::uint32_t skipAt = clock += 1000;
    Pad(3, true);
    Frame(skipAt);
    Pad(3, false);
    EXPECT_TRUE(state.skipActive);
    EXPECT_THAT(CabChanges(), IsEmpty());
    Frame(skipAt + 1501);
    EXPECT_THAT(CabChanges(),
                ElementsAre(Field(0x14C, BytesOf(skipAt + 1501)), Field(0x159, {marker, 11}),
                            Field(0x15B, {5}), Field(0x15C, BytesOf(skipAt + 1501 + 2500)),
                            Field(0x164, {0})));
    MarkCab(0xBF);
    const Snapshot accountBefore = Take(account, accountFields);
    Frame(skipAt + 2501);
    EXPECT_THAT(CabChanges(),
                ElementsAre(Field(0x14C, BytesOf(skipAt + 2501)), Field(0x159, {marker, 0})));
    EXPECT_THAT(Changed(account, accountFields, accountBefore),
                ElementsAre(Field(0xAC, BytesOf<std::int32_t>(1000 - 30))));

    // Out of the cab: the ride's end, with 0x159 and 0x15A written as one 16-bit 0x0100.
    MarkCab(0x81);
    Poke<std::int32_t>(player, 0x224, 51);
    const std::uint32_t leaveAt = skipAt + 4000;
    Frame(leaveAt);
    EXPECT_THAT(
        CabChanges(),
        ElementsAre(Field(0x14C, BytesOf(leaveAt + 5000)), Field(0x159, {0, 1}), Field(0x15B, {5}),
                    Field(0x15C, BytesOf(leaveAt + 2500)), Field(0x164, {10}), Field(0x1F7, {0xC1}),
                    Field(0x224, BytesOf<std::int32_t>(1))));

    // No ped record was written, the player's state aside, which only the test set, and
    // nothing of the car that is no cab.
    Poke<std::int32_t>(player, 0x224, 1);
    EXPECT_THAT(Changed(player, pedFields, playerBefore), IsEmpty());
    EXPECT_THAT(Changed(driver, pedFields, driverBefore), IsEmpty());
    EXPECT_THAT(Changed(passenger, pedFields, passengerBefore), IsEmpty());
    EXPECT_THAT(Changed(car, vehicleFields, carBefore), IsEmpty());
}

TEST_F(RecordLayoutTest, TheHailReadsTheSubRecordsBusyFieldAtOffset0x18) {
    Poke<std::int32_t>(subRecord, 0x18, 1);
    Pad(7, true);
    Frame(1000);
    EXPECT_THAT(host.TakeCalls(), IsEmpty());
    EXPECT_EQ(state.lastInputTime, 0u) << "refused before the stamp";
    Poke<std::int32_t>(subRecord, 0x18, 0);
    Pad(7, false);
    Pad(7, true);
    Frame(1001);
    EXPECT_THAT(host.TakeCalls(),
                ElementsAre("HostSetPedObjective(passenger, 13, cab)",
                            "HostPedPrepareOrder(player)", "HostSetPedObjective(player, 14, cab)"));
}

// Each read field is read at its full width: a value that differs from a hailable one only
// in a byte a narrower read would drop is not taken for it.
TEST_F(RecordLayoutTest, ReadFieldsAreReadAtTheirFullWidth) {
    struct Case {
        const char* what;
        HostAddress record;
        std::uint32_t offset;
        std::uint32_t wide;  // written as 16 or 32 bits
        std::uint32_t value;
    };
    const Case cases[] = {
        {"cab model 110 + 0x100", cab, 0x5C, 16, 110 + 0x100},
        {"driver model 7 + 0x100", driver, 0x5C, 16, 7 + 0x100},
        {"driver state 44 + 0x100", driver, 0x224, 32, 44 + 0x100},
        {"driver state 44 + 0x10000", driver, 0x224, 32, 44 + 0x10000},
        {"player sub-record busy 0x10000", subRecord, 0x18, 32, 0x10000},
    };
    std::uint32_t clock = 0;
    for (const Case& c : cases) {
        const std::uint32_t kept = c.wide == 16 ? Peek<std::uint16_t>(c.record, c.offset)
                                                : Peek<std::uint32_t>(c.record, c.offset);
        if (c.wide == 16) {
            Poke<std::uint16_t>(c.record, c.offset, static_cast<std::uint16_t>(c.value));
        } else {
            Poke<std::uint32_t>(c.record, c.offset, c.value);
        }
        state.lastInputTime = 0;
        host.TakeCalls();
        Pad(7, true);
        Frame(clock += 1000);
        Pad(7, false);
        EXPECT_THAT(host.TakeCalls(), IsEmpty()) << c.what;
        EXPECT_EQ(state.taxi, host::none) << c.what;
        if (c.wide == 16) {
            Poke<std::uint16_t>(c.record, c.offset, static_cast<std::uint16_t>(kept));
        } else {
            Poke<std::uint32_t>(c.record, c.offset, kept);
        }
    }
    // And with every value restored the hail is taken.
    state.lastInputTime = 0;
    Pad(7, true);
    Frame(clock += 1000);
    EXPECT_EQ(state.taxi, cab);
}

}  // namespace
}  // namespace taxi
