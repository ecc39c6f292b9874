#include "host/StubCode.h"

#include "host/Attach.h"

namespace host {

// The counter goes up, with a locked instruction, before the entry pointer is read, and down
// after the handlers returned; unload clears the pointer, then waits for the counter to reach 0.
// A thread that read the pointer before it was cleared is counted, one that reads it after
// finds 0 and calls nothing of ours.
StubCode EncodeStub(std::uint32_t siteIndex, const StubFields& fields) {
    StubCode code{};
    code.fill(0xCC);
    std::size_t at = 0;
    const auto byte = [&](std::uint8_t value) { code[at++] = value; };
    const auto word = [&](HostAddress value) {
        for (int shift = 0; shift < 32; shift += 8) byte(static_cast<std::uint8_t>(value >> shift));
    };
    // The pad capture's handlers also learn whether the capture read the device: its result
    // goes along.
    const bool withResult = siteIndex == padSiteIndex;
    if (withResult) {
        // The capture takes the pad number on the stack (cdecl): it gets the caller's
        // argument, and every register as the caller left it.
        byte(0xFF), byte(0x74), byte(0x24), byte(0x04);  // push dword ptr [esp+4]
        byte(0xFF), byte(0x15), word(fields.target);     // call dword ptr [target]
        byte(0x83), byte(0xC4), byte(0x04);              // add esp, 4
    } else {
        byte(0xFF), byte(0x15), word(fields.target);  // call dword ptr [target]
    }
    byte(0x50);                                                 // push eax
    byte(0xF0), byte(0xFF), byte(0x05), word(fields.inFlight);  // lock inc dword ptr [inFlight]
    byte(0x8B), byte(0x0D), word(fields.entry);                 // mov ecx, dword ptr [entry]
    byte(0x85), byte(0xC9);                                     // test ecx, ecx
    byte(0x74), byte(withResult ? 0x08 : 0x07);                 // jz past the call
    if (withResult) byte(0x50);                                 // push eax
    byte(0x6A), byte(static_cast<std::uint8_t>(siteIndex));     // push site
    byte(0xFF), byte(0xD1);                                     // call ecx
    byte(0x83), byte(0xC4), byte(withResult ? 0x08 : 0x04);     // add esp, 8 or 4
    byte(0xF0), byte(0xFF), byte(0x0D), word(fields.inFlight);  // lock dec dword ptr [inFlight]
    byte(0x58);                                                 // pop eax
    byte(0xC3);                                                 // ret
    return code;
}

}  // namespace host
