// Edge coverage for AFL++ from GCC's -fsanitize-coverage=trace-pc: GCC calls
// __sanitizer_cov_trace_pc at every basic block; the pair of the previous and
// this block's address picks a byte of AFL++'s shared coverage map, as AFL's
// classic instrumentation does. This file itself is built without coverage.

#include <cstdint>

extern "C" {
extern std::uint8_t* __afl_area_ptr;  // AFL++'s runtime (afl-compiler-rt.o) maps it
}

namespace {
constexpr std::uintptr_t kMapMask = (1u << 16) - 1;  // AFL_MAP_SIZE 65536, set by scripts/fuzz
thread_local std::uintptr_t previousBlock = 0;
}  // namespace

extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
  auto block = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  block = (block >> 4) ^ (block << 8);
  ++__afl_area_ptr[(block ^ previousBlock) & kMapMask];
  previousBlock = block >> 1;
}
