#pragma once
// Every operator new of the program is counted, so that a measurement can say how many heap
// allocations a stretch of code made.

#include <cstdint>

namespace bench {

std::uint64_t AllocationCount();

}  // namespace bench
