#pragma once
// The emulated host game inside this process: one build laid out at the host's own
// addresses, host records on the heap, every host function recording its call.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HostLayout.h"

namespace e2e {

// --- This process's memory by 32-bit address.
template <class T>
T Peek(std::uint32_t address) {
    T value;
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof value);
    return value;
}
template <class T>
void Poke(std::uint32_t address, T value) {
    std::memcpy(reinterpret_cast<void*>(address), &value, sizeof value);
}
std::vector<std::uint8_t> PeekBytes(std::uint32_t address, std::uint32_t size);
void PokeBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
// Committed and readable, so a wrong pointer from the plug-in is reported, not crashed on.
bool Readable(std::uint32_t address, std::uint32_t size);
std::string Hex(const std::vector<std::uint8_t>& bytes);
std::string Hex32(std::uint32_t value);
std::string FloatText(float value);

struct Position {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class HostProcess {
  public:
    // The one emulated host; the host functions, reached from the plug-in through raw
    // addresses, find it here.
    static HostProcess& Get();

    // --- Layout.
    // Makes the host range writable and executable and writes the build into it: entry bytes
    // (none for the unknown build), an E8 call and a ret at every event site, a jmp at every
    // host function address, the host data. Returns an empty string or what went wrong.
    std::string LayOut(Build build);
    // For an executable that is not the game: where the build's entry point and sites would
    // lie after rebasing to this executable's base, outside its image, commits memory and
    // writes entry bytes and sites there only.
    std::string LayOutOutsideImage(Build build);
    // The same places, reserved but not committed: any read there faults.
    std::string ReserveOutsideImage(Build build);
    // After LayOut: the code part of the range, [rangeBegin, codeEnd), read and execute only,
    // as a real executable's code is; the data stays writable.
    std::string ProtectCode();
    Build LaidOut() const { return build_; }
    const std::vector<Site>& Sites() const { return sites_; }
    const VersionedAddresses& Addresses() const { return addresses_; }
    // The recognised builds whose addresses are not this layout's; their data addresses hold
    // values contradicting this build's, their function addresses that are no function here
    // hold traps.
    const std::vector<VersionedAddresses>& OtherBuilds() const { return others_; }
    // What a trap at a host address stands for: "build 100's HostPlayerPed", or empty.
    std::string TrapAt(std::uint32_t address) const;
    // The six bytes a site holds as the host has it: E8 to its host function, then ret.
    std::vector<std::uint8_t> OriginalSiteBytes(std::size_t site) const;
    std::vector<std::uint8_t> SiteBytes(std::size_t site) const;
    std::uint32_t SiteFunctionAddress(std::size_t site) const;
    // What the host function at a site returns, and how often it ran.
    std::uint32_t SiteResult(std::size_t site) const;
    std::uint32_t SiteCalls(std::size_t site) const { return siteCalls_.at(site); }
    void CountSiteCall(std::size_t site);
    // Executes the site's call instruction the way the host code does and gives eax back.
    std::uint32_t CallSite(std::size_t site);
    std::size_t SiteIndex(SiteEvent event, std::size_t nth = 0) const;

    // The whole host range, [rangeBegin, rangeEnd), as a copy in which the bytes the host's
    // own capture writes each frame (the controls manager's device states) read as zero: what
    // nobody but the host may change.
    std::vector<std::uint8_t> RangeWithoutCaptures() const;

    // --- Host records on the heap.
    std::uint32_t NewRecord(const std::string& name, std::uint32_t size);
    void Name(std::uint32_t address, const std::string& name, std::uint32_t size = 1);
    // "cab", "player+0x53C", or the address in hex.
    std::string NameOf(std::uint32_t address) const;

    std::uint32_t player = 0;
    std::uint32_t playerSubRecord = 0;
    std::uint32_t account = 0;
    std::uint32_t pad0 = 0;
    std::uint32_t pool = 0;
    std::uint32_t poolSlots = 0;
    std::uint32_t poolFlags = 0;
    std::uint32_t vehicleVirtualTable = 0;
    static constexpr std::uint32_t poolSlotCount = 8;

    // A ped with its model and state; peds need a position to be found by the service.
    std::uint32_t AddPed(const std::string& name, std::uint16_t model, std::int32_t state);
    // Takes the next free pool slot.
    std::uint32_t AddVehicle(const std::string& name, std::uint16_t model);
    std::int32_t HandleOf(std::uint32_t vehicle) const;
    // The vehicle a script handle names, 0 for none.
    std::uint32_t VehicleOfHandle(std::int32_t handle) const;
    std::uint32_t VehicleSlot(std::uint32_t vehicle) const;
    void SetPosition(std::uint32_t entity, Position position);
    // Null for an entity the host does not know.
    Position* PositionOf(std::uint32_t entity);

    // What HostPlayerPed returns; 0 is the host without a player. A loaded game may rebuild
    // the player's record elsewhere: a case moves it by setting this.
    std::uint32_t playerPed = 0;

    // The pool gives slots back and to new vehicles: a freed slot's flag byte has bit 7 set,
    // and a vehicle given a slot has the slot's generation (bits 0 to 6) stepped by one.
    void FreeSlot(std::uint32_t vehicle);
    std::uint32_t ReuseSlot(std::uint32_t slot, const std::string& name, std::uint16_t model);

    // --- The pad, as the host's pad update fills it each frame, first thing in the host
    // function at the process site: previous := new; the capture (below) sets the
    // controller's temporary state; the keyboard's and the mouse's temporary states are set
    // from the game's own bindings (in a car Down and S brake, word 0x1C; Ctrl and the left
    // mouse button fire, word 0x22); new := the three merged; the three cleared.
    //
    // The capture, for pad 0, as HostCapturePad does it. With no device (none was found at
    // the game's start) it returns 0 at once and writes nothing. A device that cannot be read
    // (lost, the game in the background) gives an error and nothing is written. Otherwise:
    // the controls manager's state before := its new one (the first time: both := the
    // device's), new := the device's buttons and hat; then the game's action slots of the
    // controller's temporary state are set through the game's default bindings, on foot and
    // in a car differently (ControllerSlot), and the hat moves only the left stick.
    struct Device {
        bool present = true;
        bool readable = true;
        std::uint32_t hat = hatCentred;
        std::array<bool, 16> buttons{};  // button n at n - 1
    } device;
    void SetButton(int number, bool down) {
        device.buttons.at(static_cast<std::size_t>(number - 1)) = down;
    }
    static constexpr std::uint32_t inputLost = 0x8007001E;
    // A case sets it false for frames in which the host skips its pad update.
    bool padUpdateEachFrame = true;
    // HostPadUpdate with that many E8 calls of the capture; 0 calls it through a register.
    void WritePadUpdate(int captureCalls);
    void RunPadUpdate();
    void PadUpdateBegin();
    std::uint32_t Capture(std::int32_t pad);
    // What the pad update's code finds after the capture: eax, and the registers a function
    // must keep, which it set before the call.
    void CaptureReturned(std::uint32_t eax, std::uint32_t ebx, std::uint32_t esi, std::uint32_t edi,
                         std::uint32_t ebp);
    void PadUpdateEnd();
    std::uint32_t Captures() const { return captures_; }

    // --- The host's maximum wanted level, which HostRideModeSignal sets by its level table.
    std::int32_t MaxWantedLevel() const;
    void SetMaxWantedLevel(std::int32_t level);

    // --- Host data at the build's addresses.
    void SetClock(std::uint32_t ms);
    std::uint32_t Clock() const;
    void SetPaused(bool paused);
    void SetIslandsOpen(bool staunton, bool shoreside);
    void SetScreen(std::int32_t width, std::int32_t height);

    // --- Keys, as GetKeyState reports them on this thread.
    bool SetKey(int virtualKey, bool down);

    // --- What the host saw.
    void Record(const std::string& call);
    // Runs on the calling thread inside every call the host records, with its log entry:
    // each host function the plug-in calls, and each site's own function ("[process site
    // 0x48E49B]"). A case holds the game's thread there, or gives it work to do.
    void OnRecord(std::function<void(const std::string&)> hook) { onRecord_ = std::move(hook); }
    // Something a correct plug-in never makes the host do; it fails the case.
    void Anomaly(const std::string& what);
    const std::vector<std::string>& Log() const { return log_; }
    // The log without the sites' own host functions.
    std::vector<std::string> HostCalls() const;
    const std::vector<std::string>& Anomalies() const { return anomalies_; }
    void ClearLog() { log_.clear(); }

    // The text calls once more, as the preview renderer reads them: "step <address> [args]"
    // per style step (floats %.9g, a colour as four ints, the style value as an int) and
    // "print <x> <y> <text>" per print.
    void RecordText(const std::string& line) { textRecords_.push_back(line); }
    const std::vector<std::string>& TextRecords() const { return textRecords_; }
    void ClearTextRecords() { textRecords_.clear(); }

    std::uint8_t conditionFlag = 0;  // what HostRunCommand leaves at byte 120

  private:
    HostProcess() = default;
    void PrepareRecords();
    std::string WriteBuild(Build build, bool withEntryBytes, bool withHostFunctions);
    std::string CommitOutsideImage(Build build, bool commit);

    struct NamedRange {
        std::string name;
        std::uint32_t size;
    };

    Build build_ = Build::unknown;
    bool laidOut_ = false;
    // How far this executable sits above the host's preferred base; 0 for the host image.
    std::uint32_t delta_ = 0;
    std::vector<Site> sites_;
    VersionedAddresses addresses_{};
    std::vector<VersionedAddresses> others_;
    std::map<std::uint32_t, std::string> traps_;
    std::array<std::uint32_t, 6> siteCalls_{};
    std::uint32_t captures_ = 0;
    std::uint32_t captureResult_ = 0;
    bool deviceRead_ = false;
    std::vector<std::unique_ptr<std::uint8_t[]>> heap_;
    std::map<std::uint32_t, NamedRange> names_;
    std::map<std::uint32_t, Position> positions_;
    std::map<std::uint32_t, std::uint32_t> vehicleSlots_;
    std::uint32_t nextSlot_ = 0;
    std::array<std::uint8_t, 256> keys_{};
    std::vector<std::string> log_;
    std::vector<std::string> anomalies_;
    std::vector<std::string> textRecords_;
    std::function<void(const std::string&)> onRecord_;
};

// The host functions, in HostFunctions.cpp: address of each implementation, by host address.
struct HostFunction {
    std::uint32_t hostAddress;
    std::uint32_t implementation;
    const char* name;
};
std::vector<HostFunction> HostFunctionsOf(const VersionedAddresses& addresses);
std::uint32_t VirtualEntry(std::uint32_t index);
std::uint32_t SiteFunction(std::size_t site);
// The two halves of the pad update around the capture call, and its check of what the
// capture call gave back.
std::uint32_t PadUpdateBeginFunction();
std::uint32_t PadUpdateEndFunction();
std::uint32_t CaptureReturnedFunction();
// Which slot of the controller's temporary state (a word offset) the game's default bindings
// set for a button, on foot or in a car; -1 for none.
int ControllerSlot(int button, bool inCar);
// Where a trap lands: it takes the host address it was placed at.
std::uint32_t TrapFunction();

// Ends the case at once with a FAIL line and the host's log, for a fault the emulator cannot
// return from (in Emulator.cpp).
[[noreturn]] void AbortCase(const std::string& what);

}  // namespace e2e
