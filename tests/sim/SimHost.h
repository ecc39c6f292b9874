#pragma once
// A simulated host for native tests. It implements the host contract over its own 32-bit
// address space: records are mapped where it chooses, with unmapped gaps between them, and
// every access that leaves a mapped record is a fault naming the address and the nearest
// record. Every host operation with an effect is logged, in order, as readable text:
//   HostSetPedObjective(player, 14, cab)
// Records are named in the log by the names the test gave them; floats print in their
// shortest exact form, texts in quotes, script commands as their bytes.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/ScriptCommand.h"

namespace sim {

using host::HostAddress;
using host::Vec3;

class SimHost : public host::Host {
  public:
    SimHost();

    // --- The address space.
    HostAddress Map(const std::string& name, std::uint32_t size);
    // Gives an address inside a record a name of its own in the log (pool slots).
    void Name(HostAddress address, const std::string& name);
    std::string NameOf(HostAddress address) const;
    // A record of which only the given byte ranges are mapped, each a region of its own:
    // an access at any other offset, or one that runs past a range, is a fault. The record
    // spans span bytes from its base, and nothing else is mapped there.
    struct ByteRange {
        std::uint32_t offset;
        std::uint32_t size;
    };
    HostAddress MapFields(const std::string& name, std::uint32_t span,
                          const std::vector<ByteRange>& ranges);
    // The bytes at an address, read as the service would read them (a fault if unmapped).
    std::vector<std::uint8_t> PeekBytes(HostAddress address, std::uint32_t size);
    const std::vector<std::string>& Faults() const { return faults_; }
    // Called on every fault as well; the gtest fixture turns faults into test failures.
    std::function<void(const std::string&)> onFault;

    template <class T>
    T Peek(HostAddress record, host::Field<T> field) {
        return Read(record, field);
    }
    template <class T>
    void Poke(HostAddress record, host::Field<T> field, T value) {
        Write(record, field, value);
    }

    // --- Records.
    // A ped record, at position (0, 0, 0) unless moved.
    HostAddress AddPed(const std::string& name, std::uint16_t modelId, std::int32_t pedState);
    // The player: a ped with its sub-record and account; HostPlayerPed returns it.
    HostAddress AddPlayer(std::int32_t money, std::int32_t pedState = 1);
    HostAddress playerPed = host::none;  // what HostPlayerPed returns
    HostAddress playerSubRecord = host::none;
    HostAddress playerAccount = host::none;
    std::int32_t Money() { return Peek(playerAccount, host::account::money); }
    void SetMoney(std::int32_t money) { Poke(playerAccount, host::account::money, money); }

    // The vehicle pool: slotCount slots, all free.
    void MakePool(std::int32_t slotCount);
    HostAddress SlotAddress(std::int32_t slot) const;
    // A vehicle in a pool slot, marking the slot taken.
    HostAddress AddVehicle(std::int32_t slot, const std::string& name, std::uint16_t modelId,
                           Vec3 position);
    // A cab (model 110) in a slot with a cab driver (model 7, pedState 44, ready 2.0).
    HostAddress AddCab(std::int32_t slot, const std::string& name, Vec3 position);
    HostAddress DriverOf(HostAddress vehicle) { return Peek(vehicle, host::vehicle::driver); }
    void FreeSlot(std::int32_t slot);
    // For a scene built from records of the test's own making: the pool record that
    // HostVehiclePool returns, the account HostPlayerAccount gives for a ped, a vehicle's
    // script handle.
    void SetPoolRecord(HostAddress record) { poolRecord_ = record; }
    void SetAccount(HostAddress ped, HostAddress account) { accounts_[ped] = account; }
    void SetHandle(HostAddress vehicle, std::int32_t handle) { handles_[vehicle] = handle; }
    std::int32_t HandleOf(HostAddress vehicle) const;

    void SetPosition(HostAddress entity, Vec3 position) { positions_[entity] = position; }
    Vec3 PositionOf(HostAddress entity) const;

    // --- Inputs and host data the test sets.
    std::uint32_t clock = 0;
    std::uint8_t paused = 0;
    std::int32_t stauntonOpen = 0;
    std::int32_t shoresideOpen = 0;
    std::int32_t screenWidth = 1920;
    std::int32_t screenHeight = 1080;
    // Set by HostRideModeSignal as the host's level table does: 0 to 6 each set it, any other
    // value changes nothing.
    std::int32_t maxWantedLevel = 6;
    void SetKey(int virtualKey, bool down);
    void ReleaseAllKeys() { keys_.clear(); }
    // The host's controls manager (HostControls), mapped at construction, and the controller
    // the host's capture reads into it: CaptureDevice does what HostCapturePad does for pad 0.
    HostAddress controls = host::none;
    struct Device {
        bool present = true;   // false: no controller; the capture returns 0, writes nothing
        bool readable = true;  // false: lost; the capture returns an error, writes nothing
        std::uint32_t hat = 0xFFFFFFFF;  // centred
        std::array<bool, 16> buttons{};  // button n at n - 1
    } device;
    void SetButton(int number, bool down) {
        device.buttons.at(static_cast<std::size_t>(number - 1)) = down;
    }
    // One of the service's inputs (taxi/KeyMap.h) down or up: a button by its number, a
    // direction of the d-pad as the hat pointing that way (up: the hat centred again).
    void SetPadInput(std::uint8_t input, bool down);
    static constexpr std::int32_t inputLost = static_cast<std::int32_t>(0x8007001Eu);
    std::int32_t CaptureDevice();
    // The flag byte of the pool slot holding vehicle (and the slot), none when the vehicle
    // is in no slot of the pool.
    HostAddress SlotOf(HostAddress vehicle, std::uint32_t& slot);
    // The host gives a slot to a new vehicle: its record cleared, its generation stepped.
    void ReuseSlot(std::int32_t slot, const std::string& name);

    // --- The radar and what its markers name.
    // The radar's 32 marker records (host/Records.h, radar), mapped at construction, none in
    // use; radarReads counts the reads of them, so a test sees when the service looks.
    HostAddress radarMarkers = host::none;
    std::uint64_t radarReads = 0;
    HostAddress MarkerRecord(std::uint32_t index) const {
        return radarMarkers + index * host::radar::markerSize;
    }
    // A marker in use, shown on the radar and on the map, no icon: of a place, or of an entity
    // by its handle.
    void SetPlaceMarker(std::uint32_t index, Vec3 place);
    void SetEntityMarker(std::uint32_t index, std::uint32_t kind, std::int32_t handle);
    void ClearMarker(std::uint32_t index);
    // The ped and the object pools, of slotCount slots all free; HostPedPool and
    // HostObjectPool give none until they are made. An entity put in a slot takes it with
    // generation 1; its handle is (slot << 8) | the slot's flag byte, as the host's are.
    void MakePedPool(std::int32_t slotCount);
    void MakeObjectPool(std::int32_t slotCount);
    HostAddress AddPoolPed(std::int32_t slot, const std::string& name, Vec3 position);
    HostAddress AddPoolObject(std::int32_t slot, const std::string& name, Vec3 position);
    // Puts a record of the test's own in a slot of the ped pool (the player, say).
    void PutInPedPool(std::int32_t slot, HostAddress ped);
    // The handle of the entity in a slot of that pool, as the host makes it.
    std::int32_t PedHandle(std::int32_t slot);
    std::int32_t VehicleHandle(std::int32_t slot);
    std::int32_t ObjectHandle(std::int32_t slot);
    // The islands' zones, boxes in height too: [low, high) in each of x, y and z. The default
    // boxes hold each island's places of the catalogue.
    struct Zone {
        Vec3 low;
        Vec3 high;
        std::int32_t island;
    };
    std::vector<Zone> zones;
    // The ground lookups' answers; by default both miss (0 and found 0; 20.0).
    std::function<float(float x, float y, float z, std::uint8_t* found)> groundAt3D;
    std::function<float(float x, float y)> groundAt;

    // --- Script commands. Where the command buffer lies as the host sees it; below the
    // script space by default, so the instruction offset wraps.
    HostAddress commandBufferAddress = 0x00100000;
    std::uint8_t conditionFlag = 0;  // what the host leaves at byte 120
    struct Command {
        std::vector<std::uint8_t> bytes;
        std::uint32_t instructionOffset;
    };
    std::vector<Command> commands;
    // The host's own response to a command, run inside HostRunCommand as the host's
    // interpreter would (say, the drive command setting the cab's drive under way).
    std::function<void(const std::uint8_t* bytes, std::size_t size)> onCommand;

    // --- The log.
    // Off, nothing is logged and nothing is allocated for it (neither calls nor commands), so
    // that a benchmark counts and times the service, not the log.
    bool logging = true;
    std::vector<std::string> calls;
    std::vector<std::string> TakeCalls();
    std::uint64_t queryCount = 0;  // host reads that are not logged

    // --- The contract.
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
    void HostTextStyle(host::TextStyleStep step) override;
    void HostTextStyleFloat(host::TextStyleStep step, float value) override;
    void HostTextStyleScale(float sx, float sy) override;
    void HostTextStyleInt(host::TextStyleStep step, std::uint32_t value) override;
    void HostTextStyleColour(host::TextStyleStep step, const host::Rgba* colour) override;
    std::int32_t HostVehicleHandle(HostAddress vehicle) override;
    void HostRunCommand(host::CommandContext& context, const host::CommandBuffer& buffer) override;

    static constexpr HostAddress scriptSpace = 0x74B248;

  private:
    struct Region {
        std::string name;
        HostAddress base;
        std::uint32_t size;
        std::vector<std::uint8_t> bytes;
    };
    std::uint8_t* Locate(HostAddress address, std::size_t size, const char* access);
    void Fault(const std::string& message);
    void Log(std::string call);

    std::vector<Region> regions_;
    HostAddress nextBase_ = 0x01000000;
    std::map<HostAddress, std::string> names_;
    std::map<HostAddress, Vec3> positions_;
    std::map<HostAddress, HostAddress> accounts_;
    std::map<HostAddress, std::int32_t> handles_;
    std::map<int, std::int16_t> keys_;
    std::vector<std::string> faults_;
    // A ped or object pool: its record, its flag bytes, and the entity in each slot.
    struct EntityPool {
        HostAddress record = host::none;
        HostAddress flags = host::none;
        std::int32_t slotCount = 0;
        std::map<std::int32_t, HostAddress> entities;
    };
    void MakeEntityPool(EntityPool& pool, const std::string& name, std::int32_t slotCount);
    void PutInPool(EntityPool& pool, std::int32_t slot, HostAddress entity);
    std::int32_t HandleIn(HostAddress flags, std::int32_t slot);
    // The host's check that its pool functions lack: a fault for a handle outside the pool
    // or of another flag byte than its slot's.
    bool HandleChecked(const char* function, HostAddress flags, std::int32_t slotCount,
                       std::int32_t handle);
    bool InGroundGrid(const char* function, float x, float y);
    EntityPool pedPool_;
    EntityPool objectPool_;
    HostAddress poolRecord_ = host::none;
    HostAddress poolSlots_ = host::none;
    HostAddress poolFlags_ = host::none;
    bool deviceRead_ = false;
    std::int32_t nextHandle_ = 1;
    const float* lastScenePointer = nullptr;
};

// Formatting shared by the log and by tests that build expected lines.
std::string FormatFloat(float value);
std::string FormatText(const char16_t* text);

}  // namespace sim
