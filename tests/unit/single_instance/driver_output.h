#pragma once

// How the test drivers print: whole lines, and texts that may hold any byte as words of
// "x" and two hex digits a byte, so that a line always splits into words at blanks.

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::shell::testing {

// One write() per line, so that lines of a driver's threads never mix.
inline void print_line(std::string line) {
  line += '\n';
  [[maybe_unused]] auto written = ::write(STDOUT_FILENO, line.data(), line.size());
}

inline std::string hex_word(std::string_view bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string word = "x";
  for (unsigned char byte : bytes) {
    word += DIGITS[byte >> 4];
    word += DIGITS[byte & 0xF];
  }
  return word;
}

inline std::string decode_hex_word(std::string_view word) {
  std::string bytes;
  for (std::size_t i = 1; i + 1 < word.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(std::string(word.substr(i, 2)), nullptr, 16));
  }
  return bytes;
}

// The line of a launch received: "launch", its working directory and its arguments.
inline void print_launch(std::string_view cwd, const std::vector<std::string>& args) {
  std::string line = "launch " + hex_word(cwd);
  for (const auto& arg : args) line += " " + hex_word(arg);
  print_line(std::move(line));
}

}  // namespace kelvorin::shell::testing
