// The host's functions as the plug-in reaches them: a jmp at each host address lands here, in
// an implementation of the host's calling shape for that address. Each one records its call
// with its arguments, named by the records they refer to, and answers as the host would.

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "HostProcess.h"
#include "Radar.h"

// The host's member calls pass the record in ecx and let the callee drop the arguments:
// GCC's thiscall shape, which it only names a "class method" attribute.
#pragma GCC diagnostic ignored "-Wattributes"

namespace e2e {

namespace {

// Shorthand for the one HostProcess that every function here reports to and answers from. The host
// calls these as free functions with no context of ours, so the state has to come from Get().
HostProcess& H() {
    return HostProcess::Get();
}
std::string N(std::uint32_t address) {
    return H().NameOf(address);
}
std::string I(std::int32_t value) {
    return std::to_string(value);
}
std::string F(float value) {
    return FloatText(value);
}

// Builds one log entry from the function's name and its arguments, already turned into text.
// Call("HostPad", {"0"}) records HostPad(0), and an empty list still gets its brackets, as in
// HostPlayerPed().
void Call(const char* function, std::initializer_list<std::string> args) {
    std::string entry = function;
    entry += '(';
    bool first = true;
    for (const std::string& arg : args) {
        if (!first) entry += ", ";
        entry += arg;
        first = false;
    }
    entry += ')';
    H().Record(entry);
}

// A 16-bit host text as 7-bit text; anything outside printable ASCII is escaped, and in a
// quoted text also the quote and the backslash.
std::string Text16(const char* function, const char16_t* text, bool quoted = true) {
    // The cast from pointer to 32-bit integer compiles only where pointers are 32 bits wide, so
    // this code has to be built for a 32-bit target.
    auto at = reinterpret_cast<std::uint32_t>(text);
    std::string out = quoted ? "\"" : "";
    for (int i = 0;; ++i, at += 2) {
        // Each unit is checked before it is read, so a text that runs off the end of readable
        // memory gives an anomaly and not a crash. The last index read is 1023, so the terminator
        // has to come there or earlier. What was read up to the break is still returned.
        if (i == 1024 || !Readable(at, 2)) {
            H().Anomaly(std::string(function) + " got text at " +
                        Hex32(reinterpret_cast<std::uint32_t>(text)) +
                        " that does not end readably");
            break;
        }
        const char16_t c = Peek<char16_t>(at);
        if (c == 0) break;
        // An unquoted text keeps its quotes and backslashes as they are, since it has no closing
        // quote they could be confused with.
        if (c >= 0x20 && c < 0x7F && (!quoted || (c != '"' && c != '\\'))) {
            out += static_cast<char>(c);
        } else {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    return quoted ? out + "\"" : out;
}

// A colour as "rgba(r, g, b, a)" for the log and "r g b a" for the text records; the records
// get nothing from a pointer that cannot be read, the log a "?".
std::string Colour(const char* function, const std::uint8_t* rgba, std::string& record) {
    const auto at = reinterpret_cast<std::uint32_t>(rgba);
    // All four bytes are checked at once because rgba[0] to rgba[3] are read directly below.
    if (!Readable(at, 4)) {
        H().Anomaly(std::string(function) + " got a colour pointer " + Hex32(at) +
                    " it cannot read");
        return "?";
    }
    // The longest text, rgba(255, 255, 255, 255), takes 24 characters and a terminator, so 32
    // bytes hold either form.
    char text[32];
    std::snprintf(text, sizeof text, " %u %u %u %u", rgba[0], rgba[1], rgba[2], rgba[3]);
    // Appended with its leading space, so the caller must have put the step's name into the record
    // first. Bytes 255, 128, 0, 255 add " 255 128 0 255".
    record += text;
    std::snprintf(text, sizeof text, "rgba(%u, %u, %u, %u)", rgba[0], rgba[1], rgba[2], rgba[3]);
    return text;
}

std::string Floats3(const char* function, const float* xyz) {
    const auto at = reinterpret_cast<std::uint32_t>(xyz);
    // Three floats of four bytes each make the 12 bytes that are read below.
    if (!Readable(at, 12)) {
        H().Anomaly(std::string(function) + " got a position pointer " + Hex32(at) +
                    " it cannot read");
        return "?";
    }
    return "&(" + F(xyz[0]) + ", " + F(xyz[1]) + ", " + F(xyz[2]) + ")";
}

// The log names a style call by this form, while the text records use the shorter form from Step.
// Both carry the address, so the same step reads differently from one build to another.
std::string StyleName(std::uint32_t address) {
    return "HostTextStyle[" + Hex32(address) + "]";
}
std::string Step(std::uint32_t address) {
    return "step " + Hex32(address);
}

// --- Plain calls.

std::uint32_t __cdecl PlayerPed() {
    Call("HostPlayerPed", {});
    return H().playerPed;
}

std::uint32_t __cdecl Pad(std::int32_t index) {
    Call("HostPad", {I(index)});
    // A wrong index is reported, but pad 0 is still the answer, so that the case can run on and
    // show what follows.
    if (index != 0) H().Anomaly("HostPad asked for pad " + I(index));
    return H().pad0;
}

void __cdecl RideModeSignal(std::int32_t value) {
    Call("HostRideModeSignal", {I(value)});
    // Levels 0 to 6 set the maximum and the chaos cap beside it; any other value, nothing.
    H().SetMaxWantedLevel(value);
}

std::uint32_t __cdecl CapturePad(std::int32_t pad) {
    return H().Capture(pad);
}
void __cdecl PadUpdateBegin() {
    H().PadUpdateBegin();
}
void __cdecl PadUpdateEnd() {
    H().PadUpdateEnd();
}
void __cdecl CaptureReturned(std::uint32_t eax, std::uint32_t ebx, std::uint32_t esi,
                             std::uint32_t edi, std::uint32_t ebp) {
    H().CaptureReturned(eax, ebx, esi, edi, ebp);
}
void __cdecl VehicleRelease(std::uint32_t vehicle) {
    Call("HostVehicleRelease", {N(vehicle)});
}
void __cdecl TeleportEnd() {
    Call("HostTeleportEnd", {});
}

std::int32_t __cdecl VehicleHandle(std::uint32_t vehicle) {
    Call("HostVehicleHandle", {N(vehicle)});
    // Slot 0xFF is reported as an anomaly. The call has already been logged by then, so the log
    // shows which call the anomaly belongs to, and a handle is returned either way.
    if (H().VehicleSlot(vehicle) == 0xFF) H().Anomaly("HostVehicleHandle of " + N(vehicle));
    return H().HandleOf(vehicle);
}

// The host's text engine reads a ~ as the start of a formatting code and scans for the ~ that
// closes it with no end check: with none after it, it reads on past the text, into whatever
// lies there. A text that begins with * it takes for a marker and prints nothing of.
void ReadLikeTheHost(const char* function, const char16_t* text) {
    auto at = reinterpret_cast<std::uint32_t>(text);
    bool open = false;
    for (int i = 0; i < 1024 && Readable(at, 2); ++i, at += 2) {
        const char16_t c = Peek<char16_t>(at);
        if (c == 0) break;
        if (c == u'~') open = !open;
    }
    if (open) {
        H().Anomaly(std::string(function) + " read past the end of " + Text16(function, text) +
                    ": a ~ in it opens a formatting code that nothing closes");
    }
}

bool PrintedAtAll(const char16_t* text) {
    return Readable(reinterpret_cast<std::uint32_t>(text), 2) && text[0] != u'*';
}

void __cdecl HelpText(const char16_t* text, std::int32_t value) {
    Call("HostHelpText", {Text16("HostHelpText", text), I(value)});
    ReadLikeTheHost("HostHelpText", text);
}

void __cdecl PrintText(float x, float y, const char16_t* text) {
    Call("HostPrintText", {F(x), F(y), Text16("HostPrintText", text)});
    ReadLikeTheHost("HostPrintText", text);
    if (!PrintedAtAll(text)) return;
    H().RecordText("print " + F(x) + " " + F(y) + " " + Text16("HostPrintText", text, false));
}

void __cdecl SceneStepA(const float* xyz) {
    Call("HostSceneStepA", {Floats3("HostSceneStepA", xyz)});
}

void __cdecl SceneStepB(const float* xyz, std::uint32_t vehicle) {
    Call("HostSceneStepB", {Floats3("HostSceneStepB", xyz), N(vehicle)});
}

// Each style step answers for its own row: in the log and the text records it is named by
// its address in the running build.
std::uint32_t StyleAddress(Style step) {
    return H().Addresses().StyleAt(step);
}

// These steps take no arguments, so nothing in the call tells which one was meant. Each step
// therefore gets its own instantiation, and so its own address, with the step fixed at compile
// time.
template <Style step>
void __cdecl StyleStep() {
    // The temporary string behind c_str() lives until the end of this statement, and Call copies
    // it into the entry before that.
    Call(StyleName(StyleAddress(step)).c_str(), {});
    H().RecordText(Step(StyleAddress(step)));
}

void __cdecl StyleScale(float sx, float sy) {
    Call(StyleName(StyleAddress(Style::scale)).c_str(), {F(sx), F(sy)});
    H().RecordText(Step(StyleAddress(Style::scale)) + " " + F(sx) + " " + F(sy));
}
void __cdecl StyleWidth(float width) {
    Call(StyleName(StyleAddress(Style::width)).c_str(), {F(width)});
    H().RecordText(Step(StyleAddress(Style::width)) + " " + F(width));
}
void __cdecl StyleFlag(std::int32_t flag) {
    Call(StyleName(StyleAddress(Style::flag)).c_str(), {I(flag)});
    H().RecordText(Step(StyleAddress(Style::flag)) + " " + I(flag));
}

// Takes the whole 32-bit stack slot although only the lower half counts, so that stray upper bits
// can be seen and reported. The log shows all 32 bits, the text record just the signed lower half:
// 0x0000FFFE is recorded as -2.
void __cdecl StyleValue(std::uint32_t value) {
    Call(StyleName(StyleAddress(Style::value)).c_str(), {Hex32(value)});
    if ((value >> 16) != 0)
        H().Anomaly("style value " + Hex32(value) + " has a nonzero upper half");
    H().RecordText(Step(StyleAddress(Style::value)) + " " +
                   I(static_cast<std::int16_t>(static_cast<std::uint16_t>(value))));
}

void __cdecl StyleColour(const std::uint8_t* rgba) {
    std::string record = Step(StyleAddress(Style::colour));
    // Colour fills in the record while the arguments for Call are being built, so this has to come
    // before RecordText. With an unreadable pointer the record stays the bare step name.
    Call(StyleName(StyleAddress(Style::colour)).c_str(), {Colour("style colour", rgba, record)});
    H().RecordText(record);
}

void __cdecl StyleBackColour(const std::uint8_t* rgba) {
    std::string record = Step(StyleAddress(Style::backColour));
    Call(StyleName(StyleAddress(Style::backColour)).c_str(),
         {Colour("style back colour", rgba, record)});
    H().RecordText(record);
}

// --- Member calls.

const float* __thiscall EntityPosition(std::uint32_t self) {
    Call("HostEntityPosition", {N(self)});
    // Static, because the caller gets a pointer to it and reads through that after the return.
    static const float nowhere[3]{};
    Position* position = H().PositionOf(self);
    if (position == nullptr) {
        H().Anomaly("HostEntityPosition of " + N(self) + ", which is no entity");
        return nowhere;
    }
    // No copy is made: the caller gets a pointer into the Position that was found and reads y and
    // z as the floats after x. Position therefore has to keep the three together in this order.
    return &position->x;
}

std::uint32_t __thiscall PlayerAccount(std::uint32_t self) {
    Call("HostPlayerAccount", {N(self)});
    // The account belongs to the player record, not to the ped that HostPlayerPed returns. Another
    // self is reported and still gets the player's account.
    if (self != H().player) H().Anomaly("HostPlayerAccount of " + N(self));
    return H().account;
}

// From here to SetHeading the member calls are only logged; no host state changes. Their parameter
// lists still matter, because the callee drops the arguments: this one removes two slots, 8 bytes,
// and a parameter too many or too few would leave the caller's stack pointer wrong.
void __thiscall SetPedObjective(std::uint32_t self, std::int32_t objective, std::uint32_t vehicle) {
    Call("HostSetPedObjective", {N(self), I(objective), N(vehicle)});
}

void __thiscall PedPrepareOrder(std::uint32_t self) {
    Call("HostPedPrepareOrder", {N(self)});
}

void __thiscall PlaySound(std::uint32_t self, std::int32_t sound, std::int32_t value) {
    Call("HostPlaySound", {N(self), I(sound), I(value)});
}

void __thiscall SetFadeColour(std::uint32_t self, std::int32_t r, std::int32_t g, std::int32_t b) {
    Call("HostSetFadeColour", {N(self), I(r), I(g), I(b)});
}

void __thiscall Fade(std::uint32_t self, float seconds, std::int32_t direction) {
    Call("HostFade", {N(self), F(seconds), I(direction)});
}

void __thiscall VehicleSetMissionFlag(std::uint32_t self, std::int32_t flag) {
    Call("HostVehicleSetMissionFlag", {N(self), I(flag)});
}

void __thiscall TeleportBegin(std::uint32_t self) {
    Call("HostTeleportBegin", {N(self)});
}

void __thiscall SetHeading(std::uint32_t self, float radians) {
    Call("HostSetHeading", {N(self), F(radians)});
}

// The interpreter runs one command: the instruction offset at byte 16, added to the script
// space, is where its bytes are. Only the four commands the service issues are known here.
void __thiscall RunCommand(std::uint32_t self) {
    if (!Readable(self, commandContextSize)) {
        H().Anomaly("HostRunCommand on a context at " + Hex32(self) + " it cannot read");
        return;
    }
    std::vector<std::uint8_t> context = PeekBytes(self, commandContextSize);
    std::vector<std::uint8_t> expected(commandContextSize, 0);
    const char name[] = "plg-sdk";
    std::copy(name, name + 8, expected.begin() + 8);
    expected[131] = 0x01;
    for (std::size_t i = 0; i < commandContextSize; ++i) {
        if (i >= 16 && i < 20) continue;
        if (context[i] != expected[i]) {
            H().Anomaly("command context byte " + I(static_cast<std::int32_t>(i)) + " is " +
                        Hex32(context[i]) + ", want " + Hex32(expected[i]));
        }
    }
    const std::uint32_t code = H().Addresses().scriptSpace + Peek<std::uint32_t>(self + 16);
    if (!Readable(code, 2)) {
        H().Anomaly("HostRunCommand: instruction offset leads to " + Hex32(code) +
                    ", which it cannot read");
        return;
    }
    const auto opcode = Peek<std::uint16_t>(code);
    std::vector<std::uint8_t> kinds;
    switch (opcode) {
        case 0x1B4:
            kinds = {1, 1};
            break;
        case 0x466:
            kinds = {1, 1};
            break;
        case 0x2C2:
            kinds = {1, 6, 6, 6};
            break;
        case 0x3F7:
            kinds = {1};
            break;
        default:
            H().Anomaly("HostRunCommand: unknown opcode " + Hex32(opcode));
            return;
    }
    std::uint32_t size = 2;
    for (std::uint8_t kind : kinds) {
        if (!Readable(code + size, 1)) break;
        const auto got = Peek<std::uint8_t>(code + size);
        if (got != kind) {
            H().Anomaly("HostRunCommand " + Hex32(opcode) + ": type code " + Hex32(got) +
                        " where " + Hex32(kind) + " belongs");
        }
        size += 1 + (kind == 1 ? 4 : 2);
    }
    if (!Readable(code, size)) {
        H().Anomaly("HostRunCommand: command bytes at " + Hex32(code) + " end unreadably");
        return;
    }
    Call("HostRunCommand", {Hex(PeekBytes(code, size))});
    Poke<std::uint8_t>(self + 120, H().conditionFlag);
    if (opcode == 0x3F7) Radar::Get().LoadIsland(Peek<std::int32_t>(code + 3));
    if (opcode == 0x2C2) {
        // The drive: before it returns, the host gives the cab its mission, the accurate
        // go-to-coordinates one (0x15A = 12); it sets 0 there when the drive is over, which a
        // case does when it ends the drive (EndDrive).
        const std::uint32_t vehicle = H().VehicleOfHandle(Peek<std::int32_t>(code + 3));
        if (vehicle == 0) {
            H().Anomaly("HostRunCommand 0x2C2 for a handle no vehicle has");
        } else {
            Poke<std::uint8_t>(vehicle + 0x15A, 12);
        }
    }
}

// --- The vehicle's table of virtual operations.

void __thiscall PlaceVehicle(std::uint32_t self, float x, float y, float z) {
    Call("HostPlaceVehicle", {N(self), F(x), F(y), F(z)});
    // Writes through the same lookup that EntityPosition answers from, so the vehicle really moves
    // as far as later position calls can tell.
    if (Position* position = H().PositionOf(self)) {
        *position = {x, y, z};
    } else {
        H().Anomaly("HostPlaceVehicle on " + N(self) + ", which is no entity");
    }
}

// Every other entry takes the same shape, so that a wrong index is reported, not crashed on.
template <std::uint32_t entry>
void __thiscall OtherVirtualEntry(std::uint32_t self, float, float, float) {
    // The three floats go unused but have to be declared, so that the callee drops the same 12
    // bytes as PlaceVehicle does.
    H().Anomaly("virtual entry " + I(static_cast<std::int32_t>(entry)) + " called on " + N(self));
}

// Entered from a trap with the host address the call went to. The caller's calling shape is
// unknown, so there is no way back: the case ends here.
void __cdecl Trap(std::uint32_t hostAddress) {
    // Recorded before AbortCase, which ends the case, so that the log still says what the address
    // is and which build was laid out.
    H().Anomaly("a call to " + Hex32(hostAddress) + ", which is " + H().TrapAt(hostAddress) +
                "; build " + ToString(H().LaidOut()) + " has no function there");
    AbortCase("the plug-in called another build's host function at " + Hex32(hostAddress));
}

// A call from a hooked site carries no site number, so each site has its own instantiation. The
// number is the index into Sites(), whose order therefore decides which function stands for which
// event.
template <std::size_t site>
std::uint32_t __cdecl HostSiteFunction() {
    // The host's frame starts with its pad update.
    if (H().Sites().at(site).event == SiteEvent::Process) H().RunPadUpdate();
    H().CountSiteCall(site);
    return H().SiteResult(site);
}

// Turns a function of any signature into a plain 32-bit address. The calling shape is lost here,
// so the compiler cannot notice when an implementation does not match the host function it stands
// in for.
template <class F>
std::uint32_t AddressOf(F* function) {
    return reinterpret_cast<std::uint32_t>(function);
}

}  // namespace

// Gives the function for one slot of the vehicle's virtual table. Slots 0 to 15 are filled, 11
// with PlaceVehicle and the rest with reporting stubs; an index past the table makes at() throw.
std::uint32_t VirtualEntry(std::uint32_t index) {
    static const std::array<std::uint32_t, vehicleVirtualTableEntries> table{
        AddressOf(&OtherVirtualEntry<0>),  AddressOf(&OtherVirtualEntry<1>),
        AddressOf(&OtherVirtualEntry<2>),  AddressOf(&OtherVirtualEntry<3>),
        AddressOf(&OtherVirtualEntry<4>),  AddressOf(&OtherVirtualEntry<5>),
        AddressOf(&OtherVirtualEntry<6>),  AddressOf(&OtherVirtualEntry<7>),
        AddressOf(&OtherVirtualEntry<8>),  AddressOf(&OtherVirtualEntry<9>),
        AddressOf(&OtherVirtualEntry<10>), AddressOf(&PlaceVehicle),
        AddressOf(&OtherVirtualEntry<12>), AddressOf(&OtherVirtualEntry<13>),
        AddressOf(&OtherVirtualEntry<14>), AddressOf(&OtherVirtualEntry<15>)};
    // PlaceVehicle's place in the list above is set by hand, so a change to the constant stops the
    // build until the list is changed with it.
    static_assert(placeVehicleEntry == 11);
    return table.at(index);
}

// Six functions for the six sites that SitesOf lists for each build. A seventh site needs another
// instantiation here, or at() throws for it.
std::uint32_t SiteFunction(std::size_t site) {
    static const std::array<std::uint32_t, 6> functions{
        AddressOf(&HostSiteFunction<0>), AddressOf(&HostSiteFunction<1>),
        AddressOf(&HostSiteFunction<2>), AddressOf(&HostSiteFunction<3>),
        AddressOf(&HostSiteFunction<4>), AddressOf(&HostSiteFunction<5>)};
    return functions.at(site);
}

std::uint32_t PadUpdateBeginFunction() {
    return AddressOf(&PadUpdateBegin);
}
std::uint32_t PadUpdateEndFunction() {
    return AddressOf(&PadUpdateEnd);
}
std::uint32_t CaptureReturnedFunction() {
    return AddressOf(&CaptureReturned);
}

std::uint32_t TrapFunction() {
    return AddressOf(&Trap);
}

std::vector<HostFunction> HostFunctionsOf(const VersionedAddresses& a) {
    std::vector<HostFunction> functions{
        {a.entityPosition, AddressOf(&EntityPosition), "HostEntityPosition"},
        {a.playerAccount, AddressOf(&PlayerAccount), "HostPlayerAccount"},
        {a.setPedObjective, AddressOf(&SetPedObjective), "HostSetPedObjective"},
        {a.pedPrepareOrder, AddressOf(&PedPrepareOrder), "HostPedPrepareOrder"},
        {a.rideModeSignal, AddressOf(&RideModeSignal), "HostRideModeSignal"},
        {a.playSound, AddressOf(&PlaySound), "HostPlaySound"},
        {a.setFadeColour, AddressOf(&SetFadeColour), "HostSetFadeColour"},
        {a.fade, AddressOf(&Fade), "HostFade"},
        {a.vehicleSetMissionFlag, AddressOf(&VehicleSetMissionFlag), "HostVehicleSetMissionFlag"},
        {a.vehicleRelease, AddressOf(&VehicleRelease), "HostVehicleRelease"},
        {a.teleportBegin, AddressOf(&TeleportBegin), "HostTeleportBegin"},
        {a.setHeading, AddressOf(&SetHeading), "HostSetHeading"},
        {a.teleportEnd, AddressOf(&TeleportEnd), "HostTeleportEnd"},
        {a.vehicleHandle, AddressOf(&VehicleHandle), "HostVehicleHandle"},
        {a.playerPed, AddressOf(&PlayerPed), "HostPlayerPed"},
        {a.pad, AddressOf(&Pad), "HostPad"},
        {a.capturePad, AddressOf(&CapturePad), "HostCapturePad"},
        {a.helpText, AddressOf(&HelpText), "HostHelpText"},
        {a.printText, AddressOf(&PrintText), "HostPrintText"},
        {a.runCommand, AddressOf(&RunCommand), "HostRunCommand"},
        {a.sceneStepA, AddressOf(&SceneStepA), "HostSceneStepA"},
        {a.sceneStepB, AddressOf(&SceneStepB), "HostSceneStepB"},
        {a.StyleAt(Style::scale), AddressOf(&StyleScale), "HostTextStyle scale"},
        {a.StyleAt(Style::colour), AddressOf(&StyleColour), "HostTextStyle colour"},
        {a.StyleAt(Style::leftC), AddressOf(&StyleStep<Style::leftC>), "HostTextStyle leftC"},
        {a.StyleAt(Style::centreA), AddressOf(&StyleStep<Style::centreA>), "HostTextStyle centreA"},
        {a.StyleAt(Style::centreB), AddressOf(&StyleStep<Style::centreB>), "HostTextStyle centreB"},
        {a.StyleAt(Style::leftA), AddressOf(&StyleStep<Style::leftA>), "HostTextStyle leftA"},
        {a.StyleAt(Style::width), AddressOf(&StyleWidth), "HostTextStyle width"},
        {a.StyleAt(Style::begin), AddressOf(&StyleStep<Style::begin>), "HostTextStyle begin"},
        {a.StyleAt(Style::leftB), AddressOf(&StyleStep<Style::leftB>), "HostTextStyle leftB"},
        {a.StyleAt(Style::common), AddressOf(&StyleStep<Style::common>), "HostTextStyle common"},
        {a.StyleAt(Style::value), AddressOf(&StyleValue), "HostTextStyle value"},
        {a.StyleAt(Style::backColour), AddressOf(&StyleBackColour), "HostTextStyle backColour"},
        {a.StyleAt(Style::flag), AddressOf(&StyleFlag), "HostTextStyle flag"},
    };
    for (const HostFunction& radar : RadarFunctionsOf(a.radar)) functions.push_back(radar);
    return functions;
}

}  // namespace e2e
