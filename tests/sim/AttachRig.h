#pragma once
// The attachment against a simulated host image: a call of the site's own host function at
// each listed site of a build, stubs that log what the attachment takes and gives, and
// handlers that write into one log. The attachment tests and the pad-site tests stand on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/Attach.h"
#include "tests/sim/FakeCodeMemory.h"

namespace sim {

// The host function each site calls before we patch it, by site index, at the preferred base.
inline constexpr std::array<HostAddress, host::callSiteCount> hostFunctions{
    0x4B0010, 0x452A00, 0x48B100, 0x48B200, 0x58F000, 0x48E600};
// Where our stub for site i lies.
constexpr HostAddress Thunk(std::size_t siteIndex) {
    return static_cast<HostAddress>(0x10001000 + 0x10 * siteIndex);
}

// The win32 layer's stubs as the attachment sees them: each Take and Give logged in order.
// A target listed in leftOver is a stub of ours from an earlier load, which calls the mapped
// function; none is refused.
struct FakeStubs final : host::SiteStubs {
    std::optional<Stub> Take(std::size_t siteIndex, HostAddress target) override {
        log.push_back("take " + std::to_string(siteIndex) + " " + Hex(target));
        if (refused.count(siteIndex) != 0) return std::nullopt;
        if (const auto it = leftOver.find(target); it != leftOver.end()) {
            return Stub{target, it->second};
        }
        return Stub{Thunk(siteIndex), target};
    }
    void Give(std::size_t siteIndex, bool stillCalled) override {
        log.push_back("give " + std::to_string(siteIndex) + (stillCalled ? " kept" : " free"));
    }
    std::optional<HostAddress> KeptStubFunction(std::size_t, HostAddress target) override {
        if (const auto it = leftOver.find(target); it != leftOver.end()) return it->second;
        return std::nullopt;
    }

    std::vector<std::string> log;
    std::set<std::size_t> refused;
    std::map<HostAddress, HostAddress> leftOver;
};

inline std::vector<std::uint8_t> Bytes(const host::CallBytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A host image with a call to hostFunctions[i] at each site of its build, and an attachment
// whose handlers write into one log.
struct Rig {
    explicit Rig(host::HostVersion version = host::HostVersion::Build100,
                 HostAddress base = 0x400000)
        : code(base, 0x1A0000), attachment(code, version, base, stubs) {
        if (!host::BuildColumn(version)) return;
        for (std::size_t i = 0; i < host::callSiteCount; ++i) {
            const HostAddress site = attachment.SiteAddress(i);
            code.Poke(site, host::EncodeCall(site, host::Rebase(hostFunctions[i], base)));
        }
    }

    host::Handler Logging(std::string name) {
        return host::Handler::Closure([this, name] { log.push_back(name); });
    }
    // As the service's construction does it.
    void SubscribeService() {
        attachment.Subscribe(host::HostEvent::PedCache, Logging("RefreshPlayerPed"));
        attachment.Subscribe(host::HostEvent::Reset, Logging("ResetState"));
        attachment.Subscribe(host::HostEvent::Draw, Logging("DrawTexts"));
        attachment.Subscribe(host::HostEvent::Process, Logging("ProcessFrame"));
    }

    // What a patched site's stub does: the function it was handed, then the handlers with
    // what it returned.
    void RunSite(std::size_t siteIndex, std::int32_t hostResult = 0) {
        log.push_back("host " + Hex(attachment.SavedTarget(siteIndex)));
        attachment.RunHandlers(siteIndex, hostResult);
    }

    FakeCodeMemory code;
    FakeStubs stubs;
    std::vector<std::string> log;
    host::Attachment attachment;  // last: it puts its sites back while the image still exists
};

}  // namespace sim
