/*
 * Simulates the host executable's image as a byte array that starts at begin_, and plays both
 * interfaces of the header against it. Interface accesses go through Read and Replace, which keep
 * the logs and apply the failures a test has ordered, while Poke and Peek reach the same bytes
 * without either. Check stands in front of the copies, so a bad address becomes a test failure and
 * a refused access instead of a stray memory access.
 */
#include "tests/sim/FakeCodeMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace sim {

std::string Hex(HostAddress address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
    return text;
}

FakeCodeMemory::FakeCodeMemory(HostAddress begin, std::uint32_t size)
    : begin_(begin), bytes_(size, 0xCC) {}

// The lower bound is tested first because the unsigned subtraction would wrap below begin_. With
// begin 0x1000 and 0x100 bytes, 4 bytes at 0x10FC give 0xFC + 4 = 0x100 and fit; at 0x10FD they do
// not.
bool FakeCodeMemory::Covers(HostAddress address, std::uint64_t size) const {
    return address >= begin_ && address - begin_ + size <= bytes_.size();
}

bool FakeCodeMemory::Check(const char* what, HostAddress address, std::uint64_t size) const {
    if (Covers(address, size)) return true;
    ADD_FAILURE() << what << " of " << size << " bytes at " << Hex(address)
                  << " lies outside the image " << Hex(begin_) << ".."
                  << Hex(static_cast<HostAddress>(begin_ + bytes_.size()));
    return false;
}

void FakeCodeMemory::Poke(HostAddress address, std::span<const std::uint8_t> bytes) {
    if (!Check("Poke", address, bytes.size())) return;
    std::memcpy(&bytes_[address - begin_], bytes.data(), bytes.size());
}

void FakeCodeMemory::Poke32(HostAddress address, std::uint32_t value) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    Poke(address, bytes);
}

std::vector<std::uint8_t> FakeCodeMemory::Peek(HostAddress address, std::uint32_t size) const {
    if (!Check("Peek", address, size)) return {};
    const auto first = bytes_.begin() + (address - begin_);
    return {first, first + size};
}

bool FakeCodeMemory::Read(HostAddress address, std::span<std::uint8_t> out) {
    // Logged before either refusal, so failed attempts count too; on failure out keeps what it
    // held.
    reads_.push_back(address);
    if (failingReads_.count(address) != 0) return false;
    if (!Check("Read", address, out.size())) return false;
    std::memcpy(out.data(), &bytes_[address - begin_], out.size());
    return true;
}

host::ReplaceResult FakeCodeMemory::Replace(HostAddress address,
                                            std::span<const std::uint8_t> expected,
                                            std::span<const std::uint8_t> replacement) {
    // The hook comes before the comparison, so bytes it pokes here can make this very Replace
    // return Changed.
    if (beforeReplace_) beforeReplace_(address);
    EXPECT_EQ(expected.size(), replacement.size()) << "Replace at " << Hex(address);
    if (failingWrites_.count(address) != 0) return host::ReplaceResult::NotWritable;
    if (!Check("Replace", address, replacement.size())) return host::ReplaceResult::NotWritable;
    if (std::memcmp(&bytes_[address - begin_], expected.data(), expected.size()) != 0) {
        return host::ReplaceResult::Changed;
    }
    writes_.push_back({address, {replacement.begin(), replacement.end()}});
    std::memcpy(&bytes_[address - begin_], replacement.data(), replacement.size());
    return host::ReplaceResult::Replaced;
}

// Asks Covers and not Check: an address outside is a valid question here and must not fail the
// test.
bool FakeCodeMemory::InImage(HostAddress address, std::uint32_t size) {
    return Covers(address, size);
}

std::optional<std::uint32_t> FakeCodeMemory::Read32(HostAddress address) {
    std::uint8_t bytes[4] = {};
    // Goes through Read, so it is logged and obeys FailReadsAt. Bytes 78 56 34 12 give 0x12345678.
    if (!Read(address, bytes)) return std::nullopt;
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

}  // namespace sim
