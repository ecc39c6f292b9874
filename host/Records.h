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
// Nonzero while the ped sits in currentVehicle.
inline constexpr Field<std::uint8_t> inVehicle{0x314};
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

// A pool record: the vehicle pool's, and the ped and object pools' too (their slots are of
// their own entities' size, which the service never needs: their pool functions give the
// entity).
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

// The host's controls manager (HostControls): the controller's own state as the capture
// leaves it, a DirectInput joystick state. The capture moves the state before it to
// previousDeviceState and writes the new one at deviceState, each time it reads the device;
// when it cannot, it writes nothing and the state before stays.
namespace controls {
inline constexpr std::uint32_t previousDeviceState = 0x4;
inline constexpr std::uint32_t deviceState = 0x114;
inline constexpr std::uint32_t deviceStateSize = 0x110;
inline constexpr std::uint32_t size = deviceState + deviceStateSize;
}  // namespace controls

namespace device {
// The hat (the d-pad of every common pad), in hundredths of a degree clockwise from up;
// centred when its low 16 bits are all set.
inline constexpr Field<std::uint32_t> hat{0x20};
inline constexpr std::uint32_t hatCentred = 0xFFFF;
inline constexpr std::uint32_t hatRight = 9000;
inline constexpr std::uint32_t hatDown = 18000;
inline constexpr std::uint32_t hatLeft = 27000;
// One byte per button, button n (1-based, as Windows numbers them) at buttons + n - 1, down
// when buttonDown is set. The game uses the first sixteen.
inline constexpr std::uint32_t buttons = 0x30;
inline constexpr std::uint8_t buttonDown = 0x80;
}  // namespace device

// The radar's markers (HostRadarMarkers): what the missions mark for the player to go to.
// The place fields count for a place marker only; an entity's marker has the entity's handle,
// and the entity's own position counts.
namespace radar {
inline constexpr std::uint32_t markerCount = 32;
inline constexpr std::uint32_t markerSize = 0x30;
inline constexpr Field<std::uint32_t> colour{0x0};
inline constexpr Field<std::uint32_t> kind{0x4};
inline constexpr Field<std::int32_t> handle{0x8};
inline constexpr Field<float> placeX{0x14};
inline constexpr Field<float> placeY{0x18};
inline constexpr Field<float> placeZ{0x1C};
inline constexpr Field<std::uint8_t> inUse{0x23};
inline constexpr Field<std::uint16_t> display{0x2A};
// 0 a plain marker; anything else a fixed icon (a safehouse, a shop).
inline constexpr Field<std::uint16_t> icon{0x2C};
static_assert(icon.offset + 2 <= markerSize);

namespace kinds {
inline constexpr std::uint32_t none = 0;
inline constexpr std::uint32_t car = 1;
inline constexpr std::uint32_t person = 2;
inline constexpr std::uint32_t object = 3;
inline constexpr std::uint32_t place = 4;
// A mission giver's marker, hidden during missions.
inline constexpr std::uint32_t contactPoint = 5;
}  // namespace kinds

// On the map's marker, on the radar, or both.
namespace displays {
inline constexpr std::uint16_t none = 0;
inline constexpr std::uint16_t markerOnly = 1;
inline constexpr std::uint16_t radarOnly = 2;
inline constexpr std::uint16_t both = 3;
}  // namespace displays
}  // namespace radar

// A script handle of a pool's entity: (slot index << 8) | the slot's flag byte. The host's
// pool functions compare the flag byte but never the index.
namespace handle {
inline constexpr std::uint32_t flagBits = 0xFF;
inline constexpr int indexShift = 8;
}  // namespace handle

namespace account {
inline constexpr Field<std::int32_t> money{0xAC};
inline constexpr std::uint32_t size = 0xB0;
}  // namespace account

}  // namespace host
