#include "host/win32/StubRegion.h"

#include <windows.h>

#include <cstring>
#include <optional>

#include "host/Hex.h"
#include "host/win32/Memory.h"

namespace host::win32 {

namespace {

constexpr std::uint32_t pageSize = 0x1000;
constexpr std::uint32_t regionSize = 2 * pageSize;
constexpr char signature[16] = "TaxiSiteStubs\x01";
// 2: a seventh site, the pad capture, whose stub passes its caller's argument on; and a
// region whose counter a thread that never came back holds up is marked as given up.
// 3: the pad capture's stub hands the capture's result to its handlers.
constexpr std::uint32_t layoutVersion = 3;
constexpr int addressDigits = 8;

static_assert(sizeof(StubRegion) <= pageSize);
static_assert(stubCodeSize * slotCount <= pageSize);

// The variable's name carries the process id in decimal, as it always has: copies of earlier
// releases look for it so.
ProcessVariable RegionVariable() {
    return ProcessVariable(L"TaxiService.SiteStubs.", ProcessVariable::IdForm::Decimal);
}

HostAddress Base(const StubRegion* region) {
    return AddressOf(region);
}
HostAddress FieldOf(const volatile void* field) {
    return AddressOf(const_cast<const void*>(field));
}

// The code of a slot as this layout writes it, for the site the slot says it belongs to.
StubCode SlotCode(const StubRegion* region, std::size_t slot) {
    const StubSlot& data = region->slots[slot];
    return EncodeStub(data.site,
                      {FieldOf(&data.target), FieldOf(&data.entry), FieldOf(&region->inFlight)});
}

bool SlotCodeAt(const StubRegion* region, std::size_t slot, HostAddress at) {
    const StubCode code = SlotCode(region, slot);
    return std::memcmp(Pointer(at), code.data(), code.size()) == 0;
}

// Whether the region at `at` is exactly one of ours: private, committed, of our allocation at
// base, this long and with this protection.
bool IsRegion(HostAddress base, HostAddress at, std::uint32_t size, std::uint32_t protection) {
    const std::optional<Region> region = RegionAt(at);
    return region && region->allocation == base && region->base == at && region->size == size &&
           region->committed && region->kind == Region::Kind::Private &&
           region->protection == protection;
}

bool HasOurPages(HostAddress base) {
    return IsRegion(base, base, pageSize, PAGE_READWRITE) &&
           IsRegion(base, base + pageSize, pageSize, PAGE_EXECUTE_READ);
}

// The region a call target lies in, when that is a stub of a region of ours: both pages as we
// make them, our signature and a layout with our header, and at the target a slot's code as we
// write it.
const StubRegion* RegionOfStub(HostAddress target) {
    const RangeFacts facts = QueryRange(target, 1);
    if (!facts.committed) return nullptr;
    const HostAddress base = facts.allocation;
    if (base == 0 || base % pageSize != 0 || target - base < pageSize ||
        (target - base - pageSize) % stubCodeSize != 0 ||
        (target - base - pageSize) / stubCodeSize >= slotCount || !HasOurPages(base)) {
        return nullptr;
    }
    const auto* region = static_cast<const StubRegion*>(Pointer(base));
    // The header up to the owner is the same in every layout so far.
    if (std::memcmp(region->signature, signature, sizeof signature) != 0 || region->layout == 0 ||
        region->layout > layoutVersion) {
        return nullptr;
    }
    const std::size_t slot = (target - base - pageSize) / stubCodeSize;
    return SlotCodeAt(region, slot, target) ? region : nullptr;
}

}  // namespace

HostAddress CodeOf(const StubRegion* region, std::size_t slot) {
    return Base(region) + pageSize + static_cast<HostAddress>(slot * stubCodeSize);
}

void PublishRegion(const StubRegion* region) {
    wchar_t value[addressDigits + 1];
    WriteHex(Base(region), value, addressDigits);
    value[addressDigits] = L'\0';
    RegionVariable().Publish(value);
}

StubRegion* FindRegion() {
    wchar_t value[16];
    if (RegionVariable().Find(value) != addressDigits) return nullptr;
    const std::optional<HostAddress> base = ReadHex(value, addressDigits);
    if (!base || *base == 0 || *base % pageSize != 0 || !HasOurPages(*base)) return nullptr;
    auto* region = static_cast<StubRegion*>(Pointer(*base));
    if (std::memcmp(region->signature, signature, sizeof signature) != 0 ||
        region->layout != layoutVersion) {
        return nullptr;
    }
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        const StubSlot& data = region->slots[slot];
        if (data.site != slot / slotsPerSite || data.state > keptSlot ||
            !SlotCodeAt(region, slot, CodeOf(region, slot))) {
            return nullptr;
        }
    }
    return region;
}

StubRegion* MakeRegion() {
    void* memory = VirtualAlloc(nullptr, regionSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (memory == nullptr) return nullptr;
    auto* region = static_cast<StubRegion*>(memory);
    std::memcpy(region->signature, signature, sizeof signature);
    region->layout = layoutVersion;
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        region->slots[slot].site = static_cast<std::uint32_t>(slot / slotsPerSite);
        region->slots[slot].state = freeSlot;
        const StubCode code = SlotCode(region, slot);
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

}  // namespace host::win32
