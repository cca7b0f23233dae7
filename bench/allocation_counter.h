#pragma once
// Counts heap allocations of the whole benchmark program (global operator new is replaced in
// allocation_counter.cpp), so a benchmark can report allocations per iteration.

#include <cstdint>

namespace tapline::bench {

std::uint64_t allocation_count();

} // namespace tapline::bench
