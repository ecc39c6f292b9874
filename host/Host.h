#pragma once
// The host contract: the one seam between the taxi service and the host game. Every host
// datum, host operation and platform input the service relies on is one member here; host
// memory is reached by 32-bit address. The real process implements it in host/win32, the
// native tests over a simulated address space.

#include <cstddef>
#include <cstdint>

#include "host/HostTypes.h"
#include "host/Records.h"
#include "host/TextStyle.h"

namespace host {

class CommandBuffer;
class CommandContext;

class Host {
  public:
    virtual ~Host() = default;

    // --- Host memory, by 32-bit address.
    virtual void ReadBytes(HostAddress address, void* out, std::size_t size) = 0;
    virtual void WriteBytes(HostAddress address, const void* in, std::size_t size) = 0;

    template <class T>
    T Read(HostAddress record, Field<T> field) {
        T value{};
        ReadBytes(record + field.offset, &value, sizeof value);
        return value;
    }
    template <class T>
    void Write(HostAddress record, Field<T> field, T value) {
        WriteBytes(record + field.offset, &value, sizeof value);
    }

    // --- Host data.
    virtual std::uint32_t HostClock() = 0;
    virtual std::uint8_t HostPaused() = 0;
    virtual std::int32_t HostStauntonIslandOpen() = 0;
    virtual std::int32_t HostShoresideValeOpen() = 0;
    virtual std::int32_t HostScreenWidth() = 0;
    virtual std::int32_t HostScreenHeight() = 0;
    // The police's maximum wanted level; HostRideModeSignal sets it.
    virtual std::int32_t HostMaxWantedLevel() = 0;
    // The vehicle pool record (the reference stored in the host's pool datum).
    virtual HostAddress HostVehiclePool() = 0;
    // The controls manager record (host/Records.h, controls), where the controller's capture
    // leaves the device's state.
    virtual HostAddress HostControls() = 0;

    // The radar's marker records (host/Records.h, radar), a table of the host's image itself.
    virtual HostAddress HostRadarMarkers() = 0;
    // The ped and the object pool records (the vehicle pool's layout), none while there is
    // none.
    virtual HostAddress HostPedPool() = 0;
    virtual HostAddress HostObjectPool() = 0;

    // --- Platform input: what GetKeyState reports for a virtual-key code.
    virtual std::int16_t KeyState(int virtualKey) = 0;

    // --- Host operations.
    virtual HostAddress HostPlayerPed() = 0;
    virtual Vec3 HostEntityPosition(HostAddress entity) = 0;
    virtual HostAddress HostPlayerAccount(HostAddress ped) = 0;
    virtual void HostSetPedObjective(HostAddress ped, std::int32_t objective,
                                     HostAddress vehicle) = 0;
    virtual void HostPedPrepareOrder(HostAddress ped) = 0;
    virtual void HostRideModeSignal(std::int32_t value) = 0;
    // Called on the host's audio object.
    virtual void HostPlaySound(std::int32_t sound, std::int32_t value) = 0;
    // Both called on the host's camera object.
    virtual void HostSetFadeColour(std::int32_t red, std::int32_t green, std::int32_t blue) = 0;
    virtual void HostFade(float seconds, std::int32_t direction) = 0;
    virtual void HostVehicleSetMissionFlag(HostAddress vehicle, std::int32_t flag) = 0;
    virtual void HostVehicleRelease(HostAddress vehicle) = 0;

    // The entity a script handle names (host/Records.h, handle), or none. The host compares
    // the handle's flag byte with its slot's but indexes the pool unchecked: only a handle
    // whose index lies in the pool is ever passed.
    virtual HostAddress HostPoolPed(std::int32_t handle) = 0;
    virtual HostAddress HostPoolVehicle(std::int32_t handle) = 0;
    virtual HostAddress HostPoolObject(std::int32_t handle) = 0;
    // The island of the zone xyz (three floats) lies in: 1 to 3 as the catalogue numbers them,
    // 0 outside every zone.
    virtual std::int32_t HostIslandAt(const float* xyz) = 0;
    // The ground lookups index the host's sector grid with x and y unchecked: they are only
    // called with both finite and in [-2000, 2000). Only the island whose collision is loaded
    // is found. The first building surface below z, and found set nonzero; on a miss 0 and
    // found 0.
    virtual float HostGroundAt3D(float x, float y, float z, std::uint8_t* found) = 0;
    // The first surface below a height of 1000; 20.0 on a miss.
    virtual float HostGroundAt(float x, float y) = 0;

    // Placing a vehicle, called in this order by the service.
    virtual void HostTeleportBegin(HostAddress vehicle) = 0;
    // xyz points at three consecutive floats that the host reads during the call.
    virtual void HostSceneStepA(const float* xyz) = 0;
    virtual void HostSceneStepB(const float* xyz, HostAddress vehicle) = 0;
    virtual void HostPlaceVehicle(HostAddress vehicle, float x, float y, float z) = 0;
    virtual void HostSetHeading(HostAddress vehicle, float radians) = 0;
    virtual void HostTeleportEnd() = 0;

    // Texts end in 0; the host reads them during the call only.
    virtual void HostHelpText(const char16_t* text, std::int32_t value) = 0;
    virtual void HostPrintText(float x, float y, const char16_t* text) = 0;

    // The style steps, one member per calling shape.
    virtual void HostTextStyle(TextStyleStep step) = 0;
    virtual void HostTextStyleFloat(TextStyleStep step, float value) = 0;
    virtual void HostTextStyleScale(float sx, float sy) = 0;
    virtual void HostTextStyleInt(TextStyleStep step, std::uint32_t value) = 0;
    virtual void HostTextStyleColour(TextStyleStep step, const Rgba* colour) = 0;

    // Script commands.
    virtual std::int32_t HostVehicleHandle(HostAddress vehicle) = 0;
    // Runs the one command held in buffer. The implementation knows where the buffer lies
    // as the host sees it, so it writes the context's instruction offset
    // (CommandContext::SetInstructionOffset) and then hands the context to the host.
    virtual void HostRunCommand(CommandContext& context, const CommandBuffer& buffer) = 0;
};

}  // namespace host
