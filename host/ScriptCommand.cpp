#include "host/ScriptCommand.h"

#include <cmath>
#include <cstring>

#include "host/Host.h"

namespace host {

// 1.5 scales to 24 and gives 0x0018; -1.5 gives 0xFFE8. Higher bits are dropped, so 4096.0, scaled
// to 65536, gives 0.
std::uint16_t EncodeReal(float value) {
    // The range test is negated so that NaN, which fails every comparison, returns early too;
    // converting it would be undefined.
    const float scaled = value * 16.0f;
    // -2^31 <= scaled < 2^31 is exactly the range a 32-bit truncation can hold.
    if (!(scaled >= -2147483648.0f && scaled < 2147483648.0f)) {
        return 0;  // low half of 0x80000000
    }
    const auto whole = static_cast<std::int32_t>(scaled);  // truncates toward zero
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(whole) & 0xFFFFu);
}

void CommandBuffer::Append(std::uint8_t byte) {
    // The service's commands are at most 16 bytes; a longer one would be a programming
    // error, and is cut rather than written past the buffer.
    if (size_ < capacity) bytes_[size_++] = byte;
}

void CommandBuffer::AppendOpcode(std::uint16_t opcode) {
    Append(static_cast<std::uint8_t>(opcode & 0xFF));
    Append(static_cast<std::uint8_t>(opcode >> 8));
}

// -1 becomes 01 FF FF FF FF: five bytes, against three for a real.
void CommandBuffer::AppendInteger(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    Append(typeCodeInteger);
    for (int shift = 0; shift < 32; shift += 8) {
        Append(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
    }
}

void CommandBuffer::AppendReal(float value) {
    const std::uint16_t bits = EncodeReal(value);
    Append(typeCodeReal);
    Append(static_cast<std::uint8_t>(bits & 0xFF));
    Append(static_cast<std::uint8_t>(bits >> 8));
}

void CommandContext::Rebuild() {
    bytes_.fill(0);
    static constexpr char name[8] = "plg-sdk";
    std::memcpy(&bytes_[nameOffset], name, sizeof name);
    bytes_[modeOffset] = 0x00;
    bytes_[modeOffset + 1] = 0x01;
}

void CommandContext::SetInstructionOffset(HostAddress buffer, HostAddress scriptSpace) {
    // A buffer below the script space wraps: 0x1000 - 0x3000 gives 0xFFFFE000, and adding 0x3000
    // restores 0x1000.
    const std::uint32_t offset = buffer - scriptSpace;  // modulo 2^32
    for (int i = 0; i < 4; ++i) {
        bytes_[instructionOffset + i] = static_cast<std::uint8_t>((offset >> (8 * i)) & 0xFF);
    }
}

namespace {

CommandContext& ContextFor(std::uint16_t code) {
    static CommandContext contexts[5];
    switch (code) {
        case opcode::setPlayerControl:
            return contexts[0];
        case opcode::prepareDrive:
            return contexts[1];
        case opcode::driveTo:
            return contexts[2];
        case opcode::loadIsland:
            return contexts[3];
        default:
            // Opcodes without a case of their own share this record.
            return contexts[4];
    }
}

}  // namespace

// Sent at a press or at a ride's end, not in every frame: cold, so compiled for size.
[[gnu::cold]] bool ScriptCommand(Host& host, std::uint16_t code,
                                 std::initializer_list<ScriptArg> args) {
    CommandContext& context = ContextFor(code);
    context.Rebuild();

    CommandBuffer buffer;
    buffer.AppendOpcode(code);
    for (const ScriptArg& arg : args) {
        switch (arg.kind) {
            case ScriptArg::Kind::Integer:
                buffer.AppendInteger(arg.integer);
                break;
            case ScriptArg::Kind::Real:
                buffer.AppendReal(arg.real);
                break;
            case ScriptArg::Kind::Vehicle:
                buffer.AppendInteger(arg.vehicle == none ? -1
                                                         : host.HostVehicleHandle(arg.vehicle));
                break;
        }
    }

    host.HostRunCommand(context, buffer);
    return context.ConditionFlag();
}

}  // namespace host
