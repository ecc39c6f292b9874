#include "host/win32/Dispatchers.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "host/win32/Memory.h"

namespace host::win32 {

namespace {

// --- The region: a data page (read and write), then a code page (read and execute) holding
// one stub per slot. Each site has a few slots of its own: a slot that another plug-in may
// still call (it took the site over ours and we unloaded under it) is kept as it is, and the
// site takes another one; a slot the site itself calls again is taken up as it is.
constexpr std::uint32_t pageSize = 0x1000;
constexpr std::uint32_t regionSize = 2 * pageSize;
constexpr std::size_t slotsPerSite = 4;
constexpr std::size_t slotCount = siteCount * slotsPerSite;
constexpr std::uint32_t slotCodeSize = 64;
constexpr char signature[16] = "TaxiSiteStubs\x01";
// 2: a seventh site, the pad capture, whose stub passes its caller's argument on; and a
// region whose counter a thread that never came back holds up is marked as given up.
// 3: the pad capture's stub hands the capture's result to its handlers.
constexpr std::uint32_t layoutVersion = 3;

enum SlotState : std::uint32_t { freeSlot = 0, takenSlot = 1, keptSlot = 2 };

}  // namespace

struct StubSlot {
    volatile LONG target;  // what the stub calls first, the host's function
    volatile LONG entry;   // RunSiteHandlers (the pad's: RunCaptureHandlers) while taken, else 0
    std::uint32_t state;
    std::uint32_t site;
};

struct StubRegion {
    char signature[16];
    std::uint32_t layout;
    volatile LONG owner;     // nonzero while a loaded copy serves from this region
    volatile LONG inFlight;  // threads in a stub between raising and lowering it
    // Nonzero once an unload gave up waiting for inFlight: a thread that died inside a handler
    // keeps it raised for ever, so no later load takes this region (and its wait) up again.
    volatile LONG givenUp;
    StubSlot slots[slotCount];
};
static_assert(sizeof(StubRegion) <= pageSize);

namespace {

std::atomic<const Attachment*> connected{nullptr};
std::atomic<SiteGuard*> guarded{nullptr};

// Where every taken slot's stub calls the handlers: a plain call with the site index.
void __cdecl RunSiteHandlers(std::uint32_t siteIndex) {
    const Attachment* attachment = connected.load();
    if (attachment == nullptr) return;
    if (SiteGuard* guard = guarded.load(); guard != nullptr && !guard->Serving(siteIndex)) return;
    attachment->RunHandlers(siteIndex);
}
// The pad capture's stub adds the capture's result, which says whether the device was read.
void __cdecl RunCaptureHandlers(std::uint32_t siteIndex, std::int32_t captureResult) {
    if (const Attachment* attachment = connected.load()) {
        attachment->RunHandlers(siteIndex, captureResult);
    }
}

HostAddress Base(const StubRegion* region) {
    return AddressOf(region);
}
HostAddress CodeOf(const StubRegion* region, std::size_t slot) {
    return Base(region) + pageSize + static_cast<HostAddress>(slot * slotCodeSize);
}
HostAddress FieldOf(const volatile void* field) {
    return AddressOf(const_cast<const void*>(field));
}

using SlotCode = std::array<std::uint8_t, slotCodeSize>;

// The stub of one slot. The counter goes up, with a locked instruction, before the handler
// pointer is read, and down after the handlers returned; unload clears the pointer, then waits
// for the counter to reach 0. A thread that read the pointer before it was cleared is counted,
// one that reads it after finds 0 and calls nothing of ours.
SlotCode EncodeSlot(const StubRegion* region, std::size_t slot) {
    SlotCode code{};
    code.fill(0xCC);
    std::size_t at = 0;
    const auto byte = [&](std::uint8_t value) { code[at++] = value; };
    const auto word = [&](HostAddress value) {
        for (int shift = 0; shift < 32; shift += 8) byte(static_cast<std::uint8_t>(value >> shift));
    };
    const StubSlot& data = region->slots[slot];
    const HostAddress inFlight = FieldOf(&region->inFlight);
    if (data.site == padSiteIndex) {
        // The capture takes the pad number on the stack (cdecl): it gets the caller's
        // argument, and every register as the caller left it.
        byte(0xFF), byte(0x74), byte(0x24), byte(0x04);       // push dword ptr [esp+4]
        byte(0xFF), byte(0x15), word(FieldOf(&data.target));  // call dword ptr [target]
        byte(0x83), byte(0xC4), byte(0x04);                   // add esp, 4
    } else {
        byte(0xFF), byte(0x15), word(FieldOf(&data.target));  // call dword ptr [target]
    }
    // The pad capture's handlers also learn whether the capture read the device: its result
    // goes along.
    const bool withResult = data.site == padSiteIndex;
    byte(0x50);                                              // push eax
    byte(0xF0), byte(0xFF), byte(0x05), word(inFlight);      // lock inc dword ptr [inFlight]
    byte(0x8B), byte(0x0D), word(FieldOf(&data.entry));      // mov ecx, dword ptr [entry]
    byte(0x85), byte(0xC9);                                  // test ecx, ecx
    byte(0x74), byte(withResult ? 0x08 : 0x07);              // jz past the call
    if (withResult) byte(0x50);                              // push eax
    byte(0x6A), byte(static_cast<std::uint8_t>(data.site));  // push site
    byte(0xFF), byte(0xD1);                                  // call ecx
    byte(0x83), byte(0xC4), byte(withResult ? 0x08 : 0x04);  // add esp, 8 or 4
    byte(0xF0), byte(0xFF), byte(0x0D), word(inFlight);      // lock dec dword ptr [inFlight]
    byte(0x58);                                              // pop eax
    byte(0xC3);                                              // ret
    return code;
}

// The region is found again through a variable of the process's environment, named with the
// process id and holding the region's address. It needs no handle and no library, so nothing
// of ours survives an unload but the region itself; the id in the name keeps a child process,
// which inherits the environment, from taking its parent's address for its own. Whatever the
// variable says is checked before use: a private region of exactly our two pages with their
// protections, our signature and layout, and every stub's code as we would write it there.
void VariableName(char (&name)[40]) {
    const char prefix[] = "TaxiService.SiteStubs.";
    std::memcpy(name, prefix, sizeof prefix);
    char digits[12];
    int count = 0;
    for (DWORD id = GetCurrentProcessId(); count == 0 || id != 0; id /= 10) {
        digits[count++] = static_cast<char>('0' + id % 10);
    }
    std::size_t at = sizeof prefix - 1;
    while (count > 0) name[at++] = digits[--count];
    name[at] = '\0';
}

void Publish(const StubRegion* region) {
    char name[40];
    VariableName(name);
    char value[9];
    const HostAddress address = Base(region);
    for (int i = 0; i < 8; ++i) value[i] = "0123456789ABCDEF"[(address >> (28 - 4 * i)) & 0xF];
    value[8] = '\0';
    SetEnvironmentVariableA(name, value);
}

bool IsRegion(HostAddress base, HostAddress at, std::uint32_t size, DWORD protection) {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(Pointer(at), &info, sizeof info) == sizeof info &&
           AddressOf(info.AllocationBase) == base && AddressOf(info.BaseAddress) == at &&
           info.RegionSize == size && info.State == MEM_COMMIT && info.Type == MEM_PRIVATE &&
           info.Protect == protection;
}

StubRegion* Find() {
    char name[40];
    VariableName(name);
    char value[16]{};
    if (GetEnvironmentVariableA(name, value, sizeof value) != 8) return nullptr;
    HostAddress base = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = value[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return nullptr;
        base = (base << 4) | static_cast<HostAddress>(digit);
    }
    if (base == 0 || base % pageSize != 0) return nullptr;
    if (!IsRegion(base, base, pageSize, PAGE_READWRITE) ||
        !IsRegion(base, base + pageSize, pageSize, PAGE_EXECUTE_READ)) {
        return nullptr;
    }
    auto* region = static_cast<StubRegion*>(Pointer(base));
    if (std::memcmp(region->signature, signature, sizeof signature) != 0 ||
        region->layout != layoutVersion) {
        return nullptr;
    }
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        const StubSlot& data = region->slots[slot];
        if (data.site != slot / slotsPerSite || data.state > keptSlot) return nullptr;
        const SlotCode code = EncodeSlot(region, slot);
        if (std::memcmp(Pointer(CodeOf(region, slot)), code.data(), code.size()) != 0) {
            return nullptr;
        }
    }
    return region;
}

StubRegion* Make() {
    void* memory = VirtualAlloc(nullptr, regionSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) return nullptr;
    auto* region = static_cast<StubRegion*>(memory);
    std::memcpy(region->signature, signature, sizeof signature);
    region->layout = layoutVersion;
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        region->slots[slot].site = static_cast<std::uint32_t>(slot / slotsPerSite);
        region->slots[slot].state = freeSlot;
        const SlotCode code = EncodeSlot(region, slot);
        std::memcpy(Pointer(CodeOf(region, slot)), code.data(), code.size());
    }
    // A code page left writable, or not executable, is not one to point the host at.
    DWORD old = 0;
    if (VirtualProtect(Pointer(Base(region) + pageSize), pageSize, PAGE_EXECUTE_READ, &old) == 0) {
        VirtualFree(memory, 0, MEM_RELEASE);
        return nullptr;
    }
    FlushInstructionCache(GetCurrentProcess(), Pointer(Base(region) + pageSize), pageSize);
    return region;
}

// Whether the counter came down to 0 before the deadline.
bool WaitForHandlers(volatile LONG& inFlight) {
    constexpr ULONGLONG deadlineMs = 1000;
    constexpr int spinRounds = 64;
    const ULONGLONG start = GetTickCount64();
    for (int round = 0;; round += round < spinRounds ? 1 : 0) {
        if (InterlockedCompareExchange(&inFlight, 0, 0) == 0) return true;
        if (GetTickCount64() - start >= deadlineMs) return false;
        Sleep(round < spinRounds ? 0 : 1);
    }
}

LONG Token() {
    return static_cast<LONG>(AddressOf(reinterpret_cast<const void*>(&RunSiteHandlers)));
}

// What a taken slot's stub calls, as its code pushes the arguments.
LONG EntryOf(std::size_t siteIndex) {
    if (siteIndex != padSiteIndex) return Token();
    return static_cast<LONG>(AddressOf(reinterpret_cast<const void*>(&RunCaptureHandlers)));
}

// The region a call target lies in, when that is a stub of a region of ours: both pages as we
// make them, our signature and a layout with our header, and at the target a slot's code as we
// write it.
const StubRegion* RegionOfStub(HostAddress target) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(Pointer(target), &info, sizeof info) != sizeof info ||
        info.State != MEM_COMMIT) {
        return nullptr;
    }
    const HostAddress base = AddressOf(info.AllocationBase);
    if (base == 0 || base % pageSize != 0 || target - base < pageSize ||
        (target - base - pageSize) % slotCodeSize != 0 ||
        (target - base - pageSize) / slotCodeSize >= slotCount ||
        !IsRegion(base, base, pageSize, PAGE_READWRITE) ||
        !IsRegion(base, base + pageSize, pageSize, PAGE_EXECUTE_READ)) {
        return nullptr;
    }
    const auto* region = static_cast<const StubRegion*>(Pointer(base));
    // The header up to the owner is the same in every layout so far.
    if (std::memcmp(region->signature, signature, sizeof signature) != 0 || region->layout == 0 ||
        region->layout > layoutVersion) {
        return nullptr;
    }
    const std::size_t slot = (target - base - pageSize) / slotCodeSize;
    const SlotCode code = EncodeSlot(region, slot);
    if (std::memcmp(Pointer(target), code.data(), code.size()) != 0) return nullptr;
    return region;
}

}  // namespace

bool ServedByAnotherCopy(CodeMemory& code, const HostIdentity& identity) {
    const std::optional<std::size_t> column = BuildColumn(identity.version);
    if (!column) return false;
    for (const CallSite& site : callSites) {
        const HostAddress address = Rebase(site.address[*column], identity.moduleBase);
        CallBytes bytes{};
        if (!code.Read(address, bytes)) continue;
        const std::optional<HostAddress> target = DecodeCall(address, bytes);
        if (!target) continue;
        const StubRegion* region = RegionOfStub(*target);
        if (region != nullptr &&
            InterlockedCompareExchange(const_cast<volatile LONG*>(&region->owner), 0, 0) != 0) {
            return true;
        }
    }
    return false;
}

bool ProcessStubs::Open() {
    if (region_ != nullptr) return true;
    if (unavailable_) return false;
    StubRegion* region = Find();
    // Its counter would hold every later unload for the whole wait: the sites get stubs of a
    // fresh region, and the old one stays for whoever may still call into it.
    if (region != nullptr && InterlockedCompareExchange(&region->givenUp, 0, 0) != 0 &&
        InterlockedCompareExchange(&region->owner, 0, 0) == 0) {
        region = nullptr;
    }
    const bool found = region != nullptr;
    if (!found) region = Make();
    // Held by a copy still loaded: that one serves, this one attaches nothing.
    if (region == nullptr || InterlockedCompareExchange(&region->owner, Token(), 0) != 0) {
        unavailable_ = true;
        return false;
    }
    if (!found) Publish(region);
    region_ = region;
    return true;
}

std::optional<SiteStubs::Stub> ProcessStubs::Take(std::size_t siteIndex, HostAddress target) {
    if (siteIndex >= siteCount || taken_[siteIndex] >= 0 || !Open()) return std::nullopt;
    const std::size_t first = siteIndex * slotsPerSite;
    int chosen = -1;
    HostAddress hostFunction = target;
    // The site calls a stub of ours from an earlier load: that one, and what it calls.
    for (std::size_t slot = first; slot < first + slotsPerSite && chosen < 0; ++slot) {
        if (CodeOf(region_, slot) != target) continue;
        hostFunction = static_cast<HostAddress>(region_->slots[slot].target);
        if (hostFunction == none) return std::nullopt;
        chosen = static_cast<int>(slot);
    }
    for (std::size_t slot = first; slot < first + slotsPerSite && chosen < 0; ++slot) {
        if (region_->slots[slot].state != freeSlot) continue;
        chosen = static_cast<int>(slot);
        InterlockedExchange(&region_->slots[slot].target, static_cast<LONG>(target));
    }
    if (chosen < 0) return std::nullopt;
    StubSlot& slot = region_->slots[chosen];
    slot.state = takenSlot;
    // Connected before the site is written, so that the first call from it runs the handlers.
    InterlockedExchange(&slot.entry, EntryOf(siteIndex));
    taken_[siteIndex] = chosen;
    return Stub{CodeOf(region_, static_cast<std::size_t>(chosen)), hostFunction};
}

std::optional<HostAddress> ProcessStubs::KeptStubFunction(std::size_t siteIndex,
                                                          HostAddress target) {
    if (siteIndex >= siteCount || !Open()) return std::nullopt;
    const std::size_t first = siteIndex * slotsPerSite;
    for (std::size_t slot = first; slot < first + slotsPerSite; ++slot) {
        if (CodeOf(region_, slot) != target) continue;
        const auto function = static_cast<HostAddress>(region_->slots[slot].target);
        if (function == none) return std::nullopt;
        return function;
    }
    return std::nullopt;
}

void ProcessStubs::Give(std::size_t siteIndex, bool stillCalled) {
    if (siteIndex >= siteCount || taken_[siteIndex] < 0 || region_ == nullptr) return;
    StubSlot& slot = region_->slots[taken_[siteIndex]];
    // A locked exchange, so that it is ordered before Close reads the counter.
    InterlockedExchange(&slot.entry, 0);
    slot.state = stillCalled ? keptSlot : freeSlot;
    taken_[siteIndex] = -1;
}

HostAddress ProcessStubs::StubOf(std::size_t siteIndex) const {
    if (siteIndex >= siteCount || taken_[siteIndex] < 0 || region_ == nullptr) return none;
    return CodeOf(region_, static_cast<std::size_t>(taken_[siteIndex]));
}

void ProcessStubs::Close() {
    if (region_ == nullptr) return;
    for (std::size_t site = 0; site < siteCount; ++site) Give(site, true);
    // This runs under the loader lock, and it cannot deadlock there: the threads counted are
    // inside a stub or our handlers, which take no lock, load no library and wait for nothing;
    // the host functions they call are the game's own per-frame ones and GetKeyState. So each
    // returns within a frame. The wait is bounded all the same, by the clock and not by a count
    // of sleeps (one Sleep(1) lasts a whole timer tick on Windows, 15.6 ms by default), so that
    // a thread that never comes back (suspended, or ended inside a handler) only delays the
    // unload. Such a thread keeps the counter raised for good: the region is given up, and the
    // next load makes a new one, so it costs one wait in the life of the process, not one per
    // unload. (Process exit does not come here at all: plugin/Plugin.cpp.)
    if (!WaitForHandlers(region_->inFlight)) InterlockedExchange(&region_->givenUp, 1);
    InterlockedExchange(&region_->owner, 0);
    region_ = nullptr;
}

DispatcherConnection::DispatcherConnection(Attachment& attachment, ProcessStubs& stubs)
    : attachment_(attachment), stubs_(stubs) {
    connected.store(&attachment_);
}

DispatcherConnection::~DispatcherConnection() {
    Release();
}

void DispatcherConnection::Release() {
    attachment_.Detach();
    stubs_.Close();
    connected.store(nullptr);
    guarded.store(nullptr);
}

void DispatcherConnection::Guard(SiteGuard* guard) {
    guarded.store(guard);
}

}  // namespace host::win32
