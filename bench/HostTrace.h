#pragma once
// The host traffic of the service, recorded and replayed. A TraceHost forwards every member
// of the contract to a simulated host and writes down what was asked; Replay then asks the
// simulated host exactly the same, without the service. The difference between the two is
// what the service itself costs.

#include <array>
#include <cstdint>
#include <vector>

#include "host/Host.h"
#include "tests/sim/SimHost.h"

namespace bench {

struct HostOp {
    enum class Kind : std::uint8_t {
        Read,
        Write,
        Clock,
        Paused,
        StauntonOpen,
        ShoresideOpen,
        ScreenWidth,
        ScreenHeight,
        VehiclePool,
        KeyState,
        PlayerPed,
        Controls,
        EntityPosition,
        PlayerAccount,
        SetPedObjective,
        PedPrepareOrder,
        RideModeSignal,
        PlaySound,
        SetFadeColour,
        Fade,
        SetMissionFlag,
        VehicleRelease,
        TeleportBegin,
        SceneStepA,
        SceneStepB,
        PlaceVehicle,
        SetHeading,
        TeleportEnd,
        HelpText,
        PrintText,
        TextStyle,
        TextStyleFloat,
        TextStyleScale,
        TextStyleInt,
        TextStyleColour,
        VehicleHandle,
        RunCommand,
        RadarMarkers,
        PedPool,
        ObjectPool,
        PoolPed,
        PoolVehicle,
        PoolObject,
        IslandAt,
        GroundAt3D,
        GroundAt,
    };
    Kind kind = Kind::Read;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t c = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::array<std::uint8_t, 8> bytes{};
    std::uint32_t text = 0;  // index into the trace's texts
    host::Rgba colour{};
};

// One call of the service's operation: everything it asked of the host. The texts handed
// over are kept aside, so that an operation stays small and the replay's own memory traffic
// stays small too.
using HostText = std::array<char16_t, 256>;  // longer texts are cut
struct CallTrace {
    std::vector<HostOp> ops;
    std::vector<HostText> texts;
};

// A host that answers everything with nothing: replaying against it measures what the
// replay itself costs, so that it can be taken out of the simulated host's figure.
class NullHost : public host::Host {
  public:
    void ReadBytes(host::HostAddress, void*, std::size_t) override {}
    void WriteBytes(host::HostAddress, const void*, std::size_t) override {}
    std::uint32_t HostClock() override { return 0; }
    std::uint8_t HostPaused() override { return 0; }
    std::int32_t HostStauntonIslandOpen() override { return 0; }
    std::int32_t HostShoresideValeOpen() override { return 0; }
    std::int32_t HostScreenWidth() override { return 0; }
    std::int32_t HostScreenHeight() override { return 0; }
    std::int32_t HostMaxWantedLevel() override { return 0; }
    host::HostAddress HostVehiclePool() override { return 0; }
    std::int16_t KeyState(int) override { return 0; }
    host::HostAddress HostPlayerPed() override { return 0; }
    host::HostAddress HostControls() override { return 0; }
    host::Vec3 HostEntityPosition(host::HostAddress) override { return {}; }
    host::HostAddress HostPlayerAccount(host::HostAddress) override { return 0; }
    void HostSetPedObjective(host::HostAddress, std::int32_t, host::HostAddress) override {}
    void HostPedPrepareOrder(host::HostAddress) override {}
    void HostRideModeSignal(std::int32_t) override {}
    void HostPlaySound(std::int32_t, std::int32_t) override {}
    void HostSetFadeColour(std::int32_t, std::int32_t, std::int32_t) override {}
    void HostFade(float, std::int32_t) override {}
    void HostVehicleSetMissionFlag(host::HostAddress, std::int32_t) override {}
    void HostVehicleRelease(host::HostAddress) override {}
    void HostTeleportBegin(host::HostAddress) override {}
    void HostSceneStepA(const float*) override {}
    void HostSceneStepB(const float*, host::HostAddress) override {}
    void HostPlaceVehicle(host::HostAddress, float, float, float) override {}
    void HostSetHeading(host::HostAddress, float) override {}
    void HostTeleportEnd() override {}
    void HostHelpText(const char16_t*, std::int32_t) override {}
    void HostPrintText(float, float, const char16_t*) override {}
    void HostTextStyle(host::TextStyleStep) override {}
    void HostTextStyleFloat(host::TextStyleStep, float) override {}
    void HostTextStyleScale(float, float) override {}
    void HostTextStyleInt(host::TextStyleStep, std::uint32_t) override {}
    void HostTextStyleColour(host::TextStyleStep, const host::Rgba*) override {}
    std::int32_t HostVehicleHandle(host::HostAddress) override { return 0; }
    void HostRunCommand(host::CommandContext&, const host::CommandBuffer&) override {}
    host::HostAddress HostRadarMarkers() override { return 0; }
    host::HostAddress HostPedPool() override { return 0; }
    host::HostAddress HostObjectPool() override { return 0; }
    host::HostAddress HostPoolPed(std::int32_t) override { return 0; }
    host::HostAddress HostPoolVehicle(std::int32_t) override { return 0; }
    host::HostAddress HostPoolObject(std::int32_t) override { return 0; }
    std::int32_t HostIslandAt(const float*) override { return 0; }
    float HostGroundAt3D(float, float, float, std::uint8_t*) override { return 0.0f; }
    float HostGroundAt(float, float) override { return 0.0f; }
};

class TraceHost : public host::Host {
  public:
    explicit TraceHost(sim::SimHost& target) : target_(target) {}

    bool recording = false;
    std::vector<CallTrace> calls;
    void BeginCall() {
        if (recording) calls.emplace_back();
    }

    void ReadBytes(host::HostAddress address, void* out, std::size_t size) override;
    void WriteBytes(host::HostAddress address, const void* in, std::size_t size) override;
    std::uint32_t HostClock() override;
    std::uint8_t HostPaused() override;
    std::int32_t HostStauntonIslandOpen() override;
    std::int32_t HostShoresideValeOpen() override;
    std::int32_t HostScreenWidth() override;
    std::int32_t HostScreenHeight() override;
    // Read only when a hold begins: not worth a trace entry.
    std::int32_t HostMaxWantedLevel() override { return target_.HostMaxWantedLevel(); }
    host::HostAddress HostVehiclePool() override;
    std::int16_t KeyState(int virtualKey) override;
    host::HostAddress HostPlayerPed() override;
    host::HostAddress HostControls() override;
    host::Vec3 HostEntityPosition(host::HostAddress entity) override;
    host::HostAddress HostPlayerAccount(host::HostAddress ped) override;
    void HostSetPedObjective(host::HostAddress ped, std::int32_t objective,
                             host::HostAddress vehicle) override;
    void HostPedPrepareOrder(host::HostAddress ped) override;
    void HostRideModeSignal(std::int32_t value) override;
    void HostPlaySound(std::int32_t sound, std::int32_t value) override;
    void HostSetFadeColour(std::int32_t red, std::int32_t green, std::int32_t blue) override;
    void HostFade(float seconds, std::int32_t direction) override;
    void HostVehicleSetMissionFlag(host::HostAddress vehicle, std::int32_t flag) override;
    void HostVehicleRelease(host::HostAddress vehicle) override;
    void HostTeleportBegin(host::HostAddress vehicle) override;
    void HostSceneStepA(const float* xyz) override;
    void HostSceneStepB(const float* xyz, host::HostAddress vehicle) override;
    void HostPlaceVehicle(host::HostAddress vehicle, float x, float y, float z) override;
    void HostSetHeading(host::HostAddress vehicle, float radians) override;
    void HostTeleportEnd() override;
    void HostHelpText(const char16_t* text, std::int32_t value) override;
    void HostPrintText(float x, float y, const char16_t* text) override;
    void HostTextStyle(host::TextStyleStep step) override;
    void HostTextStyleFloat(host::TextStyleStep step, float value) override;
    void HostTextStyleScale(float sx, float sy) override;
    void HostTextStyleInt(host::TextStyleStep step, std::uint32_t value) override;
    void HostTextStyleColour(host::TextStyleStep step, const host::Rgba* colour) override;
    std::int32_t HostVehicleHandle(host::HostAddress vehicle) override;
    void HostRunCommand(host::CommandContext& context, const host::CommandBuffer& buffer) override;
    host::HostAddress HostRadarMarkers() override;
    host::HostAddress HostPedPool() override;
    host::HostAddress HostObjectPool() override;
    host::HostAddress HostPoolPed(std::int32_t handle) override;
    host::HostAddress HostPoolVehicle(std::int32_t handle) override;
    host::HostAddress HostPoolObject(std::int32_t handle) override;
    std::int32_t HostIslandAt(const float* xyz) override;
    float HostGroundAt3D(float x, float y, float z, std::uint8_t* found) override;
    float HostGroundAt(float x, float y) override;

  private:
    HostOp& Note(HostOp::Kind kind);
    HostOp scratch_{};
    sim::SimHost& target_;
};

// Asks the host what the trace asked, in the same order and through the same contract. A
// trace with a script command cannot be replayed (no steady state issues one): it aborts.
void Replay(host::Host& host, const CallTrace& trace);

}  // namespace bench
