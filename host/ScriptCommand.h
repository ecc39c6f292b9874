#pragma once
// Single host script commands: the byte format of one command, the context record the
// host's interpreter runs it in, and ScriptCommand, which issues one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "host/HostTypes.h"

namespace host {

class Host;

// The opcodes the service issues.
namespace opcode {
inline constexpr std::uint16_t setPlayerControl = 0x1B4;  // (0, flag)
inline constexpr std::uint16_t prepareDrive = 0x466;      // (vehicle, 1)
inline constexpr std::uint16_t driveTo = 0x2C2;           // (vehicle, x, y, z)
inline constexpr std::uint16_t loadIsland = 0x3F7;        // (island)
}  // namespace opcode

// One typed argument of a command.
struct ScriptArg {
    enum class Kind : std::uint8_t { Integer, Real, Vehicle };
    Kind kind;
    std::int32_t integer = 0;
    float real = 0.0f;
    HostAddress vehicle = none;

    static ScriptArg Int(std::int32_t value) { return {Kind::Integer, value, 0.0f, none}; }
    static ScriptArg Real(float value) { return {Kind::Real, 0, value, none}; }
    static ScriptArg Vehicle(HostAddress v) { return {Kind::Vehicle, 0, 0.0f, v}; }
};

inline constexpr std::uint8_t typeCodeInteger = 1;
inline constexpr std::uint8_t typeCodeReal = 6;

// A real argument as the host stores it: 1/16 fixed point, the low 16 bits of the scaled
// value truncated toward zero. Out of the 32-bit range (and NaN) it gives what the target's
// truncating conversion gives there, 0x80000000, whose low half is 0.
std::uint16_t EncodeReal(float value);

// The bytes of one command: opcode, then each argument as type code and value. The largest
// command the service issues takes 16 bytes.
class CommandBuffer {
  public:
    static constexpr std::size_t capacity = 32;

    void AppendOpcode(std::uint16_t opcode);
    void AppendInteger(std::int32_t value);
    void AppendReal(float value);

    const std::uint8_t* Data() const { return bytes_.data(); }
    std::size_t Size() const { return size_; }

  private:
    void Append(std::uint8_t byte);

    std::array<std::uint8_t, capacity> bytes_{};
    std::size_t size_ = 0;
};

// The 136-byte record the host's interpreter runs one command in.
class CommandContext {
  public:
    static constexpr std::size_t size = 136;
    static constexpr std::size_t nameOffset = 8;
    static constexpr std::size_t instructionOffset = 16;
    static constexpr std::size_t conditionFlagOffset = 120;
    static constexpr std::size_t modeOffset = 130;

    // Everything zero but the name "plg-sdk" at 8 and the 16-bit 0x0100 at 130.
    void Rebuild();
    // The buffer's address as the host sees it, relative to the host's script space, modulo
    // 2^32: the host adds it back to its script space.
    void SetInstructionOffset(HostAddress buffer, HostAddress scriptSpace);
    bool ConditionFlag() const { return bytes_[conditionFlagOffset] != 0; }

    std::uint8_t* Bytes() { return bytes_.data(); }
    const std::uint8_t* Bytes() const { return bytes_.data(); }

  private:
    alignas(4) std::array<std::uint8_t, size> bytes_{};
};

// Runs one host script command and returns its condition flag. Each opcode has a context
// of its own that lives as long as the process and is rebuilt before every run.
bool ScriptCommand(Host& host, std::uint16_t opcode, std::initializer_list<ScriptArg> args);

}  // namespace host
