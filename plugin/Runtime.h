#pragma once
// What the DLL's own allocation functions (Runtime.cpp) tell the start-up.

namespace plugin {

// Whether an allocation found the heap exhausted since load and was served from the reserve.
bool MemoryRanOut();

}  // namespace plugin
