#pragma once

// A deadline as poll()'s timeout.

#include <chrono>

namespace kelvorin::shell {

// The time left until `deadline` as a poll() timeout: rounded up, so that a wait never
// ends just before the deadline and spins; 0 once it has passed; -1 (no limit) for
// time_point::max(); at most a minute, after which the caller looks again.
inline int poll_timeout(std::chrono::steady_clock::time_point deadline) {
  if (deadline == std::chrono::steady_clock::time_point::max()) return -1;
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

}  // namespace kelvorin::shell
