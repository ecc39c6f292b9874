#pragma once
// A simulated host image for the attachment and the build detection: bytes over one address
// range, the main module's image. Any access outside it fails the test and names the address;
// every read and write through the interfaces is logged in order.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/Binding.h"
#include "host/CodeMemory.h"
#include "host/HostTypes.h"

namespace sim {

using host::HostAddress;

class FakeCodeMemory : public host::CodeMemory, public host::ImageMemory {
  public:
    // The image is [begin, begin + size); begin is also the module base.
    FakeCodeMemory(HostAddress begin, std::uint32_t size);

    struct Access {
        HostAddress address;
        std::vector<std::uint8_t> bytes;
        friend bool operator==(const Access&, const Access&) = default;
    };
    const std::vector<Access>& Writes() const { return writes_; }
    const std::vector<HostAddress>& Reads() const { return reads_; }

    // For the test itself: not logged, and never made to fail by FailWritesAt.
    void Poke(HostAddress address, std::span<const std::uint8_t> bytes);
    void Poke32(HostAddress address, std::uint32_t value);
    std::vector<std::uint8_t> Peek(HostAddress address, std::uint32_t size) const;
    // A write that starts here reports failure, as a refused protection change would.
    void FailWritesAt(HostAddress address) { failingWrites_.insert(address); }
    // A read that starts here reports failure and reads nothing, as a refused protection
    // change would; it is still logged.
    void FailReadsAt(HostAddress address) { failingReads_.insert(address); }
    // Runs at the start of every Replace, before the bytes are compared: what another thread
    // or another plug-in might do at that moment.
    void BeforeReplace(std::function<void(HostAddress)> hook) { beforeReplace_ = std::move(hook); }

    // host::CodeMemory. Only a replace that writes is logged as a write.
    bool Read(HostAddress address, std::span<std::uint8_t> out) override;
    host::ReplaceResult Replace(HostAddress address, std::span<const std::uint8_t> expected,
                                std::span<const std::uint8_t> replacement) override;

    // host::ImageMemory
    HostAddress ModuleBase() override { return begin_; }
    bool InImage(HostAddress address, std::uint32_t size) override;
    std::optional<std::uint32_t> Read32(HostAddress address) override;

  private:
    bool Covers(HostAddress address, std::uint64_t size) const;
    // Fails the test when the bytes lie outside the image.
    bool Check(const char* what, HostAddress address, std::uint64_t size) const;

    HostAddress begin_;
    std::vector<std::uint8_t> bytes_;
    std::set<HostAddress> failingWrites_;
    std::set<HostAddress> failingReads_;
    std::function<void(HostAddress)> beforeReplace_;
    std::vector<Access> writes_;
    std::vector<HostAddress> reads_;
};

std::string Hex(HostAddress address);

}  // namespace sim
