#include "host/win32/Dispatchers.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "host/win32/Memory.h"

namespace host::win32 {

namespace {

Attachment* connected = nullptr;

// The host calls these from its own code in place of its function: plain calls without
// arguments whose 32-bit result goes back in eax.
template <std::size_t siteIndex>
std::uint32_t __cdecl SiteDispatcher() {
    return connected != nullptr ? connected->Dispatch(siteIndex) : 0;
}

template <std::size_t... index>
constexpr std::array<std::uint32_t(__cdecl*)(), sizeof...(index)> MakeDispatchers(
    std::index_sequence<index...>) {
    return {&SiteDispatcher<index>...};
}

constexpr auto dispatchers = MakeDispatchers(std::make_index_sequence<callSiteCount>{});

// The sites call a stub per site, `jmp dword ptr [target]`, in memory of its own rather than
// in this DLL. Another plug-in may take a site over ours and call our stub as the site's
// original; when we unload first, that site is not ours to put back, and the stub, pointed at
// the host's function, stays behind so that the other plug-in's call still lands somewhere.
#pragma pack(push, 1)
struct Stub {
    std::uint8_t opcode[2];
    std::uint32_t targetField;
    std::uint32_t target;
    std::uint8_t fill[6];
};
#pragma pack(pop)
static_assert(sizeof(Stub) == 16);

Stub* stubs = nullptr;

HostAddress DispatcherAddress(std::size_t siteIndex) {
    return static_cast<HostAddress>(reinterpret_cast<std::uintptr_t>(dispatchers.at(siteIndex)));
}

HostAddress TargetField(std::size_t siteIndex) {
    return AddressOf(&stubs[siteIndex]) + static_cast<HostAddress>(offsetof(Stub, target));
}

bool MakeStubs() {
    void* page = VirtualAlloc(nullptr, sizeof(Stub) * callSiteCount, MEM_RESERVE | MEM_COMMIT,
                              PAGE_READWRITE);
    if (page == nullptr) return false;
    stubs = static_cast<Stub*>(page);
    for (std::size_t i = 0; i < callSiteCount; ++i) {
        stubs[i] = {{0xFF, 0x25},
                    TargetField(i),
                    DispatcherAddress(i),
                    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}};
    }
    DWORD old = 0;
    VirtualProtect(page, sizeof(Stub) * callSiteCount, PAGE_EXECUTE_READ, &old);
    FlushInstructionCache(GetCurrentProcess(), page, sizeof(Stub) * callSiteCount);
    return true;
}

// After the attachment let go: a stub whose site was left in place passes straight on to the
// host's function and is kept; when every site went back to the host, the stubs go.
void ReleaseStubs(const Attachment& attachment) {
    if (stubs == nullptr) return;
    bool kept = false;
    for (std::size_t i = 0; i < callSiteCount; ++i) {
        if (attachment.State(i) != SiteState::LeftInPlace) continue;
        const HostAddress target = attachment.SavedTarget(i);
        DWORD old = 0;
        VirtualProtect(&stubs[i], sizeof(Stub), PAGE_EXECUTE_READWRITE, &old);
        std::memcpy(Pointer(TargetField(i)), &target, sizeof target);
        VirtualProtect(&stubs[i], sizeof(Stub), old, &old);
        FlushInstructionCache(GetCurrentProcess(), &stubs[i], sizeof(Stub));
        kept = true;
    }
    if (!kept) VirtualFree(stubs, 0, MEM_RELEASE);
    stubs = nullptr;
}

}  // namespace

HostAddress DispatcherThunk(std::size_t siteIndex) {
    const HostAddress dispatcher = DispatcherAddress(siteIndex);
    // Without memory for the stubs the sites call the dispatchers directly.
    if (stubs == nullptr && !MakeStubs()) return dispatcher;
    return AddressOf(&stubs[siteIndex]);
}

std::uint32_t CallSiteFunction(HostAddress function) {
    using SiteFunction = std::uint32_t(__cdecl*)();
    return reinterpret_cast<SiteFunction>(static_cast<std::uintptr_t>(function))();
}

DispatcherConnection::DispatcherConnection(Attachment& attachment) : attachment_(attachment) {
    connected = &attachment_;
}

DispatcherConnection::~DispatcherConnection() {
    attachment_.Detach();
    connected = nullptr;
    ReleaseStubs(attachment_);
}

}  // namespace host::win32
