/*
 * Turns the service's calls on its host into data and back again. While recording, each TraceHost
 * member defined here takes a HostOp from Note, fills in the arguments, then passes the call on to
 * the simulated host, whose answer goes straight back to the caller and is not kept. BeginCall
 * must open a CallTrace first, so that Note has somewhere to append. Replay later walks one
 * CallTrace and issues the same calls on whichever host it is given. The two halves share an
 * unwritten layout: which argument sits in a, b, c, x, y or z of an operation is decided in the
 * member and must be matched by its case in Replay.
 */
#include "bench/HostTrace.h"
#include "host/Records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

using host::HostAddress;
using Kind = HostOp::Kind;

namespace {
// Stops at the terminator or when only the last element is left, which is kept for the closing
// zero. With 256 elements, a text of 300 units keeps its first 255 and out[255] becomes 0; an
// empty text gives just the zero. The source must be zero-terminated if it is shorter than that.
void Copy(const char16_t* text, HostText& out) {
    std::size_t i = 0;
    for (; text[i] != 0 && i + 1 < out.size(); ++i) out[i] = text[i];
    out[i] = 0;
}
}  // namespace

// Hands out the operation the caller is to fill in. The reference is good only until the next
// Note: another append may move the ops, and the scratch operation is used again.
HostOp& TraceHost::Note(Kind kind) {
    // Without a recording, or before the first BeginCall, there is no call to append to. The
    // members still need something to write into, so they get the one scratch operation, and its
    // contents are never replayed. Only its kind is set here; the other fields keep what an
    // earlier call left in them.
    if (!recording || calls.empty()) {
        scratch_.kind = kind;
        return scratch_;
    }
    // A new operation starts from the defaults of HostOp, so fields that a member does not fill in
    // are zero in the trace.
    calls.back().ops.emplace_back().kind = kind;
    return calls.back().ops.back();
}

// Address and size are enough to repeat a read. The bytes that came back are not recorded, since
// Replay throws its own result away.
void TraceHost::ReadBytes(HostAddress address, void* out, std::size_t size) {
    HostOp& op = Note(Kind::Read);
    op.a = address;
    op.b = static_cast<std::uint32_t>(size);
    target_.ReadBytes(address, out, size);
}

// Unlike a read, a write needs its data in the trace, because the caller's buffer may be gone by
// the time of the replay. The data sits inside the operation itself: a recorded 4-byte write fills
// bytes[0] to bytes[3], leaves the rest zero and sets b to 4, which is the count Replay passes on.
void TraceHost::WriteBytes(HostAddress address, const void* in, std::size_t size) {
    HostOp& op = Note(Kind::Write);
    op.a = address;
    op.b = static_cast<std::uint32_t>(size);
    // Tested before the copy, as memcpy would otherwise run past the array into the fields behind
    // it. The test applies whether or not a recording is on, since the scratch operation has the
    // same eight bytes.
    if (size > op.bytes.size()) std::abort();  // no field of a host record is wider
    std::memcpy(op.bytes.data(), in, size);
    target_.WriteBytes(address, in, size);
}

std::uint32_t TraceHost::HostClock() {
    Note(Kind::Clock);
    return target_.HostClock();
}
std::uint8_t TraceHost::HostPaused() {
    Note(Kind::Paused);
    return target_.HostPaused();
}
std::int32_t TraceHost::HostStauntonIslandOpen() {
    Note(Kind::StauntonOpen);
    return target_.HostStauntonIslandOpen();
}
std::int32_t TraceHost::HostShoresideValeOpen() {
    Note(Kind::ShoresideOpen);
    return target_.HostShoresideValeOpen();
}
std::int32_t TraceHost::HostScreenWidth() {
    Note(Kind::ScreenWidth);
    return target_.HostScreenWidth();
}
std::int32_t TraceHost::HostScreenHeight() {
    Note(Kind::ScreenHeight);
    return target_.HostScreenHeight();
}
HostAddress TraceHost::HostVehiclePool() {
    Note(Kind::VehiclePool);
    return target_.HostVehiclePool();
}
std::int16_t TraceHost::KeyState(int virtualKey) {
    // Signed arguments are stored in unsigned fields and cast back in Replay, which keeps their
    // value: -1 is held as 0xFFFFFFFF and comes out as -1.
    Note(Kind::KeyState).a = static_cast<std::uint32_t>(virtualKey);
    return target_.KeyState(virtualKey);
}
HostAddress TraceHost::HostPlayerPed() {
    Note(Kind::PlayerPed);
    return target_.HostPlayerPed();
}
HostAddress TraceHost::HostControls() {
    Note(Kind::Controls);
    return target_.HostControls();
}
host::Vec3 TraceHost::HostEntityPosition(HostAddress entity) {
    Note(Kind::EntityPosition).a = entity;
    return target_.HostEntityPosition(entity);
}
HostAddress TraceHost::HostPlayerAccount(HostAddress ped) {
    Note(Kind::PlayerAccount).a = ped;
    return target_.HostPlayerAccount(ped);
}
// Both addresses and the objective must survive, so this is one of the two members that need the
// third integer field; the fade colour is the other.
void TraceHost::HostSetPedObjective(HostAddress ped, std::int32_t objective, HostAddress vehicle) {
    HostOp& op = Note(Kind::SetPedObjective);
    op.a = ped;
    op.b = static_cast<std::uint32_t>(objective);
    op.c = vehicle;
    target_.HostSetPedObjective(ped, objective, vehicle);
}
void TraceHost::HostPedPrepareOrder(HostAddress ped) {
    Note(Kind::PedPrepareOrder).a = ped;
    target_.HostPedPrepareOrder(ped);
}
void TraceHost::HostRideModeSignal(std::int32_t value) {
    Note(Kind::RideModeSignal).a = static_cast<std::uint32_t>(value);
    target_.HostRideModeSignal(value);
}
void TraceHost::HostPlaySound(std::int32_t sound, std::int32_t value) {
    HostOp& op = Note(Kind::PlaySound);
    op.a = static_cast<std::uint32_t>(sound);
    op.b = static_cast<std::uint32_t>(value);
    target_.HostPlaySound(sound, value);
}
void TraceHost::HostSetFadeColour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    HostOp& op = Note(Kind::SetFadeColour);
    op.a = static_cast<std::uint32_t>(red);
    op.b = static_cast<std::uint32_t>(green);
    op.c = static_cast<std::uint32_t>(blue);
    target_.HostSetFadeColour(red, green, blue);
}
// The float goes into x and the direction into a. Fields are picked by type, not by the order of
// the parameters.
void TraceHost::HostFade(float seconds, std::int32_t direction) {
    HostOp& op = Note(Kind::Fade);
    op.x = seconds;
    op.a = static_cast<std::uint32_t>(direction);
    target_.HostFade(seconds, direction);
}
void TraceHost::HostVehicleSetMissionFlag(HostAddress vehicle, std::int32_t flag) {
    HostOp& op = Note(Kind::SetMissionFlag);
    op.a = vehicle;
    op.b = static_cast<std::uint32_t>(flag);
    target_.HostVehicleSetMissionFlag(vehicle, flag);
}
void TraceHost::HostVehicleRelease(HostAddress vehicle) {
    Note(Kind::VehicleRelease).a = vehicle;
    target_.HostVehicleRelease(vehicle);
}
void TraceHost::HostTeleportBegin(HostAddress vehicle) {
    Note(Kind::TeleportBegin).a = vehicle;
    target_.HostTeleportBegin(vehicle);
}
// The three floats are copied out of the caller's array, since the pointer itself would mean
// nothing at replay time. xyz must therefore point to at least three floats.
void TraceHost::HostSceneStepA(const float* xyz) {
    HostOp& op = Note(Kind::SceneStepA);
    op.x = xyz[0];
    op.y = xyz[1];
    op.z = xyz[2];
    target_.HostSceneStepA(xyz);
}
void TraceHost::HostSceneStepB(const float* xyz, HostAddress vehicle) {
    HostOp& op = Note(Kind::SceneStepB);
    op.x = xyz[0];
    op.y = xyz[1];
    op.z = xyz[2];
    op.a = vehicle;
    target_.HostSceneStepB(xyz, vehicle);
}
void TraceHost::HostPlaceVehicle(HostAddress vehicle, float x, float y, float z) {
    HostOp& op = Note(Kind::PlaceVehicle);
    op.a = vehicle;
    op.x = x;
    op.y = y;
    op.z = z;
    target_.HostPlaceVehicle(vehicle, x, y, z);
}
void TraceHost::HostSetHeading(HostAddress vehicle, float radians) {
    HostOp& op = Note(Kind::SetHeading);
    op.a = vehicle;
    op.x = radians;
    target_.HostSetHeading(vehicle, radians);
}
void TraceHost::HostTeleportEnd() {
    Note(Kind::TeleportEnd);
    target_.HostTeleportEnd();
}
// The text goes into the call's own list and the operation holds only its index. The simulated
// host is handed the caller's full text, while a replay hands over the stored copy, cut to 255
// units if it was longer.
void TraceHost::HostHelpText(const char16_t* text, std::int32_t value) {
    HostOp& op = Note(Kind::HelpText);
    if (recording) {
        // Taken before the append, so the current size is the index of the text about to be added:
        // with two texts already stored, op.text is 2 and the new one lands in texts[2]. An index
        // stays right when the vector grows and moves its elements, where a pointer would not.
        op.text = static_cast<std::uint32_t>(calls.back().texts.size());
        Copy(text, calls.back().texts.emplace_back());
    }
    op.a = static_cast<std::uint32_t>(value);
    target_.HostHelpText(text, value);
}
void TraceHost::HostPrintText(float x, float y, const char16_t* text) {
    HostOp& op = Note(Kind::PrintText);
    op.x = x;
    op.y = y;
    // Same order as for the help text: index first, then the append.
    if (recording) {
        op.text = static_cast<std::uint32_t>(calls.back().texts.size());
        Copy(text, calls.back().texts.emplace_back());
    }
    target_.HostPrintText(x, y, text);
}
void TraceHost::HostTextStyle(host::TextStyleStep step) {
    Note(Kind::TextStyle).a = static_cast<std::uint32_t>(step);
    target_.HostTextStyle(step);
}
void TraceHost::HostTextStyleFloat(host::TextStyleStep step, float value) {
    HostOp& op = Note(Kind::TextStyleFloat);
    op.a = static_cast<std::uint32_t>(step);
    op.x = value;
    target_.HostTextStyleFloat(step, value);
}
void TraceHost::HostTextStyleScale(float sx, float sy) {
    HostOp& op = Note(Kind::TextStyleScale);
    op.x = sx;
    op.y = sy;
    target_.HostTextStyleScale(sx, sy);
}
void TraceHost::HostTextStyleInt(host::TextStyleStep step, std::uint32_t value) {
    HostOp& op = Note(Kind::TextStyleInt);
    op.a = static_cast<std::uint32_t>(step);
    op.b = value;
    target_.HostTextStyleInt(step, value);
}
// The colour is copied by value, so the trace does not depend on the caller's object. The pointer
// is dereferenced even when nothing is being recorded and must not be null.
void TraceHost::HostTextStyleColour(host::TextStyleStep step, const host::Rgba* colour) {
    HostOp& op = Note(Kind::TextStyleColour);
    op.a = static_cast<std::uint32_t>(step);
    op.colour = *colour;
    target_.HostTextStyleColour(step, colour);
}
std::int32_t TraceHost::HostVehicleHandle(HostAddress vehicle) {
    Note(Kind::VehicleHandle).a = vehicle;
    return target_.HostVehicleHandle(vehicle);
}
// Only the fact that a command ran is noted, not its context or buffer. That is too little to
// issue it again, which is why Replay stops at this kind.
void TraceHost::HostRunCommand(host::CommandContext& context, const host::CommandBuffer& buffer) {
    Note(Kind::RunCommand);
    target_.HostRunCommand(context, buffer);
}

HostAddress TraceHost::HostRadarMarkers() {
    Note(Kind::RadarMarkers);
    return target_.HostRadarMarkers();
}
HostAddress TraceHost::HostPedPool() {
    Note(Kind::PedPool);
    return target_.HostPedPool();
}
HostAddress TraceHost::HostObjectPool() {
    Note(Kind::ObjectPool);
    return target_.HostObjectPool();
}
HostAddress TraceHost::HostPoolPed(std::int32_t handle) {
    Note(Kind::PoolPed).a = static_cast<std::uint32_t>(handle);
    return target_.HostPoolPed(handle);
}
HostAddress TraceHost::HostPoolVehicle(std::int32_t handle) {
    Note(Kind::PoolVehicle).a = static_cast<std::uint32_t>(handle);
    return target_.HostPoolVehicle(handle);
}
HostAddress TraceHost::HostPoolObject(std::int32_t handle) {
    Note(Kind::PoolObject).a = static_cast<std::uint32_t>(handle);
    return target_.HostPoolObject(handle);
}
std::int32_t TraceHost::HostIslandAt(const float* xyz) {
    HostOp& op = Note(Kind::IslandAt);
    op.x = xyz[0];
    op.y = xyz[1];
    op.z = xyz[2];
    return target_.HostIslandAt(xyz);
}
// The found pointer belongs to the caller and is passed on but not recorded; Replay supplies a
// byte of its own.
float TraceHost::HostGroundAt3D(float x, float y, float z, std::uint8_t* found) {
    HostOp& op = Note(Kind::GroundAt3D);
    op.x = x;
    op.y = y;
    op.z = z;
    return target_.HostGroundAt3D(x, y, z, found);
}
float TraceHost::HostGroundAt(float x, float y) {
    HostOp& op = Note(Kind::GroundAt);
    op.x = x;
    op.y = y;
    return target_.HostGroundAt(x, y);
}

// Answers are dropped, so nothing a host returns can change which call comes next. That lets the
// same trace run against the simulated host and against NullHost. Addresses and handles are used
// exactly as recorded, so a host that looks them up must still have the same things in the same
// places. The trace is not modified and can be replayed any number of times.
void Replay(host::Host& host, const CallTrace& trace) {
    // Room for the longest read the service makes: the radar's marker table, in the frames of
    // a cursor step past the ring's end.
    std::uint8_t scratch[host::radar::markerCount * host::radar::markerSize];
    // A compile-time check that the buffer also holds a read of the device state from the hat
    // through 16 bytes counted from the start of the buttons, should the marker table ever become
    // smaller than that.
    static_assert(sizeof scratch >= host::device::buttons + 16 - host::device::hat.offset);
    for (const HostOp& op : trace.ops) {
        // There is no default case: a kind added to HostOp without a case here would be passed
        // over silently at run time, and the replay would then make fewer calls than the service
        // did.
        switch (op.kind) {
            case Kind::Read:
                // The sizes come from the trace and the buffer is fixed, so a longer read ends the
                // run instead of overwriting the stack. Raise the size of scratch if the service
                // starts to make such reads.
                if (op.b > sizeof scratch) std::abort();
                host.ReadBytes(op.a, scratch, op.b);
                break;
            case Kind::Write:
                host.WriteBytes(op.a, op.bytes.data(), op.b);
                break;
            case Kind::Clock:
                host.HostClock();
                break;
            case Kind::Paused:
                host.HostPaused();
                break;
            case Kind::StauntonOpen:
                host.HostStauntonIslandOpen();
                break;
            case Kind::ShoresideOpen:
                host.HostShoresideValeOpen();
                break;
            case Kind::ScreenWidth:
                host.HostScreenWidth();
                break;
            case Kind::ScreenHeight:
                host.HostScreenHeight();
                break;
            case Kind::VehiclePool:
                host.HostVehiclePool();
                break;
            case Kind::KeyState:
                host.KeyState(static_cast<int>(op.a));
                break;
            case Kind::PlayerPed:
                host.HostPlayerPed();
                break;
            case Kind::Controls:
                host.HostControls();
                break;
            case Kind::EntityPosition:
                host.HostEntityPosition(op.a);
                break;
            case Kind::PlayerAccount:
                host.HostPlayerAccount(op.a);
                break;
            case Kind::SetPedObjective:
                host.HostSetPedObjective(op.a, static_cast<std::int32_t>(op.b), op.c);
                break;
            case Kind::PedPrepareOrder:
                host.HostPedPrepareOrder(op.a);
                break;
            case Kind::RideModeSignal:
                host.HostRideModeSignal(static_cast<std::int32_t>(op.a));
                break;
            case Kind::PlaySound:
                host.HostPlaySound(static_cast<std::int32_t>(op.a),
                                   static_cast<std::int32_t>(op.b));
                break;
            case Kind::SetFadeColour:
                host.HostSetFadeColour(static_cast<std::int32_t>(op.a),
                                       static_cast<std::int32_t>(op.b),
                                       static_cast<std::int32_t>(op.c));
                break;
            case Kind::Fade:
                host.HostFade(op.x, static_cast<std::int32_t>(op.a));
                break;
            case Kind::SetMissionFlag:
                host.HostVehicleSetMissionFlag(op.a, static_cast<std::int32_t>(op.b));
                break;
            case Kind::VehicleRelease:
                host.HostVehicleRelease(op.a);
                break;
            case Kind::TeleportBegin:
                host.HostTeleportBegin(op.a);
                break;
            case Kind::SceneStepA:
                // The host expects a pointer to three floats and gets the address of x, relying on
                // x, y and z standing next to each other in HostOp in that order. Moving or
                // separating them would break this case, SceneStepB and IslandAt.
                host.HostSceneStepA(&op.x);
                break;
            case Kind::SceneStepB:
                host.HostSceneStepB(&op.x, op.a);
                break;
            case Kind::PlaceVehicle:
                host.HostPlaceVehicle(op.a, op.x, op.y, op.z);
                break;
            case Kind::SetHeading:
                host.HostSetHeading(op.a, op.x);
                break;
            case Kind::TeleportEnd:
                host.HostTeleportEnd();
                break;
            case Kind::HelpText:
                // op.text indexes the texts of this same trace, so an operation cannot be replayed
                // with another call's texts.
                host.HostHelpText(trace.texts[op.text].data(), static_cast<std::int32_t>(op.a));
                break;
            case Kind::PrintText:
                host.HostPrintText(op.x, op.y, trace.texts[op.text].data());
                break;
            case Kind::TextStyle:
                host.HostTextStyle(static_cast<host::TextStyleStep>(op.a));
                break;
            case Kind::TextStyleFloat:
                host.HostTextStyleFloat(static_cast<host::TextStyleStep>(op.a), op.x);
                break;
            case Kind::TextStyleScale:
                host.HostTextStyleScale(op.x, op.y);
                break;
            case Kind::TextStyleInt:
                host.HostTextStyleInt(static_cast<host::TextStyleStep>(op.a), op.b);
                break;
            case Kind::TextStyleColour:
                host.HostTextStyleColour(static_cast<host::TextStyleStep>(op.a), &op.colour);
                break;
            case Kind::VehicleHandle:
                host.HostVehicleHandle(op.a);
                break;
            // Skipping the command would make the measured traffic differ from the service's
            // without a sign, so the run ends with a message instead.
            case Kind::RunCommand:
                std::fputs("a replayed trace holds a script command\n", stderr);
                std::abort();
            case Kind::RadarMarkers:
                host.HostRadarMarkers();
                break;
            case Kind::PedPool:
                host.HostPedPool();
                break;
            case Kind::ObjectPool:
                host.HostObjectPool();
                break;
            case Kind::PoolPed:
                host.HostPoolPed(static_cast<std::int32_t>(op.a));
                break;
            case Kind::PoolVehicle:
                host.HostPoolVehicle(static_cast<std::int32_t>(op.a));
                break;
            case Kind::PoolObject:
                host.HostPoolObject(static_cast<std::int32_t>(op.a));
                break;
            case Kind::IslandAt:
                host.HostIslandAt(&op.x);
                break;
            // The braces give found a scope of its own; without them the jump to the next case
            // label would cross its initialisation, which C++ does not allow.
            case Kind::GroundAt3D: {
                std::uint8_t found = 0;
                host.HostGroundAt3D(op.x, op.y, op.z, &found);
                break;
            }
            case Kind::GroundAt:
                host.HostGroundAt(op.x, op.y);
                break;
        }
    }
}

}  // namespace bench
