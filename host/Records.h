#pragma once
// Layouts of the host records the service touches: every byte offset in one place. The
// layouts are fixed by the host and are the same in all recognised builds.

#include <cstdint>

#include "host/HostTypes.h"

namespace host {

// A field of a host record: its byte offset and, through T, its width.
template <class T>
struct Field {
    std::uint32_t offset;
};

namespace ped {
inline constexpr Field<std::uint16_t> modelId{0x5C};
inline constexpr Field<std::int32_t> pedState{0x224};
// Unnamed by the host; a cab driver must have more than 1.0 here to take a fare.
inline constexpr Field<float> driverReadiness{0x2C0};
inline constexpr Field<HostAddress> currentVehicle{0x310};
// The player's sub-record; while its int32 at subRecordBusy is nonzero no cab is hailed.
inline constexpr Field<HostAddress> subRecord{0x53C};
inline constexpr Field<std::int32_t> subRecordBusy{0x18};
inline constexpr std::uint32_t subRecordSize = 0x1C;
inline constexpr std::uint32_t size = 0x540;
}  // namespace ped

// The host gives most cab fields no name; ours say what the service uses them for.
namespace vehicle {
inline constexpr Field<HostAddress> virtualTable{0};
inline constexpr std::uint32_t placeVehicleEntry = 11;  // in the table of virtual operations
inline constexpr Field<std::uint16_t> modelId{0x5C};
inline constexpr Field<std::uint32_t> stampTime{0x14C};
inline constexpr Field<std::uint8_t> driveMode{0x159};
inline constexpr Field<std::uint16_t> driveModeAndStatus{0x159};  // 0x159 and 0x15A together
inline constexpr Field<std::uint8_t> driveStatus{0x15A};          // 0 once a drive is over
inline constexpr Field<std::uint8_t> holdMode{0x15B};
inline constexpr Field<std::uint32_t> holdUntil{0x15C};
inline constexpr Field<std::uint8_t> cruiseSetting{0x164};
inline constexpr Field<float> targetX{0x168};
inline constexpr Field<float> targetY{0x16C};
inline constexpr Field<float> targetZ{0x170};
inline constexpr Field<HostAddress> driver{0x1A4};
inline constexpr Field<HostAddress> firstOccupantSlot{0x1A8};
inline constexpr std::uint32_t occupantSlotCount = 8;
inline constexpr Field<std::uint8_t> flags{0x1F7};
inline constexpr std::uint8_t flagsReleased = 0x40;
inline constexpr Field<std::int32_t> rideSetting{0x224};
inline constexpr std::uint32_t size = 0x5A8;  // also the pool's slot stride

constexpr Field<HostAddress> OccupantSlot(std::uint32_t i) {
    return {firstOccupantSlot.offset + i * 4};
}
}  // namespace vehicle

namespace pool {
inline constexpr Field<HostAddress> slots{0};
inline constexpr Field<HostAddress> flags{4};
inline constexpr Field<std::int32_t> slotCount{8};
inline constexpr std::uint8_t slotFree = 0x80;
// The rest of a taken slot's flag byte: its generation, which the host steps each time it
// gives the slot to a new vehicle.
inline constexpr std::uint8_t slotGeneration = 0x7F;
inline constexpr std::uint32_t slotStride = vehicle::size;
inline constexpr std::uint32_t size = 12;
}  // namespace pool

namespace pad {
// Five controller states of 21 words each: the new state (what the host acts on this frame),
// the previous state (the frame before's new state), then the keyboard's, the controller's
// and the mouse's temporary states. The host's pad update sets the temporary states, merges
// them into the new state and clears them, all before the process event runs.
inline constexpr std::uint32_t stateSize = 0x2A;
inline constexpr std::uint32_t newState = 0x00;
inline constexpr std::uint32_t previousState = 0x2A;
inline constexpr std::uint32_t keyboardState = 0x54;
inline constexpr std::uint32_t controllerState = 0x7E;
inline constexpr std::uint32_t mouseState = 0xA8;
// The input map's words of this frame lie in the controller's temporary state, so the
// service reads them from its own copy taken just after the capture; the previous frame's
// words lie in the previous state, this far below.
inline constexpr std::uint32_t previousFrameDistance = 0x54;
inline constexpr std::uint32_t hail = 0x86;
inline constexpr std::uint32_t menu = 0x8E;
inline constexpr std::uint32_t confirm = 0x90;
inline constexpr std::uint32_t cursorLeft = 0x92;
inline constexpr std::uint32_t cursorRight = 0x94;
inline constexpr std::uint32_t skip = 0x9A;
inline constexpr std::uint32_t hold = 0xA0;
inline constexpr std::uint32_t size = 0xFC;

constexpr std::uint32_t Previous(std::uint32_t thisFrame) {
    return thisFrame - previousFrameDistance;
}
}  // namespace pad

namespace account {
inline constexpr Field<std::int32_t> money{0xAC};
inline constexpr std::uint32_t size = 0xB0;
}  // namespace account

}  // namespace host
