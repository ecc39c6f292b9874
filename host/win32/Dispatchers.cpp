#include "host/win32/Dispatchers.h"

#include <array>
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

}  // namespace

HostAddress DispatcherThunk(std::size_t siteIndex) {
    return static_cast<HostAddress>(reinterpret_cast<std::uintptr_t>(dispatchers.at(siteIndex)));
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
}

}  // namespace host::win32
