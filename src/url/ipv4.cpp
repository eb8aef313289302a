#include "url/ipv4.h"

#include <array>
#include <charconv>
#include <optional>

#include "url/percent_encoding.h"

namespace kelvorin::url {
namespace {

// Any value above this is out of range for every part, so parsing can stop growing.
constexpr std::uint64_t SATURATED = std::uint64_t{1} << 40;

// https://url.spec.whatwg.org/#ipv4-number-parser
// NOTE: Only the number is returned; the validation-error flag has no reader here.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // Step 1.
  if (input.empty()) return std::nullopt;
  // Step 3.
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    // Step 4.
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    // Step 5.
    input.remove_prefix(1);
    radix = 8;
  }
  // Steps 7 and 8 in one pass; step 6's empty rest reads as 0.
  std::uint64_t value = 0;
  for (char c : input) {
    const int digit = hex_digit_value(static_cast<unsigned char>(c));
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
    // Keep reading after saturation: a later bad digit still makes it no number at all.
    if (value < SATURATED) value = value * radix + digit;
  }
  return value;
}

// Strips one trailing empty part ("1.2.3.4." reads as "1.2.3.4"), but never the only part.
std::string_view without_trailing_dot(std::string_view input) {
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  return input;
}

}  // namespace

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view domain) {
  // Step 2.
  domain = without_trailing_dot(domain);
  // Every number form is made of digits, hex digits and "x": most domains end otherwise, and
  // so do an empty last label and the domain ".".
  if (domain.empty()) return false;
  const char tail = domain.back();
  if (hex_digit_value(static_cast<unsigned char>(tail)) < 0 && tail != 'x' && tail != 'X')
    return false;
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  // Every number, in each radix, starts with a digit; most last labels that end like one ("de",
  // "cafe") do not.
  if (last.empty() || last.front() < '0' || last.front() > '9') return false;
  // Steps 4 and 5.
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && c >= '0' && c <= '9';
  return all_digits || parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input) {
  // Steps 1 and 2: the parts, without one trailing empty part.
  input = without_trailing_dot(input);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    const std::string_view part = input.substr(start, dot - start);
    // Step 3, as soon as a fifth part shows.
    if (count == numbers.size()) return std::unexpected(ParseError::Failure);
    // Step 5.
    const auto number = parse_ipv4_number(part);
    if (!number) return std::unexpected(ParseError::Failure);
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // Step 7.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::unexpected(ParseError::Failure);
  }
  // Step 8.
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return std::unexpected(ParseError::Failure);
  // Steps 9 to 12.
  std::uint64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

// https://url.spec.whatwg.org/#concept-ipv4-serializer, most significant number first.
void append_ipv4(std::string& out, std::uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    char digits[4];
    const auto result = std::to_chars(digits, digits + sizeof digits, (address >> shift) & 0xFF);
    out.append(digits, result.ptr);
    if (shift > 0) out.push_back('.');
  }
}

}  // namespace kelvorin::url
