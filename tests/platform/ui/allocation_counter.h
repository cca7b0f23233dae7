#pragma once
// The number of allocations made through operator new so far in this test program.

namespace tapline::testing {
long allocation_count();
}
