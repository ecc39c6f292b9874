// The host executable's image range: every host address the plug-in uses lies between
// 0x402000 and 0x982000. An uninitialised ("b"), executable section placed right after the
// loader's one page of code puts that whole range inside this executable's own image,
// committed and zero-filled by the image loader, without costing file size. The emulator
// checks at run time that the range really landed there.

// This file holds nothing else; the assembler for PE has no .popsection, so the block
// switches back to .text itself.
asm(".section .host,\"bwx\"\n"
    ".space 0x580000\n"
    ".text\n");
