/*
 * Parses a semantic version string from the right. The build metadata after the first '+' is cut
 * off and checked first. The pre-release after the first '-' in what remains is checked next. The
 * core is then split at its first two dots into three numbers. All three numbers are read before
 * any of them is checked, and the first failure in the order major, minor, patch is the message
 * returned.
 */
#include "definition/semantic_version.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kelvorin::definition {
namespace {

// Empty text is not digits, so an empty field such as the minor in "1..3" is reported as "missing
// or malformed".
bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

std::expected<std::uint64_t, std::string> read_number(std::string_view text,
                                                      std::string_view name) {
  if (!is_digits(text)) return std::unexpected("missing or malformed " + std::string(name));
  // A lone "0" passes because of the size check, while "01" is rejected.
  if (text.size() > 1 && text.front() == '0') {
    return std::unexpected("leading zero in " + std::string(name));
  }
  std::uint64_t value = 0;
  // from_chars fails with result_out_of_range above 2^64-1, so "18446744073709551616" gives
  // "<name> out of range".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::unexpected(std::string(name) + " out of range");
  }
  return value;
}

// Checks the dot-separated identifiers of a pre-release (`numeric_rule`) or build part.
std::optional<std::string> check_identifiers(std::string_view part, bool numeric_rule,
                                             std::string_view name) {
  // Takes one identifier per pass; substr(0, npos) takes the rest on the last pass. An empty
  // identifier, as in "a..b" or a trailing dot, fails is_identifier.
  while (true) {
    const auto dot = part.find('.');
    const std::string_view identifier = part.substr(0, dot);
    if (!is_identifier(identifier)) return "malformed " + std::string(name);
    // Only pre-release identifiers made wholly of digits are held to this rule: "alpha.01" fails,
    // but "0a" passes, and so does build metadata "001".
    if (numeric_rule && is_digits(identifier) && identifier.size() > 1 &&
        identifier.front() == '0') {
      return "leading zero in " + std::string(name);
    }
    if (dot == std::string_view::npos) return std::nullopt;
    part.remove_prefix(dot + 1);
  }
}

}  // namespace

std::expected<shell::SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  shell::SemanticVersion version;

  // '+' is split off before '-' is searched for, so a hyphen in "1.0.0+build-7" stays in the build
  // metadata.
  const auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    version.build_metadata = text.substr(plus + 1);
    if (auto error = check_identifiers(version.build_metadata, false, "build metadata")) {
      return std::unexpected(*error);
    }
    text = text.substr(0, plus);
  }
  const auto minus = text.find('-');
  // find takes the first hyphen, so "1.0.0-rc-1" gives pre-release "rc-1".
  if (minus != std::string_view::npos) {
    version.pre_release = text.substr(minus + 1);
    if (auto error = check_identifiers(version.pre_release, true, "pre-release")) {
      return std::unexpected(*error);
    }
    text = text.substr(0, minus);
  }

  const auto first_dot = text.find('.');
  const auto second_dot =
      first_dot == std::string_view::npos ? first_dot : text.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) {
    return std::unexpected("expected MAJOR.MINOR.PATCH");
  }
  auto major = read_number(text.substr(0, first_dot), "major");
  auto minor = read_number(text.substr(first_dot + 1, second_dot - first_dot - 1), "minor");
  auto patch = read_number(text.substr(second_dot + 1), "patch");
  for (const auto* number : {&major, &minor, &patch}) {
    if (!*number) return std::unexpected(number->error());
  }
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace kelvorin::definition
