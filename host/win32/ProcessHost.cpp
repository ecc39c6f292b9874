#include "host/win32/ProcessHost.h"

#include <windows.h>

#include "host/ScriptCommand.h"
#include "host/win32/Memory.h"

// The host's member functions take their record in ecx and drop their own arguments: GCC's
// thiscall, which it calls a "class method" attribute and warns about on plain pointers.
#pragma GCC diagnostic ignored "-Wattributes"

namespace host::win32 {

namespace {

// A free function of the platform's C convention: arguments pushed last first, the caller
// removes them.
template <class R, class... A>
R PlainCall(HostAddress function, A... args) {
    using Function = R(__cdecl*)(A...);
    // The function type is built from the arguments as passed, so their types must match the
    // host's: a float goes as four bytes, not widened to a double as it would be without a
    // prototype.
    return reinterpret_cast<Function>(static_cast<std::uintptr_t>(function))(args...);
}

// A member function of the host: the record is the implicit object.
template <class R, class... A>
R MemberCall(HostAddress function, HostAddress self, A... args) {
    using Function = R(__thiscall*)(HostAddress, A...);
    // self comes first in the type because thiscall takes its first parameter in ecx; the others
    // go on the stack.
    return reinterpret_cast<Function>(static_cast<std::uintptr_t>(function))(self, args...);
}

}  // namespace

void ProcessHost::ReadBytes(HostAddress address, void* out, std::size_t size) {
    std::memcpy(out, Pointer(address), size);
}

// No protection is changed here: the page must be writable as it stands, or the write faults.
void ProcessHost::WriteBytes(HostAddress address, const void* in, std::size_t size) {
    std::memcpy(Pointer(address), in, size);
}

std::uint32_t ProcessHost::HostClock() {
    return ReadAt<std::uint32_t>(At(Binding::HostClock));
}
std::uint8_t ProcessHost::HostPaused() {
    return ReadAt<std::uint8_t>(At(Binding::HostPaused));
}
std::int32_t ProcessHost::HostStauntonIslandOpen() {
    return ReadAt<std::int32_t>(At(Binding::HostStauntonIslandOpen));
}
std::int32_t ProcessHost::HostShoresideValeOpen() {
    return ReadAt<std::int32_t>(At(Binding::HostShoresideValeOpen));
}
std::int32_t ProcessHost::HostScreenWidth() {
    return ReadAt<std::int32_t>(At(Binding::HostScreenWidth));
}
std::int32_t ProcessHost::HostScreenHeight() {
    return ReadAt<std::int32_t>(At(Binding::HostScreenHeight));
}
std::int32_t ProcessHost::HostMaxWantedLevel() {
    return ReadAt<std::int32_t>(At(Binding::HostMaxWantedLevel));
}
HostAddress ProcessHost::HostVehiclePool() {
    return ReadAt<HostAddress>(At(Binding::HostVehiclePool));
}
HostAddress ProcessHost::HostControls() {
    // A record of the host's image itself, not a reference to one.
    return At(Binding::HostControls);
}

HostAddress ProcessHost::HostRadarMarkers() {
    return At(Binding::HostRadarMarkers);
}
HostAddress ProcessHost::HostPedPool() {
    return ReadAt<HostAddress>(At(Binding::HostPedPool));
}
HostAddress ProcessHost::HostObjectPool() {
    return ReadAt<HostAddress>(At(Binding::HostObjectPool));
}

// The high bit tells that the key is down, the low bit that it is toggled, as of the input
// messages this thread has taken from its queue.
std::int16_t ProcessHost::KeyState(int virtualKey) {
    return GetKeyState(virtualKey);
}

HostAddress ProcessHost::HostPlayerPed() {
    return PlainCall<HostAddress>(At(Binding::HostPlayerPed));
}

Vec3 ProcessHost::HostEntityPosition(HostAddress entity) {
    // The host hands back where it keeps the position; take all three at once.
    const auto xyz = MemberCall<HostAddress>(At(Binding::HostEntityPosition), entity);
    // The floats lie 0, 4 and 8 bytes from the returned address; being a copy, the result does not
    // follow later changes there.
    Vec3 position;
    std::memcpy(&position.x, Pointer(xyz), sizeof(float));
    std::memcpy(&position.y, Pointer(xyz + 4), sizeof(float));
    std::memcpy(&position.z, Pointer(xyz + 8), sizeof(float));
    return position;
}

HostAddress ProcessHost::HostPlayerAccount(HostAddress ped) {
    return MemberCall<HostAddress>(At(Binding::HostPlayerAccount), ped);
}

void ProcessHost::HostSetPedObjective(HostAddress ped, std::int32_t objective,
                                      HostAddress vehicle) {
    MemberCall<void>(At(Binding::HostSetPedObjective), ped, objective, vehicle);
}

void ProcessHost::HostPedPrepareOrder(HostAddress ped) {
    MemberCall<void>(At(Binding::HostPedPrepareOrder), ped);
}

void ProcessHost::HostRideModeSignal(std::int32_t value) {
    PlainCall<void>(At(Binding::HostRideModeSignal), value);
}

// The bound audio address is itself the record, so it goes as self without a read first; the fade
// methods pass the camera the same way.
void ProcessHost::HostPlaySound(std::int32_t sound, std::int32_t value) {
    MemberCall<void>(At(Binding::HostPlaySound), At(Binding::HostAudio), sound, value);
}

void ProcessHost::HostSetFadeColour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    MemberCall<void>(At(Binding::HostSetFadeColour), At(Binding::HostCamera), red, green, blue);
}

void ProcessHost::HostFade(float seconds, std::int32_t direction) {
    MemberCall<void>(At(Binding::HostFade), At(Binding::HostCamera), seconds, direction);
}

void ProcessHost::HostVehicleSetMissionFlag(HostAddress vehicle, std::int32_t flag) {
    MemberCall<void>(At(Binding::HostVehicleSetMissionFlag), vehicle, flag);
}

// A plain function although it concerns a vehicle: the address goes on the stack, not in ecx.
void ProcessHost::HostVehicleRelease(HostAddress vehicle) {
    PlainCall<void>(At(Binding::HostVehicleRelease), vehicle);
}

HostAddress ProcessHost::HostPoolPed(std::int32_t handle) {
    return PlainCall<HostAddress>(At(Binding::HostPoolPed), handle);
}

HostAddress ProcessHost::HostPoolVehicle(std::int32_t handle) {
    return PlainCall<HostAddress>(At(Binding::HostPoolVehicle), handle);
}

HostAddress ProcessHost::HostPoolObject(std::int32_t handle) {
    return PlainCall<HostAddress>(At(Binding::HostPoolObject), handle);
}

std::int32_t ProcessHost::HostIslandAt(const float* xyz) {
    return PlainCall<std::int32_t>(At(Binding::HostIslandAt), xyz);
}

// Both give their float in ST0, as the platform's C convention returns one.
float ProcessHost::HostGroundAt3D(float x, float y, float z, std::uint8_t* found) {
    return PlainCall<float>(At(Binding::HostGroundAt3D), x, y, z, found);
}

float ProcessHost::HostGroundAt(float x, float y) {
    return PlainCall<float>(At(Binding::HostGroundAt), x, y);
}

void ProcessHost::HostTeleportBegin(HostAddress vehicle) {
    MemberCall<void>(At(Binding::HostTeleportBegin), vehicle);
}

void ProcessHost::HostSceneStepA(const float* xyz) {
    PlainCall<void>(At(Binding::HostSceneStepA), xyz);
}

void ProcessHost::HostSceneStepB(const float* xyz, HostAddress vehicle) {
    PlainCall<void>(At(Binding::HostSceneStepB), xyz, vehicle);
}

void ProcessHost::HostPlaceVehicle(HostAddress vehicle, float x, float y, float z) {
    // No address of its own: the vehicle's table of virtual operations says where it is.
    const auto table = ReadAt<HostAddress>(vehicle + vehicle::virtualTable.offset);
    // The table's entry holds the code address, so a second read is needed before the call. Both
    // reads are made each time, so a vehicle is placed by the function in its own table.
    const auto function = ReadAt<HostAddress>(VirtualEntryAddress(table, hostPlaceVehicleEntry));
    MemberCall<void>(function, vehicle, x, y, z);
}

void ProcessHost::HostSetHeading(HostAddress vehicle, float radians) {
    MemberCall<void>(At(Binding::HostSetHeading), vehicle, radians);
}

void ProcessHost::HostTeleportEnd() {
    PlainCall<void>(At(Binding::HostTeleportEnd));
}

void ProcessHost::HostHelpText(const char16_t* text, std::int32_t value) {
    PlainCall<void>(At(Binding::HostHelpText), text, value);
}

void ProcessHost::HostPrintText(float x, float y, const char16_t* text) {
    PlainCall<void>(At(Binding::HostPrintText), x, y, text);
}

// The step alone chooses the address. Here and in the style methods below that take a step, the
// caller must pick the method whose argument fits it.
void ProcessHost::HostTextStyle(TextStyleStep step) {
    PlainCall<void>(bindings_.Address(step));
}

void ProcessHost::HostTextStyleFloat(TextStyleStep step, float value) {
    PlainCall<void>(bindings_.Address(step), value);
}

void ProcessHost::HostTextStyleScale(float sx, float sy) {
    PlainCall<void>(bindings_.Address(TextStyleStep::Scale), sx, sy);
}

// Only StyleValue is cut, so 0x00012345 goes as 0x2345; for other steps all 32 bits pass
// unchanged.
void ProcessHost::HostTextStyleInt(TextStyleStep step, std::uint32_t value) {
    // The style value is a 16-bit host value: it travels in 32 bits with the upper half clear.
    if (step == TextStyleStep::StyleValue) value &= 0xFFFFu;
    PlainCall<void>(bindings_.Address(step), value);
}

void ProcessHost::HostTextStyleColour(TextStyleStep step, const Rgba* colour) {
    PlainCall<void>(bindings_.Address(step), colour);
}

std::int32_t ProcessHost::HostVehicleHandle(HostAddress vehicle) {
    return PlainCall<std::int32_t>(At(Binding::HostVehicleHandle), vehicle);
}

void ProcessHost::HostRunCommand(CommandContext& context, const CommandBuffer& buffer) {
    // In this process the buffer's address is the one the host's interpreter reads from.
    context.SetInstructionOffset(AddressOf(buffer.Data()), At(Binding::HostScriptSpace));
    // The context's bytes are the record the host works on, so the offset above has to be set
    // first. Context and buffer must both stay alive until the host returns.
    MemberCall<void>(At(Binding::HostRunCommand), AddressOf(context.Bytes()));
}

}  // namespace host::win32
