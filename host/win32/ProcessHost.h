/*
 * Implements the Host interface for code that runs inside the game's own process. The object holds
 * no game state: its one member is a reference to a table of resolved addresses, and At turns a
 * Binding into an address from it. Entities, pools and markers cross the interface as plain
 * HostAddress values, so its callers need none of the game's own types.
 */
#pragma once
// The host contract over the real process: every datum read at its bound address, every
// operation called at its bound address in the host's own calling shape.

#include "host/Binding.h"
#include "host/Host.h"

namespace host::win32 {

// Only ever used on a build the service runs on: the attachment patches no site elsewhere,
// so no handler, and with it no call through these addresses, runs there.
class ProcessHost final : public Host {
  public:
    // Keeps a reference and copies nothing: the table must outlive this object, and a temporary
    // passed here would be gone before the first call.
    explicit ProcessHost(const ResolvedBindings& bindings) : bindings_(bindings) {}

    void ReadBytes(HostAddress address, void* out, std::size_t size) override;
    void WriteBytes(HostAddress address, const void* in, std::size_t size) override;

    std::uint32_t HostClock() override;
    std::uint8_t HostPaused() override;
    std::int32_t HostStauntonIslandOpen() override;
    std::int32_t HostShoresideValeOpen() override;
    std::int32_t HostScreenWidth() override;
    std::int32_t HostScreenHeight() override;
    std::int32_t HostMaxWantedLevel() override;
    HostAddress HostVehiclePool() override;
    HostAddress HostControls() override;
    HostAddress HostRadarMarkers() override;
    HostAddress HostPedPool() override;
    HostAddress HostObjectPool() override;

    std::int16_t KeyState(int virtualKey) override;

    HostAddress HostPlayerPed() override;
    Vec3 HostEntityPosition(HostAddress entity) override;
    HostAddress HostPlayerAccount(HostAddress ped) override;
    void HostSetPedObjective(HostAddress ped, std::int32_t objective, HostAddress vehicle) override;
    void HostPedPrepareOrder(HostAddress ped) override;
    void HostRideModeSignal(std::int32_t value) override;
    void HostPlaySound(std::int32_t sound, std::int32_t value) override;
    void HostSetFadeColour(std::int32_t red, std::int32_t green, std::int32_t blue) override;
    void HostFade(float seconds, std::int32_t direction) override;
    void HostVehicleSetMissionFlag(HostAddress vehicle, std::int32_t flag) override;
    void HostVehicleRelease(HostAddress vehicle) override;

    HostAddress HostPoolPed(std::int32_t handle) override;
    HostAddress HostPoolVehicle(std::int32_t handle) override;
    HostAddress HostPoolObject(std::int32_t handle) override;
    std::int32_t HostIslandAt(const float* xyz) override;
    // Has a found pointer where HostGroundAt has none, so only this form can tell the caller more
    // than the returned float.
    float HostGroundAt3D(float x, float y, float z, std::uint8_t* found) override;
    float HostGroundAt(float x, float y) override;

    void HostTeleportBegin(HostAddress vehicle) override;
    void HostSceneStepA(const float* xyz) override;
    void HostSceneStepB(const float* xyz, HostAddress vehicle) override;
    void HostPlaceVehicle(HostAddress vehicle, float x, float y, float z) override;
    void HostSetHeading(HostAddress vehicle, float radians) override;
    void HostTeleportEnd() override;

    void HostHelpText(const char16_t* text, std::int32_t value) override;
    void HostPrintText(float x, float y, const char16_t* text) override;

    // The step says which style call is meant, and the method chosen fixes its argument: none, a
    // float, an integer or a colour. The compiler does not catch a step paired with the wrong
    // method, since TextStyleStep is one type throughout.
    void HostTextStyle(TextStyleStep step) override;
    void HostTextStyleFloat(TextStyleStep step, float value) override;
    void HostTextStyleScale(float sx, float sy) override;
    void HostTextStyleInt(TextStyleStep step, std::uint32_t value) override;
    void HostTextStyleColour(TextStyleStep step, const Rgba* colour) override;

    std::int32_t HostVehicleHandle(HostAddress vehicle) override;
    void HostRunCommand(CommandContext& context, const CommandBuffer& buffer) override;

  private:
    // Looks the address up at each call; nothing is cached here.
    HostAddress At(Binding binding) const { return bindings_.Address(binding); }

    // Being a reference, it also rules out assignment; a copied ProcessHost would share the same
    // table.
    const ResolvedBindings& bindings_;
};

}  // namespace host::win32
