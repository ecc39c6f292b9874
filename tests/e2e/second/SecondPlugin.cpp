// Another plug-in on the same call sites, as a second .asi in the same game folder may be. At
// load it points each of build 100's six event sites at a stub of its own, which calls what
// the site called before (the host's function, or a plug-in loaded before this one), counts
// the call and hands back the result; at unload it puts back the bytes it found at every site
// that still holds its call.
//
// A site that no longer holds its call has been taken by a plug-in loaded later, which still
// calls this one's stub as the original. So the stubs live in memory of their own, not in this
// DLL: at unload such a stub becomes a bare jump to what its site called before, and stays.

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t siteCount = 6;
constexpr std::array<std::uint32_t, siteCount> sites{0x582E6C, 0x453B43, 0x48C26B,
                                                     0x48C575, 0x48E420, 0x48E49B};
using CallBytes = std::array<std::uint8_t, 5>;

// jmp dword ptr [target]: FF 25 and the address of the target field.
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

std::uint32_t TargetField(std::size_t site) {
    return reinterpret_cast<std::uint32_t>(&stubs[site]) + offsetof(Stub, target);
}
std::array<CallBytes, siteCount> found{};
std::array<CallBytes, siteCount> redirect{};
std::array<std::uint32_t, siteCount> previous{};  // what each site called before
std::array<std::uint32_t, siteCount> calls{};
bool attached = false;

CallBytes CallTo(std::uint32_t site, std::uint32_t target) {
    const std::uint32_t displacement = target - (site + 5);
    CallBytes bytes{0xE8};
    std::memcpy(&bytes[1], &displacement, 4);
    return bytes;
}

CallBytes Read(std::uint32_t address) {
    CallBytes bytes{};
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(address), 5, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(bytes.data(), reinterpret_cast<const void*>(address), 5);
    VirtualProtect(reinterpret_cast<void*>(address), 5, old, &old);
    return bytes;
}

void Write(std::uint32_t address, const void* bytes, std::uint32_t size) {
    DWORD old = 0;
    VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(reinterpret_cast<void*>(address), bytes, size);
    VirtualProtect(reinterpret_cast<void*>(address), size, old, &old);
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<void*>(address), size);
}

template <std::size_t site>
std::uint32_t __cdecl Counted() {
    const std::uint32_t result = reinterpret_cast<std::uint32_t(__cdecl*)()>(previous[site])();
    ++calls[site];
    return result;
}
constexpr std::array<std::uint32_t(__cdecl*)(), siteCount> counted{
    &Counted<0>, &Counted<1>, &Counted<2>, &Counted<3>, &Counted<4>, &Counted<5>};

void Attach() {
    if (reinterpret_cast<std::uint32_t>(GetModuleHandleA(nullptr)) != 0x400000) return;
    for (std::size_t i = 0; i < siteCount; ++i) {
        found[i] = Read(sites[i]);
        if (found[i][0] != 0xE8) return;
    }
    stubs = static_cast<Stub*>(
        VirtualAlloc(nullptr, sizeof(Stub) * siteCount, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (stubs == nullptr) return;
    for (std::size_t i = 0; i < siteCount; ++i) {
        std::uint32_t displacement = 0;
        std::memcpy(&displacement, &found[i][1], 4);
        previous[i] = sites[i] + 5 + displacement;
        stubs[i] = {{0xFF, 0x25},
                    TargetField(i),
                    reinterpret_cast<std::uint32_t>(counted[i]),
                    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}};
    }
    DWORD old = 0;
    VirtualProtect(stubs, sizeof(Stub) * siteCount, PAGE_EXECUTE_READ, &old);
    for (std::size_t i = 0; i < siteCount; ++i) {
        redirect[i] = CallTo(sites[i], reinterpret_cast<std::uint32_t>(&stubs[i]));
        Write(sites[i], redirect[i].data(), 5);
    }
    attached = true;
}

void Detach() {
    if (!attached) return;
    bool stubsStay = false;
    for (std::size_t i = 0; i < siteCount; ++i) {
        if (Read(sites[i]) == redirect[i]) {
            Write(sites[i], found[i].data(), 5);
        } else {
            Write(TargetField(i), &previous[i], 4);
            stubsStay = true;
        }
    }
    if (!stubsStay) VirtualFree(stubs, 0, MEM_RELEASE);
    attached = false;
}

}  // namespace

// How often the stub at a site (0..5, in the host's table order) ran; 0 for any other index.
extern "C" __declspec(dllexport) std::uint32_t __cdecl SecondPluginCalls(std::uint32_t site) {
    return site < siteCount ? calls[site] : 0;
}

// Whether the sites were taken at load.
extern "C" __declspec(dllexport) int __cdecl SecondPluginAttached() {
    return attached ? 1 : 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Attach();
    if (reason == DLL_PROCESS_DETACH) Detach();
    return TRUE;
}
