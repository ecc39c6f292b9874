// Script commands: the bytes the host's interpreter is handed, the reals in 1/16 fixed
// point, the instruction offset, the condition flag and the context record.

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "host/ScriptCommand.h"
#include "tests/sim/SimTest.h"

namespace host {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Bytes = std::vector<std::uint8_t>;

// Gives the tests a cab whose handle is known and reads back what the simulated host was handed.
// Most tests compare whole byte sequences, so an extra, missing or reordered byte fails.
class ScriptCommandTest : public sim::SimTest {
  protected:
    ScriptCommandTest() {
        host.MakePool(2);
        cab = host.AddCab(1, "cab", {0, 0, 0});
        // Read once here; it stays valid as long as slot 1 is not refilled, which is why the
        // handle test below refills slot 0.
        handle = host.HandleOf(cab);
    }
    // The cab's handle as the four little-endian bytes the host reads.
    Bytes Handle() const {
        // Converted to unsigned first, so the shifts work on the plain bit pattern even for a
        // negative handle.
        const auto h = static_cast<std::uint32_t>(handle);
        return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
                static_cast<std::uint8_t>(h >> 16), static_cast<std::uint8_t>(h >> 24)};
    }
    // Needs at least one command to have run, since back() on an empty list is undefined.
    const Bytes& LastBytes() const { return host.commands.back().bytes; }

    HostAddress cab = none;
    std::int32_t handle = 0;
};

// A command is the opcode in two bytes, low byte first, then a type byte before every argument: 1
// precedes a four-byte integer or vehicle handle, 6 a two-byte real. So 0x01B4 with two integers
// takes 2 + 5 + 5 = 12 bytes.
TEST_F(ScriptCommandTest, TheFiveCommandsAsTheServiceIssuesThem) {
    // The call texts at the end contain handle 1 literally, unlike the byte checks, which take it
    // from Handle().
    ASSERT_EQ(handle, 1);
    ScriptCommand(host, opcode::setPlayerControl, {ScriptArg::Int(0), ScriptArg::Int(0)});
    ScriptCommand(host, opcode::setPlayerControl, {ScriptArg::Int(0), ScriptArg::Int(1)});
    ScriptCommand(host, opcode::prepareDrive, {ScriptArg::Vehicle(cab), ScriptArg::Int(1)});
    ScriptCommand(host, opcode::driveTo,
                  {ScriptArg::Vehicle(cab), ScriptArg::Real(1.0f), ScriptArg::Real(-2.5f),
                   ScriptArg::Real(0.0f)});
    ScriptCommand(host, opcode::loadIsland, {ScriptArg::Int(2)});

    const Bytes h = Handle();
    ASSERT_EQ(host.commands.size(), 5u);
    EXPECT_THAT(host.commands[0].bytes, ElementsAre(0xB4, 0x01, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0));
    EXPECT_THAT(host.commands[1].bytes, ElementsAre(0xB4, 0x01, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0));
    EXPECT_THAT(host.commands[2].bytes,
                ElementsAre(0x66, 0x04, 1, h[0], h[1], h[2], h[3], 1, 1, 0, 0, 0));
    // 1.0 -> 16, -2.5 -> -40 (D8 FF), 0.0 -> 0.
    EXPECT_THAT(host.commands[3].bytes, ElementsAre(0xC2, 0x02, 1, h[0], h[1], h[2], h[3], 6, 0x10,
                                                    0x00, 6, 0xD8, 0xFF, 6, 0x00, 0x00));
    EXPECT_THAT(host.commands[4].bytes, ElementsAre(0xF7, 0x03, 1, 2, 0, 0, 0));
    // The call log must agree with the recorded bytes, because other tests compare scripts by this
    // text.
    EXPECT_THAT(host.calls,
                ElementsAre("ScriptCommand(B4 01 01 00 00 00 00 01 00 00 00 00)",
                            "ScriptCommand(B4 01 01 00 00 00 00 01 01 00 00 00)",
                            "ScriptCommand(66 04 01 01 00 00 00 01 01 00 00 00)",
                            "ScriptCommand(C2 02 01 01 00 00 00 06 10 00 06 D8 FF 06 00 00)",
                            "ScriptCommand(F7 03 01 02 00 00 00)"));
}

TEST_F(ScriptCommandTest, AVehicleHandleIsWrittenLittleEndian) {
    // The simulated host hands out handles counting up from 1: refill one slot until the
    // handle fills three bytes.
    HostAddress other = none;
    while (host.HandleOf(other) < 0x010203) other = host.AddVehicle(0, "other", 110, {});
    ASSERT_EQ(host.HandleOf(other), 0x010203);
    ScriptCommand(host, opcode::prepareDrive, {ScriptArg::Vehicle(other), ScriptArg::Int(1)});
    EXPECT_THAT(LastBytes(), ElementsAre(0x66, 0x04, 1, 0x03, 0x02, 0x01, 0x00, 1, 1, 0, 0, 0));

    // Integers are two's complement, little-endian.
    ScriptCommand(host, opcode::loadIsland, {ScriptArg::Int(-2)});
    EXPECT_THAT(LastBytes(), ElementsAre(0xF7, 0x03, 1, 0xFE, 0xFF, 0xFF, 0xFF));
    ScriptCommand(host, opcode::loadIsland, {ScriptArg::Int(0x12345678)});
    EXPECT_THAT(LastBytes(), ElementsAre(0xF7, 0x03, 1, 0x78, 0x56, 0x34, 0x12));
}

// The value is multiplied by 16, cut toward zero to 32 bits, and its low 16 bits are kept. Thus
// -0.01 becomes -0.16 and then 0, where rounding down would give 0xFFFF. Beyond the signed 16-bit
// range values collide: 2048 and -2048 both encode as 0x8000.
TEST_F(ScriptCommandTest, RealsAreSixteenthsTruncatedTowardZeroKeepingTheLowHalf) {
    struct Case {
        float value;
        std::uint16_t encoded;
    };
    const Case cases[] = {
        {0.0624f, 0x0000},
        {-0.01f, 0x0000},
        {0.0625f, 0x0001},
        {-0.0625f, 0xFFFF},
        {2047.9375f, 0x7FFF},
        {2048.0f, 0x8000},
        {-2048.0f, 0x8000},
        {4096.0625f, 0x0001},  // 65537: only the low half survives
        {1201.37f, 19221},
        {-82.1f, static_cast<std::uint16_t>(-1313)},
        {12.88f, 206},
        // Out of the 32-bit range: the target's truncation gives 0x80000000.
        {134217728.0f, 0x0000},
        {-134217728.0f, 0x0000},  // exactly -2^31 after scaling: in range, low half 0
        {1.0e30f, 0x0000},
        {-std::numeric_limits<float>::infinity(), 0x0000},
        {std::numeric_limits<float>::quiet_NaN(), 0x0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeReal(c.value), c.encoded) << c.value;
    }
    // The largest real below 2^27 scales to 2^31 - 128, well inside the range.
    EXPECT_EQ(EncodeReal(std::nextafter(134217728.0f, 0.0f)), 0xFF80);
}

// Two bytes of opcode, five for the vehicle and three for each of the reals make sixteen. The
// middle one is -82.1 * 16 = -1313.6, cut to -1313 = 0xFADF and written DF FA.
TEST_F(ScriptCommandTest, ADriveToCapitalAutosTakesSixteenBytes) {
    ScriptCommand(host, opcode::driveTo,
                  {ScriptArg::Vehicle(cab), ScriptArg::Real(1201.37f), ScriptArg::Real(-82.1f),
                   ScriptArg::Real(12.88f)});
    const Bytes h = Handle();
    EXPECT_THAT(LastBytes(), ElementsAre(0xC2, 0x02, 0x01, h[0], h[1], h[2], h[3], 0x06, 0x15, 0x4B,
                                         0x06, 0xDF, 0xFA, 0x06, 0xCE, 0x00));
}

// A host that counts the handle look-ups: a vehicle of none must not reach it.
class CountingHost : public sim::SimHost {
  public:
    // Counts and then defers to the simulated host, so real vehicles still get their proper
    // handles.
    std::int32_t HostVehicleHandle(HostAddress vehicle) override {
        ++handleLookups;
        return SimHost::HostVehicleHandle(vehicle);
    }
    int handleLookups = 0;
};

TEST_F(ScriptCommandTest, NoVehicleIsMinusOneWithoutAskingTheHost) {
    CountingHost counting;
    // This second host reports its faults through the same handler as the fixture's host.
    counting.onFault = host.onFault;
    counting.MakePool(1);
    const HostAddress countingCab = counting.AddCab(0, "cab", {0, 0, 0});
    ScriptCommand(counting, opcode::prepareDrive, {ScriptArg::Vehicle(none), ScriptArg::Int(1)});
    EXPECT_EQ(counting.handleLookups, 0);
    ASSERT_EQ(counting.commands.size(), 1u);
    // Minus one as a 32-bit integer is four bytes of FF, under the same type byte as a real
    // handle.
    EXPECT_THAT(counting.commands[0].bytes,
                ElementsAre(0x66, 0x04, 1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0, 0, 0));

    ScriptCommand(counting, opcode::prepareDrive,
                  {ScriptArg::Vehicle(countingCab), ScriptArg::Int(1)});
    // A real cab does raise the count, which shows that the zero above was not just a counter that
    // never moves.
    EXPECT_EQ(counting.handleLookups, 1);
}

// The offset is an unsigned 32-bit difference from 0x0074B248, so a buffer below that address
// wraps instead of failing: 0x00100000 lies 0x0064B248 below it, which gives 0xFF9B4DB8.
TEST_F(ScriptCommandTest, TheInstructionOffsetIsTheBufferLessTheScriptSpaceModuloTwoToThe32) {
    struct Case {
        HostAddress buffer;
        std::uint32_t offset;
    };
    const Case cases[] = {
        {0x00100000, 0xFF9B4DB8},  // below the script space: wraps
        {0x0074B248, 0x00000000}, {0x0074B249, 0x00000001},
        {0x02000000, 0x018B4DB8}, {0x00000000, 0xFF8B4DB8},
    };
    for (const Case& c : cases) {
        // The simulated host lets the test choose where the buffer appears to lie, so no real
        // memory at these addresses is needed.
        host.commandBufferAddress = c.buffer;
        ScriptCommand(host, opcode::loadIsland, {ScriptArg::Int(1)});
        EXPECT_EQ(host.commands.back().instructionOffset, c.offset) << std::hex << c.buffer;
    }

    // The record itself carries it little-endian at byte 16.
    CommandContext context;
    context.Rebuild();
    // Same numbers as the first case above, now read straight from the record, so the byte order
    // is checked too.
    context.SetInstructionOffset(0x00100000, 0x74B248);
    EXPECT_THAT((std::array<std::uint8_t, 4>{context.Bytes()[16], context.Bytes()[17],
                                             context.Bytes()[18], context.Bytes()[19]}),
                ElementsAre(0xB8, 0x4D, 0x9B, 0xFF));
}

// Any value other than zero means true; 0x80 would expose a test of the lowest bit alone. The
// closing zero after 0xFF shows that an earlier result does not linger.
TEST_F(ScriptCommandTest, TheResultIsTheConditionFlagTheHostLeavesAtByte120) {
    struct Case {
        std::uint8_t flag;
        bool result;
    };
    for (const Case c :
         {Case{0, false}, Case{1, true}, Case{0x80, true}, Case{0xFF, true}, Case{0, false}}) {
        host.conditionFlag = c.flag;
        EXPECT_EQ(
            ScriptCommand(host, opcode::setPlayerControl, {ScriptArg::Int(0), ScriptArg::Int(1)}),
            c.result)
            << int{c.flag};
    }
}

TEST_F(ScriptCommandTest, RebuildLeavesExactlyTheNameAndTheModeWhateverWasThere) {
    CommandContext context;
    // Fills the record with a value that Rebuild is not expected to leave, so a byte it forgets
    // shows up as 0xCC.
    std::memset(context.Bytes(), 0xCC, CommandContext::size);
    context.Rebuild();
    // The braces zero the whole array, so the bytes not set below are expected to be zero, not
    // merely ignored.
    std::array<std::uint8_t, CommandContext::size> expected{};
    // Eight bytes with the closing zero, filling bytes 8 to 15 of the record.
    const std::uint8_t name[8] = {'p', 'l', 'g', '-', 's', 'd', 'k', 0};
    std::memcpy(&expected[8], name, sizeof name);
    expected[130] = 0x00;
    expected[131] = 0x01;
    EXPECT_THAT(
        (std::vector<std::uint8_t>(context.Bytes(), context.Bytes() + CommandContext::size)),
        ElementsAreArray(expected));
    // The flag's byte held 0xCC before, which would read as true, so a rebuild must clear it.
    EXPECT_FALSE(context.ConditionFlag());
}

TEST_F(ScriptCommandTest, EveryRunOfAKindFindsItsContextRebuilt) {
    // The simulated host scribbles over the record and sets the flag after each run, and
    // faults when a run is handed anything but a freshly rebuilt record.
    host.conditionFlag = 1;
    // Two opcodes take turns for three rounds, so each is run again after its own record was
    // scribbled over, and with the other run in between.
    for (int run = 0; run < 3; ++run) {
        ScriptCommand(host, opcode::setPlayerControl, {ScriptArg::Int(0), ScriptArg::Int(run)});
        ScriptCommand(host, opcode::loadIsland, {ScriptArg::Int(run + 1)});
    }
    EXPECT_EQ(host.commands.size(), 6u);
    EXPECT_THAT(host.Faults(), IsEmpty());

    // The same host does catch a record that is handed over as the last run left it.
    std::vector<std::string> caught;
    // Faults now go to a local list, so the one provoked below can be checked instead of failing
    // the test.
    host.onFault = [&](const std::string& fault) { caught.push_back(fault); };
    CommandContext context;
    context.Rebuild();
    CommandBuffer buffer;
    buffer.AppendOpcode(opcode::loadIsland);
    buffer.AppendInteger(1);
    // The first hand-over is accepted, which rules out the hand-built buffer as the cause of the
    // later fault.
    host.HostRunCommand(context, buffer);
    EXPECT_TRUE(caught.empty());
    // Same buffer and same record, but without a Rebuild in between; the traces of the first run
    // are what the host objects to.
    host.HostRunCommand(context, buffer);
    EXPECT_THAT(caught, ElementsAre("HostRunCommand was handed a context that was not rebuilt"));
}

}  // namespace
}  // namespace host
