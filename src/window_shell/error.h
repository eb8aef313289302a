#pragma once

// The error value of the window shell: what failed, in words a person can read. Used with
// std::expected for everything that can fail in normal use.

#include <string>
#include <utility>

namespace kelvorin::shell {

struct Error {
  Error() = default;
  explicit Error(std::string text) : message(std::move(text)) {}

  // The display text, shown as it stands in log lines and messages.
  std::string message;

  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace kelvorin::shell
