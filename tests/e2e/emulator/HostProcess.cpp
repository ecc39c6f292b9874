/*
 * Turns the test executable's own memory into one build of the host: entry bytes, call sites,
 * jumps to the emulator's functions, traps where other builds have theirs, and host data. LayOut
 * checks the range, makes it writable and hands over to WriteBuild, which fills sites_, addresses_
 * and others_ before anything that reads them, and ProtectCode may follow only after that. Two
 * other entry points place just the sites and entry points, or only reserve their memory, when the
 * executable is loaded elsewhere. In a frame the generated pad update brackets the controller
 * capture, and its steps share pad0, device and captureResult_. What happens is gathered in log_
 * and anomalies_. A string returned by a layout step is a problem text, empty on success.
 */
#include "HostProcess.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "Radar.h"

namespace e2e {

namespace {

constexpr std::uint8_t opCall = 0xE8;
constexpr std::uint8_t opJmp = 0xE9;
constexpr std::uint8_t opRet = 0xC3;

// The displacement counts from the end of the five-byte instruction, and unsigned wrap-around
// covers backward jumps: from 0x453B43 to 0x453B00 it is 0x453B00 - 0x453B48 = 0xFFFFFFB8, stored
// low byte first as B8 FF FF FF.
std::vector<std::uint8_t> RelativeJump(std::uint8_t opcode, std::uint32_t from, std::uint32_t to) {
    const std::uint32_t displacement = to - (from + 5);
    return {opcode, static_cast<std::uint8_t>(displacement),
            static_cast<std::uint8_t>(displacement >> 8),
            static_cast<std::uint8_t>(displacement >> 16),
            static_cast<std::uint8_t>(displacement >> 24)};
}

// push <host address>; call <trap>: the trap learns where it was entered.
constexpr std::uint32_t trapSize = 10;
// The push takes five bytes, so the call's displacement is reckoned from at + 5. On entry to the
// trap the return address is on top of the stack and the pushed host address right below it.
std::vector<std::uint8_t> TrapStub(std::uint32_t at) {
    std::vector<std::uint8_t> bytes{
        0x68, static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8),
        static_cast<std::uint8_t>(at >> 16), static_cast<std::uint8_t>(at >> 24)};
    const std::vector<std::uint8_t> call = RelativeJump(opCall, at + 5, TrapFunction());
    bytes.insert(bytes.end(), call.begin(), call.end());
    return bytes;
}

// What the pad update puts in the registers a function must keep before it calls the capture,
// and checks after it.
constexpr std::uint32_t keptEbx = 0xB0B0B0B1;
// The four values differ from each other, so two registers exchanged are noticed as well as one
// lost.
constexpr std::uint32_t keptEsi = 0x51515152;
constexpr std::uint32_t keptEdi = 0xD1D1D1D3;
constexpr std::uint32_t keptEbp = 0xE0E0E0E4;

// Every range the layout writes, so that two items of one build never overlap.
struct Span {
    std::uint32_t begin;
    std::uint32_t size;
    std::string what;
};

// Sorting by start makes a comparison of neighbours enough: if two spans overlap, the one sorted
// right after the earlier of them starts no later than the other and so overlaps it too. Ends are
// exclusive: six bytes at 0x100 and a span at 0x106 only touch, while one at 0x105 is reported.
// The spans are taken by value because they are reordered.
std::string Overlap(std::vector<Span> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i - 1].begin + spans[i - 1].size > spans[i].begin) {
            return spans[i - 1].what + " overlaps " + spans[i].what;
        }
    }
    return {};
}

// The range must be this executable's own image, as the host's code is in the game.
std::string CheckRangeIsImage() {
    const auto module = reinterpret_cast<std::uint32_t>(GetModuleHandleA(nullptr));
    if (module != imageBase) return "the executable is not at 0x400000";
    std::uint32_t at = rangeBegin;
    // VirtualQuery describes a whole run of pages with equal attributes, so the loop steps from
    // region to region. The allocation base is compared as well, since another module mapped into
    // the range would also be committed image memory.
    while (at < rangeEnd) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info) == 0 ||
            info.Type != MEM_IMAGE || info.State != MEM_COMMIT ||
            reinterpret_cast<std::uint32_t>(info.AllocationBase) != imageBase) {
            return "host address " + Hex32(at) + " is not committed in the executable's image";
        }
        at = reinterpret_cast<std::uint32_t>(info.BaseAddress) + info.RegionSize;
    }
    return {};
}

}  // namespace

// A plain copy without any check: the caller must know that the range is readable, or ask Readable
// first.
std::vector<std::uint8_t> PeekBytes(std::uint32_t address, std::uint32_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(address), size);
    return bytes;
}

// The target must be writable. After ProtectCode that no longer holds below codeEnd, so a write to
// host code then faults unless its protection is changed first.
void PokeBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::memcpy(reinterpret_cast<void*>(address), bytes.data(), bytes.size());
}

// Tells whether the whole range can be read without a fault. Null is refused, and so is a range
// whose end wraps past 32 bits. With size 0 the loop does not run and any other address passes.
bool Readable(std::uint32_t address, std::uint32_t size) {
    if (address == 0) return false;
    const std::uint32_t end = address + size;
    if (end < address) return false;
    std::uint32_t at = address;
    while (at < end) {
        MEMORY_BASIC_INFORMATION info{};
        if (VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info) == 0) return false;
        // Tested as a mask, not for equality, because the protection value can carry modifier bits
        // beside the access kind.
        const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                               PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
        // A guard page counts as unreadable although its access bits allow reading, since the
        // first touch raises an exception.
        if (info.State != MEM_COMMIT || (info.Protect & readable) == 0 ||
            (info.Protect & PAGE_GUARD) != 0) {
            return false;
        }
        at = reinterpret_cast<std::uint32_t>(info.BaseAddress) + info.RegionSize;
    }
    return true;
}

// Two digits a byte with single spaces between, so 0x0A and 0xFF give "0A FF" and no bytes give an
// empty text. The four characters of the buffer are a space, two digits and the terminator.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char part[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(part, sizeof part, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += part;
    }
    return text;
}

std::string Hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string FloatText(float value) {
    // Nine significant digits name every float exactly.
    char text[32];
    // 0.1f comes out as 0.100000001, so two floats that differ in the last bit also differ in the
    // log.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// One instance for the process, because the host's addresses are fixed and can hold only one
// build.
HostProcess& HostProcess::Get() {
    static HostProcess host;
    return host;
}

// Works once per process. The whole range becomes writable and executable, since code is first
// written there and then run. If WriteBuild reports an overlap the bytes are already in place but
// laidOut_ stays unset, so ProtectCode refuses to go on.
std::string HostProcess::LayOut(Build build) {
    if (laidOut_) return "the host is laid out twice";
    if (std::string problem = CheckRangeIsImage(); !problem.empty()) return problem;
    DWORD old = 0;
    if (!VirtualProtect(reinterpret_cast<void*>(rangeBegin), rangeEnd - rangeBegin,
                        PAGE_EXECUTE_READWRITE, &old)) {
        return "VirtualProtect of the host range failed";
    }
    return WriteBuild(build, build != Build::unknown, true);
}

// Only the part below codeEnd loses write access; the host's data above it must stay writable for
// the setters and the captures. It refuses a layout shifted by delta_, whose sites do not lie in
// this range. Every write to host code, WritePadUpdate included, belongs before this call.
std::string HostProcess::ProtectCode() {
    if (!laidOut_ || delta_ != 0) return "the host range is not laid out";
    DWORD old = 0;
    if (!VirtualProtect(reinterpret_cast<void*>(rangeBegin), codeEnd - rangeBegin,
                        PAGE_EXECUTE_READ, &old)) {
        return "VirtualProtect of the host's code failed";
    }
    return {};
}

// Writes only the entry bytes and the call sites, moved by delta_. No host function, trap, record
// or datum exists afterwards, so the setters and the pad update must not be used with it.
std::string HostProcess::LayOutOutsideImage(Build build) {
    if (std::string problem = CommitOutsideImage(build, true); !problem.empty()) return problem;
    return WriteBuild(build, true, false);
}

// The addresses are taken but not committed, so even a read there faults. WriteBuild does not run,
// which is why laidOut_ is set here and sites_ stays unfilled.
std::string HostProcess::ReserveOutsideImage(Build build) {
    if (std::string problem = CommitOutsideImage(build, false); !problem.empty()) return problem;
    laidOut_ = true;
    return {};
}

// Moves the host's addresses along with the executable. Loaded at 0x10000000, delta_ is 0xFC00000
// and build 100's entry point 0x5C1E70 becomes 0x101C1E70. If a later granule fails, those already
// taken stay reserved.
std::string HostProcess::CommitOutsideImage(Build build, bool commit) {
    if (laidOut_) return "the host is laid out twice";
    const auto module = reinterpret_cast<std::uint32_t>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(module + dos->e_lfanew);
    const std::uint32_t imageEnd = module + nt->OptionalHeader.SizeOfImage;
    delta_ = module - imageBase;

    // Reservations go by the 64 KB allocation granule.
    constexpr std::uint32_t granule = 0x10000;
    std::vector<std::uint32_t> granules;
    const auto add = [&](std::uint32_t address) {
        // An item near the end of a granule needs the next one too: six bytes at 0x5CFFFC reach
        // 0x5D0002, so both 0x5C0000 and 0x5D0000 are added. Repeats are skipped, because a second
        // reservation of the same granule would find it in use.
        for (std::uint32_t at = address & ~(granule - 1); at < address + siteSize; at += granule) {
            if (std::find(granules.begin(), granules.end(), at) == granules.end()) {
                granules.push_back(at);
            }
        }
    };
    // All three entry points get memory, not just this build's. When committed, the other two read
    // as zero bytes.
    for (std::uint32_t entry : entryPoints) add(entry + delta_);
    for (const Site& site : SitesOf(build)) add(site.address + delta_);
    for (std::uint32_t at : granules) {
        if (at < imageEnd) return Hex32(at) + " lies inside the executable's image";
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info);
        // The free region must hold the full granule. Should the query fail, info stays zeroed,
        // its state is not MEM_FREE, and the address is reported as in use.
        if (info.State != MEM_FREE || info.RegionSize < granule) {
            return Hex32(at) + " is already in use (state " + Hex32(info.State) + ")";
        }
        if (VirtualAlloc(reinterpret_cast<void*>(at), granule,
                         commit ? MEM_RESERVE | MEM_COMMIT : MEM_RESERVE,
                         commit ? PAGE_EXECUTE_READWRITE : PAGE_NOACCESS) == nullptr) {
            return "cannot reserve memory at " + Hex32(at);
        }
    }
    return {};
}

// The order matters: sites_ and addresses_ come first because the byte builders and setters read
// them, and the overlap check comes last, when every span is known.
std::string HostProcess::WriteBuild(Build build, bool withEntryBytes, bool withHostFunctions) {
    build_ = build;
    sites_ = SitesOf(build);
    // Only the sites move with delta_; addresses_ keeps the table's values. Host functions are
    // therefore written only by LayOut, where the image is at its usual base.
    for (Site& site : sites_) site.address += delta_;
    addresses_ = AddressesOf(build);
    std::vector<Span> spans;

    if (withEntryBytes && build != Build::unknown) {
        const std::uint32_t entry = entryPoints.at(static_cast<std::size_t>(build)) + delta_;
        PokeBytes(entry, {entryBytes.begin(), entryBytes.end()});
        spans.push_back({entry, 4, "entry bytes"});
    }
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        PokeBytes(sites_[i].address, OriginalSiteBytes(i));
        spans.push_back(
            {sites_[i].address, siteSize,
             std::string(ToString(sites_[i].event)) + " site " + Hex32(sites_[i].address)});
    }
    if (withHostFunctions) {
        // Remembers this build's function addresses so that no trap is written over one of its own
        // jumps.
        std::set<std::uint32_t> functions;
        for (const HostFunction& function : HostFunctionsOf(addresses_)) {
            PokeBytes(function.hostAddress,
                      RelativeJump(opJmp, function.hostAddress, function.implementation));
            spans.push_back({function.hostAddress, 5, function.name});
            functions.insert(function.hostAddress);
        }
        // Another build's function address is, in this build, the middle of something else:
        // a call there must end the case, not run on. Where it is a function of this build
        // too, the call lands on that function and shows as a wrong call in the log.
        others_.clear();
        traps_.clear();
        for (const Build other : recognisedBuilds) {
            // The unknown build shares build 100's addresses, so build 100 is not foreign to it
            // and must get no traps there.
            if (other == build || (build == Build::unknown && other == Build::v100)) continue;
            others_.push_back(AddressesOf(other));
            for (const HostFunction& function : HostFunctionsOf(others_.back())) {
                if (functions.contains(function.hostAddress)) continue;
                std::string& trap = traps_[function.hostAddress];
                // Two foreign builds can have a function at the same address. The first writes the
                // stub and its span; the second only extends the description, as a second span
                // would be reported as an overlap with the first.
                if (trap.empty()) {
                    PokeBytes(function.hostAddress, TrapStub(function.hostAddress));
                    spans.push_back(
                        {function.hostAddress, trapSize, "trap at " + Hex32(function.hostAddress)});
                } else {
                    trap += " and ";
                }
                trap.append("build ").append(ToString(other)).append("'s ").append(function.name);
            }
        }
        // Must come before the pool pointer is written below, since it creates the pool record.
        PrepareRecords();
        // Only claims the ranges for the overlap check. The values are written later, mostly by
        // the setters at the end of this block.
        const auto addData = [&](const VersionedAddresses& a, const std::string& whose) {
            spans.push_back({a.clock, 4, whose + "HostClock"});
            spans.push_back({a.vehiclePool, 4, whose + "HostVehiclePool"});
            spans.push_back({a.paused, 1, whose + "HostPaused"});
            spans.push_back({a.stauntonIslandOpen, 4, whose + "HostStauntonIslandOpen"});
            spans.push_back({a.shoresideValeOpen, 4, whose + "HostShoresideValeOpen"});
            spans.push_back({a.screenWidth, 4, whose + "HostScreenWidth"});
            spans.push_back({a.screenHeight, 4, whose + "HostScreenHeight"});
        };
        addData(addresses_, "");
        for (const VersionedAddresses& other : others_) {
            addData(other, "another build's ");
            // No vehicle pool there: a hail that looked would find no cab.
            Poke<std::uint32_t>(other.vehiclePool, 0);
        }
        Poke<std::uint32_t>(addresses_.vehiclePool, pool);
        for (const RadarSpan& span : Radar::Get().LayOut(addresses_, others_)) {
            spans.push_back({span.begin, span.size, span.what});
        }
        spans.push_back({addresses_.padUpdate, padUpdateSize, "HostPadUpdate"});
        for (const std::uint32_t state : {controlsPrevious, controlsState}) {
            const std::uint32_t at = addresses_.controls + state;
            spans.push_back({at + deviceHat, 4, "HostControls' hat at " + Hex32(at)});
            spans.push_back({at + deviceButtons, deviceButtonsWritten,
                             "HostControls' buttons at " + Hex32(at)});
            Poke<std::uint32_t>(at + deviceHat, 0);
            PokeBytes(at + deviceButtons, std::vector<std::uint8_t>(deviceButtonsWritten, 0));
        }
        // Another build's device state shows every button down and the hat right: a press
        // read there never comes, the hat never counts.
        for (const VersionedAddresses& other : others_) {
            const std::uint32_t state = other.controls + controlsState;
            spans.push_back({state + deviceHat, 4, "another build's HostControls' hat"});
            spans.push_back({state + deviceButtons, deviceButtonsWritten,
                             "another build's HostControls' buttons"});
            // 9000 hundredths of a degree is 90 degrees from up, which is to the right.
            Poke<std::uint32_t>(state + deviceHat, 9000);
            PokeBytes(state + deviceButtons, std::vector<std::uint8_t>(deviceButtonsWritten, 0x80));
        }

        for (const VersionedAddresses& other : others_) {
            spans.push_back({other.maxWantedLevel, 8, "another build's HostMaxWantedLevel"});
            // This differs from the 6 this build starts with, and SetMaxWantedLevel leaves it
            // alone, so the foreign values stay at 3 when the level changes.
            Poke<std::int32_t>(other.maxWantedLevel, 3);
        }
        spans.push_back({addresses_.maxWantedLevel, 8, "HostMaxWantedLevel"});
        WritePadUpdate(1);
        // These setters also write contrary values at the other builds' addresses where they have
        // them, so others_ must be filled by now.
        SetMaxWantedLevel(6);
        SetClock(0);
        SetPaused(false);
        SetIslandsOpen(false, false);
        SetScreen(1920, 1080);
    }
    if (std::string problem = Overlap(spans); !problem.empty()) return problem;
    // The code was written as data, so the instruction cache must be flushed before any of it
    // runs.
    FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
    laidOut_ = true;
    return {};
}

// Generates the host's pad update so that the first capture call lies exactly at
// captureCallOffset. One call is the normal case, more repeat the whole call sequence, and 0 makes
// a single call through eax that a search for E8 does not find. The offset must be at least 31:
// four pushes, a five-byte call and the 22 bytes before the capture call.
void HostProcess::WritePadUpdate(int captureCalls) {
    const std::uint32_t at = addresses_.padUpdate;
    std::vector<std::uint8_t> code{0x55, 0x53, 0x56, 0x57};  // push ebp, ebx, esi, edi
    const auto word = [&code](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            code.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    // The displacement depends on where the call will lie, so it is worked out from the code's
    // size before the bytes are appended.
    const auto call = [&](std::uint32_t target) {
        const std::vector<std::uint8_t> bytes =
            RelativeJump(opCall, at + static_cast<std::uint32_t>(code.size()), target);
        code.insert(code.end(), bytes.begin(), bytes.end());
    };
    call(PadUpdateBeginFunction());
    // The game's own work up to the capture: code that is never run here, jumped over, full
    // of calls of other functions.
    const std::uint32_t captureAt = addresses_.captureCallOffset;
    constexpr std::uint32_t beforeCall = 22;  // four register loads and the pad number
    if (code.size() + 5 + beforeCall < captureAt) {
        // With an offset of 256 and 9 bytes written, the filler is 256 - 22 - 9 - 5 = 220 bytes.
        // The jump ends at 14, the filler at 234, and the 22 bytes of loads bring the call to 256.
        const std::uint32_t filler =
            captureAt - beforeCall - static_cast<std::uint32_t>(code.size()) - 5;
        code.push_back(opJmp);
        word(filler);
        // The filler reads as E8 10 10 10 10 over and over, so a search for the capture call has
        // to compare targets and not stop at the first E8.
        for (std::uint32_t i = 0; i < filler; ++i) code.push_back(i % 5 == 0 ? opCall : 0x10);
    }
    while (code.size() + beforeCall < captureAt) code.push_back(0x90);
    for (int i = 0; i < std::max(captureCalls, 1); ++i) {
        code.push_back(0xBB), word(keptEbx);    // mov ebx, ...
        code.push_back(0xBE), word(keptEsi);    // mov esi, ...
        code.push_back(0xBF), word(keptEdi);    // mov edi, ...
        code.push_back(0xBD), word(keptEbp);    // mov ebp, ...
        code.insert(code.end(), {0x6A, 0x00});  // push 0: pad number 0
        if (captureCalls == 0) {
            // mov eax, capture; call eax: a call, but not one of E8
            code.push_back(0xB8), word(addresses_.capturePad);
            code.insert(code.end(), {0xFF, 0xD0});
        } else {
            call(addresses_.capturePad);
        }
        // The caller removes the argument, as in cdecl. This leaves eax alone, so the capture's
        // result is still there for the push that follows.
        code.insert(code.end(), {0x83, 0xC4, 0x04});              // add esp, 4
        // Pushed in reverse, so that eax becomes the first argument and the order matches
        // CaptureReturned's parameters. The 20 bytes are dropped after the call.
        code.insert(code.end(), {0x55, 0x57, 0x56, 0x53, 0x50});  // push ebp, edi, esi, ebx, eax
        call(CaptureReturnedFunction());
        code.insert(code.end(), {0x83, 0xC4, 0x14});  // add esp, 20
    }
    call(PadUpdateEndFunction());
    code.insert(code.end(), {0x5F, 0x5E, 0x5B, 0x5D});  // pop edi, esi, ebx, ebp
    code.push_back(opRet);
    // Each direct call sequence takes 43 bytes, so where the capture offset lies deep in the
    // function only a few of them fit.
    if (code.size() > padUpdateSize) AbortCase("the pad update's code does not fit its size");
    // The full size is rewritten, so nothing of a longer earlier version remains, and running past
    // the ret hits a breakpoint instruction.
    std::vector<std::uint8_t> padded(padUpdateSize, 0xCC);
    std::copy(code.begin(), code.end(), padded.begin());
    PokeBytes(at, padded);
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(at), padUpdateSize);
}

// Enters through the host address instead of calling the steps directly, so any change made to the
// code at that address takes effect.
void HostProcess::RunPadUpdate() {
    if (!padUpdateEachFrame) return;
    using Code = void(__cdecl*)();
    reinterpret_cast<Code>(addresses_.padUpdate)();
}

// Saves the last frame's merged state as the previous one. It has to happen before PadUpdateEnd
// writes the new state, or a press could not be told from a held button.
void HostProcess::PadUpdateBegin() {
    Record("[HostPadUpdate]");
    PokeBytes(pad0 + padPrevious, PeekBytes(pad0, padStateSize));
}

// Gives the byte offset of a 16-bit word within a pad state, or -1 where the button sets nothing.
// Button 13, for example, gives 0x10 on foot and -1 in a car.
int ControllerSlot(int button, bool inCar) {
    // The game's default controller bindings, as the slots of its controller state: on foot
    // buttons 13 to 16 are the d-pad's slots and button 7 sets none; in a car 13 and 15 set
    // none and button 7 sets the L1 slot.
    switch (button) {
        case 1:
            return 0x22;  // fire
        case 2:
            return 0x20;
        case 3:
            return 0x1C;  // a car's brake
        case 4:
            return 0x1E;
        case 5:
            return 0x0A;
        case 6:
            return 0x0E;
        case 7:
            return inCar ? 0x08 : -1;
        case 8:
            return 0x0C;
        case 9:
            return 0x1A;
        case 10:
            return 0x18;
        case 11:
            return 0x24;
        case 12:
            return 0x26;
        case 13:
            return inCar ? -1 : 0x10;
        case 14:
            return 0x14;
        case 15:
            return inCar ? -1 : 0x12;
        case 16:
            return 0x16;
        default:
            return -1;
    }
}

// Plays the host's controller capture. An absent device returns 0 and an unreadable one inputLost,
// and both leave the device states and the pad untouched. The result is kept so that
// CaptureReturned can compare it with what reached the caller.
std::uint32_t HostProcess::Capture(std::int32_t pad) {
    Record("[HostCapturePad(" + std::to_string(pad) + ")]");
    ++captures_;
    if (pad != 0) Anomaly("HostCapturePad got pad number " + std::to_string(pad));
    captureResult_ = 0;
    if (!device.present) return captureResult_;
    if (!device.readable) return captureResult_ = inputLost;

    std::vector<std::uint8_t> buttons(deviceButtonsWritten, 0);
    for (std::size_t i = 0; i < device.buttons.size(); ++i) {
        buttons[i] = device.buttons[i] ? 0x80 : 0x00;
    }
    const std::uint32_t now = addresses_.controls + controlsState;
    const std::uint32_t before = addresses_.controls + controlsPrevious;
    // The old state must be saved before the new one is written. On the first read there is no old
    // one, so the present state is used for both, and a button already held then does not look
    // like a new press.
    Poke<std::uint32_t>(before + deviceHat,
                        deviceRead_ ? Peek<std::uint32_t>(now + deviceHat) : device.hat);
    PokeBytes(before + deviceButtons,
              deviceRead_ ? PeekBytes(now + deviceButtons, deviceButtonsWritten) : buttons);
    Poke<std::uint32_t>(now + deviceHat, device.hat);
    PokeBytes(now + deviceButtons, buttons);
    deviceRead_ = true;

    // The game's action slots, through its default bindings; the hat is only the left stick.
    const bool inCar = playerPed != 0 && Peek<std::int32_t>(playerPed + 0x224) == 44;
    for (int button = 1; button <= 16; ++button) {
        const int slot = ControllerSlot(button, inCar);
        if (device.buttons[static_cast<std::size_t>(button - 1)] && slot >= 0) {
            // Slots are only set here, never cleared; PadUpdateEnd empties them once they are
            // merged.
            Poke<std::uint16_t>(pad0 + padController + static_cast<std::uint32_t>(slot), 0xFF);
        }
    }
    // The hat becomes a stick position, with negative y for up. 4500 gives x 128 and y -128, 18000
    // gives x 0 and y 128, and 27000 gives x -128 and y 0. The exact quarter turns leave the other
    // axis at 0.
    if ((device.hat & 0xFFFF) != 0xFFFF) {
        const std::uint32_t h = device.hat;
        const std::int16_t x = h > 0 && h < 18000 ? 128 : h > 18000 ? -128 : 0;
        const std::int16_t y = h < 9000 || h > 27000 ? -128 : h > 9000 && h < 27000 ? 128 : 0;
        Poke<std::int16_t>(pad0 + padController + 0x00, x);
        Poke<std::int16_t>(pad0 + padController + 0x02, y);
    }
    return captureResult_;
}

// Receives the registers as they were right after the capture call, so a replacement for the
// capture that returns something else or spoils a register is reported at once.
void HostProcess::CaptureReturned(std::uint32_t eax, std::uint32_t ebx, std::uint32_t esi,
                                  std::uint32_t edi, std::uint32_t ebp) {
    if (eax != captureResult_) {
        Anomaly("the capture call gave back " + Hex32(eax) + ", the capture returned " +
                Hex32(captureResult_));
    }
    if (ebx != keptEbx || esi != keptEsi || edi != keptEdi || ebp != keptEbp) {
        Anomaly("the capture call did not keep ebx, esi, edi and ebp: " + Hex32(ebx) + " " +
                Hex32(esi) + " " + Hex32(edi) + " " + Hex32(ebp));
    }
}

// Merges the three temporary states into the new one. Keys count only in a car, and use the same
// slots as the controller: 0x1C for the brake and 0x22 for fire.
void HostProcess::PadUpdateEnd() {
    // Reads the thread's key table, which SetKey fills, so both must run on the same thread.
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    const bool inCar = playerPed != 0 && Peek<std::int32_t>(playerPed + 0x224) == 44;
    if (inCar && (down(0x28) || down('S'))) Poke<std::uint16_t>(pad0 + padKeyboard + 0x1C, 0xFF);
    if (inCar && down(0x11)) Poke<std::uint16_t>(pad0 + padKeyboard + 0x22, 0xFF);
    if (inCar && down(0x01)) Poke<std::uint16_t>(pad0 + padMouse + 0x22, 0xFF);
    for (std::uint32_t word = 0; word < padStateSize; word += 2) {
        Poke<std::uint16_t>(pad0 + word, static_cast<std::uint16_t>(
                                             Peek<std::uint16_t>(pad0 + padKeyboard + word) |
                                             Peek<std::uint16_t>(pad0 + padController + word) |
                                             Peek<std::uint16_t>(pad0 + padMouse + word)));
    }
    // The three temporary states lie end to end from 0x54 to 0xD2, so one write clears them all.
    // Without it a released button would stay down in the next frame.
    PokeBytes(pad0 + padKeyboard, std::vector<std::uint8_t>(3 * padStateSize, 0));
}

// Read back from host memory, so a change made there by anyone shows.
std::int32_t HostProcess::MaxWantedLevel() const {
    return Peek<std::int32_t>(addresses_.maxWantedLevel);
}

void HostProcess::SetMaxWantedLevel(std::int32_t level) {
    // The chaos cap beside it, as the host's level table pairs them.
    static constexpr std::int32_t chaos[] = {0, 120, 300, 500, 1000, 2000, 3200};
    // The level indexes the table of seven entries, so anything outside 0 to 6 is ignored. Level
    // 4, for example, pairs with 1000.
    if (level < 0 || level > 6) return;
    Poke<std::int32_t>(addresses_.maxWantedLevel, level);
    Poke<std::int32_t>(addresses_.maxWantedLevel + 4, chaos[level]);
}

// The top bit marks the slot free while the low seven bits keep the generation for ReuseSlot. The
// vehicle must be one the emulator added, because an unknown one gives slot 0xFF. Its handle still
// resolves afterwards; only its position is gone.
void HostProcess::FreeSlot(std::uint32_t vehicle) {
    const std::uint32_t slot = VehicleSlot(vehicle);
    Poke<std::uint8_t>(poolFlags + slot,
                       static_cast<std::uint8_t>(Peek<std::uint8_t>(poolFlags + slot) | 0x80));
    positions_.erase(vehicle);
}

// Puts a new vehicle at the old one's address with the next generation: a freed slot's 0x81
// becomes 0x02, and 0x7F wraps to 0. The address and the value of HandleOf stay the same, so only
// the flag byte tells the two apart.
std::uint32_t HostProcess::ReuseSlot(std::uint32_t slot, const std::string& name,
                                     std::uint16_t model) {
    const std::uint32_t vehicle = poolSlots + slot * vehicleSize;
    const auto generation = static_cast<std::uint8_t>(Peek<std::uint8_t>(poolFlags + slot) & 0x7F);
    PokeBytes(vehicle, std::vector<std::uint8_t>(vehicleSize, 0));
    Name(vehicle, name, vehicleSize);
    Poke<std::uint8_t>(poolFlags + slot, static_cast<std::uint8_t>((generation + 1) & 0x7F));
    Poke<std::uint32_t>(vehicle, vehicleVirtualTable);
    Poke<std::uint16_t>(vehicle + 0x5C, model);
    vehicleSlots_[vehicle] = slot;
    SetPosition(vehicle, {});
    return vehicle;
}

// Builds the records that the rest points to. The virtual table and the pool must exist before the
// first AddVehicle, which uses both.
void HostProcess::PrepareRecords() {
    // Nothing is written at these two addresses; the names only make them legible in the log.
    Name(addresses_.audio, "audio");
    Name(addresses_.camera, "camera");

    vehicleVirtualTable = NewRecord("vehicleVirtualTable", vehicleVirtualTableEntries * 4);
    for (std::uint32_t i = 0; i < vehicleVirtualTableEntries; ++i) {
        Poke<std::uint32_t>(vehicleVirtualTable + 4 * i, VirtualEntry(i));
    }
    poolSlots = NewRecord("poolSlots", poolSlotCount * vehicleSize);
    for (std::uint32_t i = 0; i < poolSlotCount; ++i) {
        Name(poolSlots + i * vehicleSize, "slot" + std::to_string(i), vehicleSize);
    }
    poolFlags = NewRecord("poolFlags", poolSlotCount);
    // Every slot starts free, with generation 0.
    std::memset(reinterpret_cast<void*>(poolFlags), 0x80, poolSlotCount);
    // The pool record is three words: the slots' address, the flags' address and the slot count.
    pool = NewRecord("pool", 12);
    Poke<std::uint32_t>(pool, poolSlots);
    Poke<std::uint32_t>(pool + 4, poolFlags);
    Poke<std::int32_t>(pool + 8, static_cast<std::int32_t>(poolSlotCount));

    player = AddPed("player", 0, 1);
    playerSubRecord = NewRecord("playerSubRecord", subRecordSize);
    Poke<std::uint32_t>(player + pedSubRecord, playerSubRecord);
    account = NewRecord("account", accountSize);
    pad0 = NewRecord("pad0", padSize);
    // Kept apart from player, since the pad code looks only at playerPed and accepts 0 there.
    playerPed = player;
}

// A copy of the host range in which the hat and buttons of both device states are zero, so that
// two copies can be compared without the captures' own writes showing. Host memory itself is not
// changed.
std::vector<std::uint8_t> HostProcess::RangeWithoutCaptures() const {
    std::vector<std::uint8_t> bytes = PeekBytes(rangeBegin, rangeEnd - rangeBegin);
    if (!laidOut_ || delta_ != 0) return bytes;
    for (const std::uint32_t state : {controlsPrevious, controlsState}) {
        // An index into the copy, not an address.
        const std::uint32_t at = addresses_.controls + state - rangeBegin;
        std::fill_n(bytes.begin() + at + deviceHat, 4, 0);
        std::fill_n(bytes.begin() + at + deviceButtons, deviceButtonsWritten, 0);
    }
    return bytes;
}

// Worked out afresh and not read from memory, so comparing it with SiteBytes tells whether a site
// was changed. The bytes differ from site to site because the displacement depends on the address.
std::vector<std::uint8_t> HostProcess::OriginalSiteBytes(std::size_t site) const {
    std::vector<std::uint8_t> bytes =
        RelativeJump(opCall, sites_.at(site).address, SiteFunction(site));
    bytes.push_back(opRet);
    return bytes;
}

std::vector<std::uint8_t> HostProcess::SiteBytes(std::size_t site) const {
    return PeekBytes(sites_.at(site).address, siteSize);
}

std::uint32_t HostProcess::SiteFunctionAddress(std::size_t site) const {
    return SiteFunction(site);
}

// Each site has its own value: the first gives 0x7A5E0101, the second 0x7A5E0202. A result lost or
// mixed up on its way back to the caller can thus be recognised.
std::uint32_t HostProcess::SiteResult(std::size_t site) const {
    return 0x7A5E0000u + 0x101u * static_cast<std::uint32_t>(site + 1);
}

void HostProcess::CountSiteCall(std::size_t site) {
    ++siteCalls_.at(site);
    // Parentheses are needed: with braces the string would hold two characters, the number 1 and
    // the bracket. The leading bracket is what makes HostCalls leave the entry out.
    std::string entry(1, '[');
    entry.append(ToString(sites_.at(site).event)).append(" site ");
    Record(entry.append(Hex32(sites_.at(site).address)).append("]"));
}

// Runs the site as a function: its call returns to the ret behind it, which returns here with eax
// still holding the result. A site redirected elsewhere runs the new target in the same way.
std::uint32_t HostProcess::CallSite(std::size_t site) {
    using SiteCode = std::uint32_t(__cdecl*)();
    return reinterpret_cast<SiteCode>(sites_.at(site).address)();
}

// nth counts from 0 among sites of the same event and drops only on a match. In the table's order,
// reset site 2 is index 3, after ped-cache and two resets. With no such site the size is returned,
// which the methods using at() reject.
std::size_t HostProcess::SiteIndex(SiteEvent event, std::size_t nth) const {
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        if (sites_[i].event == event && nth-- == 0) return i;
    }
    return sites_.size();
}

// The memory starts zeroed and belongs to heap_. Its address stays the same when the vector grows,
// as only the owning pointers move.
std::uint32_t HostProcess::NewRecord(const std::string& name, std::uint32_t size) {
    // Keep records apart so that an overrun lands in padding rather than the next record.
    heap_.push_back(std::make_unique<std::uint8_t[]>(size + 64));
    const auto address = reinterpret_cast<std::uint32_t>(heap_.back().get());
    Name(address, name, size);
    return address;
}

// A later name for the same address replaces the earlier one, which is how a pool slot takes on
// its vehicle's name.
void HostProcess::Name(std::uint32_t address, const std::string& name, std::uint32_t size) {
    names_[address] = {name, size};
}

// An address inside a record is given with its offset, such as "slot3+0x5C". The search goes on
// past records that end too early, because a larger one starting lower may still hold the address.
// An unknown address is given as a number.
std::string HostProcess::NameOf(std::uint32_t address) const {
    if (address == 0) return "0";
    // The nearest record that starts at or below the address and holds it.
    auto it = names_.upper_bound(address);
    while (it != names_.begin()) {
        --it;
        if (address == it->first) return it->second.name;
        if (address < it->first + it->second.size) {
            return it->second.name + "+" + Hex32(address - it->first);
        }
    }
    return Hex32(address);
}

std::uint32_t HostProcess::AddPed(const std::string& name, std::uint16_t model,
                                  std::int32_t state) {
    const std::uint32_t ped = NewRecord(name, pedSize);
    Poke<std::uint16_t>(ped + 0x5C, model);
    Poke<std::int32_t>(ped + 0x224, state);
    SetPosition(ped, {});
    return ped;
}

// Takes the next unused slot and never a freed one, so it may be called at most poolSlotCount
// times. The flag 0x01 means in use, generation 1.
std::uint32_t HostProcess::AddVehicle(const std::string& name, std::uint16_t model) {
    const std::uint32_t slot = nextSlot_++;
    const std::uint32_t vehicle = poolSlots + slot * vehicleSize;
    Name(vehicle, name, vehicleSize);
    Poke<std::uint8_t>(poolFlags + slot, 0x01);
    Poke<std::uint32_t>(vehicle, vehicleVirtualTable);
    Poke<std::uint16_t>(vehicle + 0x5C, model);
    vehicleSlots_[vehicle] = slot;
    SetPosition(vehicle, {});
    return vehicle;
}

// Slot 3 gives 0x12345603.
std::int32_t HostProcess::HandleOf(std::uint32_t vehicle) const {
    // All four bytes differ, so a handle cut short or reordered shows in the command bytes.
    return static_cast<std::int32_t>(0x12345600u + VehicleSlot(vehicle));
}

// Freed vehicles are still found, since FreeSlot keeps their slot entry. A handle that matches
// none gives 0.
std::uint32_t HostProcess::VehicleOfHandle(std::int32_t handle) const {
    for (const auto& [vehicle, slot] : vehicleSlots_) {
        if (HandleOf(vehicle) == handle) return vehicle;
    }
    return 0;
}

std::uint32_t HostProcess::VehicleSlot(std::uint32_t vehicle) const {
    const auto it = vehicleSlots_.find(vehicle);
    return it == vehicleSlots_.end() ? 0xFFu : it->second;
}

void HostProcess::SetPosition(std::uint32_t entity, Position position) {
    positions_[entity] = position;
}

// Null when the entity has no position, as after FreeSlot. The pointer leads into the map, so it
// must not be kept beyond that.
Position* HostProcess::PositionOf(std::uint32_t entity) {
    const auto it = positions_.find(entity);
    return it == positions_.end() ? nullptr : &it->second;
}

// Each datum is set at this build's address, and the opposite, or something else, at every
// other build's: a plug-in reading another build's address acts on the wrong value.
void HostProcess::SetClock(std::uint32_t ms) {
    Poke<std::uint32_t>(addresses_.clock, ms);
    for (const VersionedAddresses& other : others_) {
        Poke<std::uint32_t>(other.clock, ms + 0x10000000u);
    }
}
std::uint32_t HostProcess::Clock() const {
    return Peek<std::uint32_t>(addresses_.clock);
}
void HostProcess::SetPaused(bool paused) {
    Poke<std::uint8_t>(addresses_.paused, paused ? 1 : 0);
    for (const VersionedAddresses& other : others_)
        Poke<std::uint8_t>(other.paused, paused ? 0 : 1);
}

void HostProcess::SetIslandsOpen(bool staunton, bool shoreside) {
    Poke<std::int32_t>(addresses_.stauntonIslandOpen, staunton ? 1 : 0);
    Poke<std::int32_t>(addresses_.shoresideValeOpen, shoreside ? 1 : 0);
    for (const VersionedAddresses& other : others_) {
        Poke<std::int32_t>(other.stauntonIslandOpen, staunton ? 0 : 1);
        Poke<std::int32_t>(other.shoresideValeOpen, shoreside ? 0 : 1);
    }
}

void HostProcess::SetScreen(std::int32_t width, std::int32_t height) {
    Poke<std::int32_t>(addresses_.screenWidth, width);
    Poke<std::int32_t>(addresses_.screenHeight, height);
    for (const VersionedAddresses& other : others_) {
        // At 1920 by 1080 the other builds show 2560 by 1440: a believable screen of the same
        // shape, but with other numbers.
        Poke<std::int32_t>(other.screenWidth, width + 640);
        Poke<std::int32_t>(other.screenHeight, height + 360);
    }
}

// Empty where no trap was written, which includes this build's own functions.
std::string HostProcess::TrapAt(std::uint32_t address) const {
    const auto it = traps_.find(address);
    return it == traps_.end() ? std::string() : it->second;
}

// SetKeyboardState replaces the whole table at once, so the keys set earlier are kept in keys_ and
// handed over again. A key outside the table throws.
bool HostProcess::SetKey(int virtualKey, bool down) {
    keys_.at(static_cast<std::size_t>(virtualKey)) = down ? 0x80 : 0x00;
    return SetKeyboardState(keys_.data()) != 0;
}

void HostProcess::Record(const std::string& call) {
    log_.push_back(call);
    // Called after the entry is in the log, so the callback sees it there.
    if (onRecord_) onRecord_(call);
}

// Goes into the log as well, to show at which point among the calls it happened, but does not
// reach onRecord_.
void HostProcess::Anomaly(const std::string& what) {
    anomalies_.push_back(what);
    log_.push_back("!! " + what);
}

std::vector<std::string> HostProcess::HostCalls() const {
    std::vector<std::string> calls;
    for (const std::string& entry : log_) {
        // Entries that begin with a bracket are the emulator's own notes on sites and the pad
        // update. Anomalies begin otherwise and so stay in the list.
        if (entry.empty() || entry.front() != '[') calls.push_back(entry);
    }
    return calls;
}

}  // namespace e2e
