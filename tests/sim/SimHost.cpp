/*
 * Keeps a 32-bit address space in vectors and answers the service's host calls from it. Records
 * are mapped as regions and filled by poking fields; reads and writes by the test and by the
 * service go through one lookup, which faults on an address no region covers. Names, positions,
 * accounts and script handles lie outside the records, in maps keyed by address. Calls that only
 * ask raise queryCount, while calls that act write a log line. A fault is recorded and the call
 * goes on with a fallback value, so one run can report several.
 */
#include "tests/sim/SimHost.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "tests/sim/HostNames.h"

namespace sim {

namespace rec = host;

// With no precision given, to_chars writes the shortest text that reads back as the same float:
// 0.1f gives 0.1 and 2.0f gives 2. It adds no terminator, so the string ends at result.ptr.
std::string FormatFloat(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatText(const char16_t* text) {
    std::string out = "\"";
    for (const char16_t* c = text; *c != 0; ++c) {
        if (*c >= 0x20 && *c < 0x7F) {
            out += static_cast<char>(*c);
        } else {
            char escape[12];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(*c));
            out += escape;
        }
    }
    return out + "\"";
}

namespace {

std::string Hex(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(value));
    return buffer;
}

// The 64-bit parameter holds both signed and unsigned 32-bit values, so an unsigned 0xFFFFFFFF
// prints as 4294967295 and not as -1.
std::string Int(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace

SimHost::SimHost() {
    controls = Map("controls", rec::controls::size);
}

// Bases only go up and are page-aligned. A record of 0x10 bytes at 0x01000000 moves the next base
// to 0x01002000; one of exactly 0x1000 bytes gives the same base, which leaves the smallest gap,
// one page. The bytes start as zeros.
HostAddress SimHost::Map(const std::string& name, std::uint32_t size) {
    const HostAddress base = nextBase_;
    regions_.push_back({name, base, size, std::vector<std::uint8_t>(size, 0)});
    names_[base] = name;
    // Leave at least a page unmapped after every record, so an overrun is caught.
    nextBase_ = (base + size + 0x1FFF) & ~0xFFFu;
    return base;
}

HostAddress SimHost::MapFields(const std::string& name, std::uint32_t span,
                               const std::vector<ByteRange>& ranges) {
    const HostAddress base = nextBase_;
    for (const ByteRange& range : ranges) {
        // A range at offset 0x10 of "cab" becomes the region "cab+0x10", so a fault message can
        // name the nearest field. The base itself is mapped only if a range starts at offset 0.
        regions_.push_back({name + "+" + Hex(range.offset), base + range.offset, range.size,
                            std::vector<std::uint8_t>(range.size, 0)});
    }
    names_[base] = name;
    // Steps past the whole span, not just past the last range, so that no later record lands in
    // the unmapped tail of this one.
    nextBase_ = (base + span + 0x1FFF) & ~0xFFFu;
    return base;
}

std::vector<std::uint8_t> SimHost::PeekBytes(HostAddress address, std::uint32_t size) {
    std::vector<std::uint8_t> bytes(size);
    ReadBytes(address, bytes.data(), size);
    return bytes;
}

void SimHost::Name(HostAddress address, const std::string& name) {
    names_[address] = name;
}

// Only an exact address has a name: one in the middle of a record prints as hex, unless Name was
// called for it.
std::string SimHost::NameOf(HostAddress address) const {
    if (address == rec::none) return "none";
    const auto it = names_.find(address);
    return it != names_.end() ? it->second : Hex(address);
}

// Returns to the caller unless onFault throws, so whoever reports a fault must still produce a
// result.
void SimHost::Fault(const std::string& message) {
    faults_.push_back(message);
    if (onFault) onFault(message);
}

std::uint8_t* SimHost::Locate(HostAddress address, std::size_t size, const char* access) {
    const Region* nearest = nullptr;
    std::uint64_t nearestGap = ~0ull;
    for (Region& region : regions_) {
        // The bounds are 64-bit so that an access near the top of the address space cannot wrap
        // round and seem to fit. The whole access must lie in one region; an empty one may also
        // sit right at its end.
        const std::uint64_t begin = region.base;
        const std::uint64_t end = begin + region.size;
        if (address >= begin && address + std::uint64_t{size} <= end) {
            return region.bytes.data() + (address - begin);
        }
        const std::uint64_t gap = address < begin ? begin - address : address - end + 1;
        if (gap < nearestGap) {
            nearestGap = gap;
            nearest = &region;
        }
    }
    std::string message = std::string(access) + " of " + Int(static_cast<std::int64_t>(size)) +
                          " bytes at " + Hex(address) + " outside every mapped record";
    if (nearest != nullptr) {
        message += "; nearest: " + nearest->name + " [" + Hex(nearest->base) + ", " +
                   Hex(nearest->base + nearest->size) + ")";
    }
    Fault(message);
    return nullptr;
}

void SimHost::ReadBytes(HostAddress address, void* out, std::size_t size) {
    if (const std::uint8_t* bytes = Locate(address, size, "read")) {
        std::memcpy(out, bytes, size);
    } else {
        // Zeros give the reader a defined value after the fault, instead of whatever its buffer
        // held.
        std::memset(out, 0, size);
    }
}

void SimHost::WriteBytes(HostAddress address, const void* in, std::size_t size) {
    // A write that does not fit is dropped whole; no part of it reaches the region.
    if (std::uint8_t* bytes = Locate(address, size, "write")) std::memcpy(bytes, in, size);
}

HostAddress SimHost::AddPed(const std::string& name, std::uint16_t modelId, std::int32_t pedState) {
    const HostAddress ped = Map(name, rec::ped::size);
    Poke(ped, rec::ped::modelId, modelId);
    Poke(ped, rec::ped::pedState, pedState);
    // The entry is needed even at the origin, because HostEntityPosition faults for an address
    // that has none.
    positions_[ped] = {};
    return ped;
}

HostAddress SimHost::AddPlayer(std::int32_t money, std::int32_t pedState) {
    playerPed = AddPed("player", 0, pedState);
    playerSubRecord = Map("player sub-record", rec::ped::subRecordSize);
    playerAccount = Map("player account", rec::account::size);
    Poke(playerPed, rec::ped::subRecord, playerSubRecord);
    accounts_[playerPed] = playerAccount;
    // Must follow the mapping of the account, since SetMoney writes through playerAccount.
    SetMoney(money);
    return playerPed;
}

void SimHost::MakePool(std::int32_t slotCount) {
    const auto count = static_cast<std::uint32_t>(slotCount);
    poolRecord_ = Map("vehicle pool", rec::pool::size);
    // The slots lie back to back in a single region, so running from one slot into the next is no
    // fault, while running past the last is. An empty pool maps neither array and its record holds
    // none for both.
    poolSlots_ = count > 0 ? Map("pool slots", count * rec::pool::slotStride) : rec::none;
    poolFlags_ = count > 0 ? Map("pool flags", count) : rec::none;
    Poke(poolRecord_, rec::pool::slots, poolSlots_);
    Poke(poolRecord_, rec::pool::flags, poolFlags_);
    Poke(poolRecord_, rec::pool::slotCount, slotCount);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Field 0 at the flag's own address is a way to write one byte through the typed Poke.
        Poke(poolFlags_ + i, rec::Field<std::uint8_t>{0}, rec::pool::slotFree);
    }
}

HostAddress SimHost::SlotAddress(std::int32_t slot) const {
    return poolSlots_ + static_cast<std::uint32_t>(slot) * rec::pool::slotStride;
}

// MakePool must have run with room for this slot. Only the flag, the model id and the maps are
// set; other fields keep what an earlier vehicle in the slot left there.
HostAddress SimHost::AddVehicle(std::int32_t slot, const std::string& name, std::uint16_t modelId,
                                Vec3 position) {
    const HostAddress vehicle = SlotAddress(slot);
    Name(vehicle, name);
    Poke(poolFlags_ + static_cast<std::uint32_t>(slot), rec::Field<std::uint8_t>{0},
         std::uint8_t{0x01});
    Poke(vehicle, rec::vehicle::modelId, modelId);
    positions_[vehicle] = position;
    // Handles count up from 1, so the 0 that HandleOf gives for an unknown address is never one of
    // these. Filling the same slot again gives a new handle.
    handles_[vehicle] = nextHandle_++;
    return vehicle;
}

HostAddress SimHost::AddCab(std::int32_t slot, const std::string& name, Vec3 position) {
    const HostAddress cab = AddVehicle(slot, name, 110, position);
    // The driver is a record of its own outside the pool, and is logged under the cab's name plus
    // " driver".
    const HostAddress driver = AddPed(name + " driver", 7, 44);
    Poke(driver, rec::ped::driverReadiness, 2.0f);
    Poke(cab, rec::vehicle::driver, driver);
    return cab;
}

// Only the flag byte changes. The record, name, position and handle stay, so code that skips the
// flag would still find a plausible vehicle here.
void SimHost::FreeSlot(std::int32_t slot) {
    Poke(poolFlags_ + static_cast<std::uint32_t>(slot), rec::Field<std::uint8_t>{0},
         rec::pool::slotFree);
}

std::int32_t SimHost::HandleOf(HostAddress vehicle) const {
    const auto it = handles_.find(vehicle);
    return it != handles_.end() ? it->second : 0;
}

Vec3 SimHost::PositionOf(HostAddress entity) const {
    const auto it = positions_.find(entity);
    return it != positions_.end() ? it->second : Vec3{};
}

void SimHost::SetKey(int virtualKey, bool down) {
    // In 16 bits -128 is 0xFF80: the top bit is set, so a test for a negative value or for 0x8000
    // sees the key down, and the lowest bit is clear.
    keys_[virtualKey] = down ? static_cast<std::int16_t>(-128) : std::int16_t{0};
}

void SimHost::SetPadInput(std::uint8_t input, bool down) {
    constexpr std::uint8_t firstDirection = 17;  // up, down, left, right
    if (input < firstDirection) {
        SetButton(input, down);
        return;
    }
    static constexpr std::uint32_t pointing[] = {0, 18000, 27000, 9000};
    // Input 17 points to 0, 18 to 18000, 19 to 27000 and 20 to 9000. The hat holds one direction
    // at a time: a new one replaces the last, and releasing any of them centres it.
    device.hat = down ? pointing[(input - firstDirection) % 4] : 0xFFFFFFFFu;
}

std::int32_t SimHost::CaptureDevice() {
    if (!device.present) return 0;
    // Both early returns come before any write, so the records keep the last good state and
    // deviceRead_ stays as it was.
    if (!device.readable) return inputLost;
    // Of the state only what the service may read: the hat and the sixteen buttons.
    namespace device_ = rec::device;
    std::uint8_t buttons[16];
    for (std::size_t i = 0; i < device.buttons.size(); ++i) {
        buttons[i] = device.buttons[i] ? device_::buttonDown : 0;
    }
    const HostAddress now = controls + rec::controls::deviceState;
    const HostAddress before = controls + rec::controls::previousDeviceState;
    // The state before moves down; the first capture writes the new one to both.
    if (deviceRead_) {
        // The old state must be copied down before the new one overwrites it. Code that compares
        // the two then sees a button change for exactly one capture.
        Poke(before, device_::hat, Peek(now, device_::hat));
        const std::vector<std::uint8_t> old = PeekBytes(now + device_::buttons, sizeof buttons);
        WriteBytes(before + device_::buttons, old.data(), old.size());
    } else {
        // With both states equal, a button already held at the first capture does not look newly
        // pressed.
        Poke(before, device_::hat, device.hat);
        WriteBytes(before + device_::buttons, buttons, sizeof buttons);
    }
    Poke(now, device_::hat, device.hat);
    WriteBytes(now + device_::buttons, buttons, sizeof buttons);
    deviceRead_ = true;
    return 0;
}

HostAddress SimHost::SlotOf(HostAddress vehicle, std::uint32_t& slot) {
    if (poolRecord_ == rec::none) return rec::none;
    // Read from the pool record, not from poolSlots_, so a pool given through SetPoolRecord works
    // too. An address two strides past the slots gives slot 2; one inside a slot gives none and
    // leaves the slot argument alone.
    const HostAddress slots = Peek(poolRecord_, rec::pool::slots);
    if (vehicle < slots || (vehicle - slots) % rec::pool::slotStride != 0) return rec::none;
    slot = (vehicle - slots) / rec::pool::slotStride;
    return Peek(poolRecord_, rec::pool::flags) + slot;
}

// Models a stale pointer: the address stays valid but now names another vehicle, which only the
// stepped generation shows. The position and script handle stored for the address are left as they
// were.
void SimHost::ReuseSlot(std::int32_t slot, const std::string& name) {
    const auto at = static_cast<std::uint32_t>(slot);
    const HostAddress flag = poolFlags_ + at;
    const auto generation = static_cast<std::uint8_t>(Peek(flag, rec::Field<std::uint8_t>{0}) &
                                                      rec::pool::slotGeneration);
    const HostAddress vehicle = SlotAddress(slot);
    const std::vector<std::uint8_t> zeros(rec::vehicle::size, 0);
    WriteBytes(vehicle, zeros.data(), zeros.size());
    // The mask makes the generation wrap within its own bits after the highest value.
    Poke(flag, rec::Field<std::uint8_t>{0},
         static_cast<std::uint8_t>((generation + 1) & rec::pool::slotGeneration));
    Name(vehicle, name);
}

// Hands over the lines logged since the last take and leaves the log empty, so a test can compare
// one step at a time.
std::vector<std::string> SimHost::TakeCalls() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

void SimHost::Log(std::string call) {
    calls.push_back(std::move(call));
}

// --- Data.

std::uint32_t SimHost::HostClock() {
    // The comma operator counts the query first and then returns the field; the other plain
    // getters do the same.
    return ++queryCount, clock;
}
std::uint8_t SimHost::HostPaused() {
    return ++queryCount, paused;
}
std::int32_t SimHost::HostStauntonIslandOpen() {
    return ++queryCount, stauntonOpen;
}
std::int32_t SimHost::HostShoresideValeOpen() {
    return ++queryCount, shoresideOpen;
}
std::int32_t SimHost::HostScreenWidth() {
    return ++queryCount, screenWidth;
}
std::int32_t SimHost::HostScreenHeight() {
    return ++queryCount, screenHeight;
}

std::int32_t SimHost::HostMaxWantedLevel() {
    return ++queryCount, maxWantedLevel;
}

// Asking before a pool exists is a fault, whereas HostPlayerPed gives none without one, so a test
// can run with no player.
HostAddress SimHost::HostVehiclePool() {
    ++queryCount;
    if (poolRecord_ == rec::none) Fault("HostVehiclePool read with no pool made");
    return poolRecord_;
}

HostAddress SimHost::HostControls() {
    return ++queryCount, controls;
}

std::int16_t SimHost::KeyState(int virtualKey) {
    ++queryCount;
    const auto it = keys_.find(virtualKey);
    return it != keys_.end() ? it->second : std::int16_t{0};
}

HostAddress SimHost::HostPlayerPed() {
    return ++queryCount, playerPed;
}

Vec3 SimHost::HostEntityPosition(HostAddress entity) {
    ++queryCount;
    const auto it = positions_.find(entity);
    if (it == positions_.end()) {
        Fault("HostEntityPosition of " + NameOf(entity) + ", which is no entity");
        return {};
    }
    return it->second;
}

HostAddress SimHost::HostPlayerAccount(HostAddress ped) {
    ++queryCount;
    const auto it = accounts_.find(ped);
    if (it == accounts_.end()) {
        Fault("HostPlayerAccount of " + NameOf(ped) + ", which has no account");
        return rec::none;
    }
    return it->second;
}

// --- Operations with an effect: logged.

void SimHost::HostSetPedObjective(HostAddress ped, std::int32_t objective, HostAddress vehicle) {
    if (logging) {
        Log("HostSetPedObjective(" + NameOf(ped) + ", " + Int(objective) + ", " + NameOf(vehicle) +
            ")");
    }
}
void SimHost::HostPedPrepareOrder(HostAddress ped) {
    if (logging) Log("HostPedPrepareOrder(" + NameOf(ped) + ")");
}
void SimHost::HostRideModeSignal(std::int32_t value) {
    if (logging) Log("HostRideModeSignal(" + Int(value) + ")");
    // Stands outside the logging check, so the simulated host behaves the same with the log off.
    if (value >= 0 && value <= 6) maxWantedLevel = value;
}
void SimHost::HostPlaySound(std::int32_t sound, std::int32_t value) {
    if (logging) Log("HostPlaySound(" + Int(sound) + ", " + Int(value) + ")");
}
void SimHost::HostSetFadeColour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    if (logging) Log("HostSetFadeColour(" + Int(red) + ", " + Int(green) + ", " + Int(blue) + ")");
}
void SimHost::HostFade(float seconds, std::int32_t direction) {
    if (logging) Log("HostFade(" + FormatFloat(seconds) + ", " + Int(direction) + ")");
}
void SimHost::HostVehicleSetMissionFlag(HostAddress vehicle, std::int32_t flag) {
    if (logging) Log("HostVehicleSetMissionFlag(" + NameOf(vehicle) + ", " + Int(flag) + ")");
}
void SimHost::HostVehicleRelease(HostAddress vehicle) {
    if (logging) Log("HostVehicleRelease(" + NameOf(vehicle) + ")");
}
void SimHost::HostTeleportBegin(HostAddress vehicle) {
    if (logging) Log("HostTeleportBegin(" + NameOf(vehicle) + ")");
}

namespace {
std::string Triple(const float* xyz) {
    std::string out = "(";
    out += FormatFloat(xyz[0]);
    out += ", ";
    out += FormatFloat(xyz[1]);
    out += ", ";
    out += FormatFloat(xyz[2]);
    return out + ")";
}
}  // namespace

void SimHost::HostSceneStepA(const float* xyz) {
    if (logging) Log("HostSceneStepA(" + Triple(xyz) + ")");
    // Kept only to be compared in HostSceneStepB and never read through, so it may outlive the
    // array it points to.
    lastScenePointer = xyz;
}
void SimHost::HostSceneStepB(const float* xyz, HostAddress vehicle) {
    if (logging) Log("HostSceneStepB(" + Triple(xyz) + ", " + NameOf(vehicle) + ")");
    // Compares addresses, not coordinates: an equal triple in another array is still a fault.
    if (xyz != lastScenePointer) Fault("HostSceneStepB was not given HostSceneStepA's pointer");
}
void SimHost::HostPlaceVehicle(HostAddress vehicle, float x, float y, float z) {
    if (logging) {
        Log("HostPlaceVehicle(" + NameOf(vehicle) + ", " + FormatFloat(x) + ", " + FormatFloat(y) +
            ", " + FormatFloat(z) + ")");
    }
    // Later HostEntityPosition calls return the new place. An address without a position gains one
    // here, with no fault.
    positions_[vehicle] = {x, y, z};
}
void SimHost::HostSetHeading(HostAddress vehicle, float radians) {
    if (logging) Log("HostSetHeading(" + NameOf(vehicle) + ", " + FormatFloat(radians) + ")");
}
void SimHost::HostTeleportEnd() {
    if (logging) Log("HostTeleportEnd()");
}

void SimHost::HostHelpText(const char16_t* text, std::int32_t value) {
    // The text is formatted during the call, so the caller may reuse its buffer afterwards. With
    // logging off the pointer is not read at all.
    if (logging) Log("HostHelpText(" + FormatText(text) + ", " + Int(value) + ")");
}
void SimHost::HostPrintText(float x, float y, const char16_t* text) {
    if (logging) {
        Log("HostPrintText(" + FormatFloat(x) + ", " + FormatFloat(y) + ", " + FormatText(text) +
            ")");
    }
}

void SimHost::HostTextStyle(host::TextStyleStep step) {
    if (logging) Log(std::string("TextStyle ") + sim::ToString(step) + "()");
}
void SimHost::HostTextStyleFloat(host::TextStyleStep step, float value) {
    if (logging) {
        Log(std::string("TextStyle ") + sim::ToString(step) + "(" + FormatFloat(value) + ")");
    }
}
void SimHost::HostTextStyleScale(float sx, float sy) {
    if (logging) Log("TextStyle Scale(" + FormatFloat(sx) + ", " + FormatFloat(sy) + ")");
}
void SimHost::HostTextStyleInt(host::TextStyleStep step, std::uint32_t value) {
    if (logging) Log(std::string("TextStyle ") + sim::ToString(step) + "(" + Int(value) + ")");
}
void SimHost::HostTextStyleColour(host::TextStyleStep step, const host::Rgba* colour) {
    if (logging) {
        Log(std::string("TextStyle ") + sim::ToString(step) + "(" + Int(colour->r) + ", " +
            Int(colour->g) + ", " + Int(colour->b) + ", " + Int(colour->a) + ")");
    }
}

// The service's way to a handle, counted and strict. HandleOf is the test's way and gives 0 for an
// unknown vehicle without a fault.
std::int32_t SimHost::HostVehicleHandle(HostAddress vehicle) {
    ++queryCount;
    const auto it = handles_.find(vehicle);
    if (it == handles_.end()) {
        Fault("HostVehicleHandle of " + NameOf(vehicle) + ", which is no vehicle");
        return 0;
    }
    return it->second;
}

void SimHost::HostRunCommand(host::CommandContext& context, const host::CommandBuffer& buffer) {
    context.SetInstructionOffset(commandBufferAddress, scriptSpace);

    // The context must arrive rebuilt: nothing but the name, the offset and the mode.
    const std::uint8_t* bytes = context.Bytes();
    static constexpr std::uint8_t name[8] = {'p', 'l', 'g', '-', 's', 'd', 'k', 0};
    bool wellFormed =
        std::memcmp(bytes + 8, name, 8) == 0 && bytes[130] == 0x00 && bytes[131] == 0x01;
    // Bytes 8 to 15 are compared with the name above, and 130 and 131 with the mode. Bytes 16 to
    // 19 are exempt because the offset just set there varies. Every other byte must be zero.
    for (std::size_t i = 0; i < host::CommandContext::size; ++i) {
        const bool fixed = (i >= 8 && i < 20) || i == 130 || i == 131;
        if (!fixed && bytes[i] != 0) wellFormed = false;
    }
    if (!wellFormed) Fault("HostRunCommand was handed a context that was not rebuilt");

    std::uint32_t offset = 0;
    std::memcpy(&offset, bytes + host::CommandContext::instructionOffset, 4);
    if (logging) {
        // The command's bytes are copied, so a test can look at them after the caller has reused
        // its buffer.
        commands.push_back({{buffer.Data(), buffer.Data() + buffer.Size()}, offset});

        std::string line = "ScriptCommand(";
        for (std::size_t i = 0; i < buffer.Size(); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X", buffer.Data()[i]);
            if (i != 0) line += ' ';
            line += hex;
        }
        Log(line + ")");
    }

    // Runs with logging off as well, and before the condition flag is stored, so the hook can
    // still choose conditionFlag for this very command.
    if (onCommand) onCommand(buffer.Data(), buffer.Size());

    // The host uses the record while it runs; leave traces so a missing rebuild shows.
    std::memset(context.Bytes() + 20, 0xCC, 100);
    // Written after the fill, which covers bytes 20 to 119. Those bytes must be zero on entry, so
    // handing the same context in again without a rebuild faults at the next command.
    context.Bytes()[host::CommandContext::conditionFlagOffset] = conditionFlag;
}

}  // namespace sim
