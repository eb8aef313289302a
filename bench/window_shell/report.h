#pragma once

// What both start-up programs print when their page has loaded: the milliseconds since
// KELVORIN_BENCH_T0 (wall-clock nanoseconds, taken by the caller right before exec).

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace kelvorin::bench {

inline void report_loaded() {
  const char* t0 = std::getenv("KELVORIN_BENCH_T0");
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long now_ns = now.tv_sec * 1000000000LL + now.tv_nsec;
  const long long start_ns = t0 != nullptr ? std::atoll(t0) : now_ns;
  std::printf("LOADED %.1f\n", (now_ns - start_ns) / 1e6);
  std::fflush(stdout);
}

}  // namespace kelvorin::bench
