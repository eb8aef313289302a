#include "url/scheme.h"

#include <array>

namespace kelvorin::url {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> SPECIAL_SCHEMES{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special(std::string_view scheme) {
  // The sizes and first letters tell the special schemes apart, so at most one of them is
  // compared in full.
  for (const auto& special : SPECIAL_SCHEMES) {
    if (special.name.size() == scheme.size() && special.name[0] == scheme[0] &&
        special.name == scheme) {
      return &special;
    }
  }
  return nullptr;
}

}  // namespace

bool is_special_scheme(std::string_view scheme) { return find_special(scheme) != nullptr; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  const SpecialScheme* special = find_special(scheme);
  return special != nullptr ? special->port : std::nullopt;
}

}  // namespace kelvorin::url
