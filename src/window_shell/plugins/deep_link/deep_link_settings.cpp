/*
 * Reads the deep-link scheme list from the plug-in settings, walking section, desktop and schemes
 * in turn. A missing level yields an empty list, and a level of the wrong JSON type fails. Each
 * scheme must be a text that is_scheme accepts before it is lower-cased.
 */
#include "window_shell/plugins/deep_link/deep_link_settings.h"

#include <algorithm>
#include <cctype>

namespace kelvorin::shell {
namespace {

// A URL scheme as the URL Standard writes one: an ASCII letter, then letters, digits,
// "+", "-" or ".".
bool is_scheme(const std::string& text) {
  if (text.empty() || std::isalpha(static_cast<unsigned char>(text.front())) == 0) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are refused first, so isalnum only judges ASCII: "web+app" passes, while
    // "my_app" fails on the underscore.
    return byte < 0x80 && (std::isalnum(byte) != 0 || c == '+' || c == '-' || c == '.');
  });
}

}  // namespace

std::expected<std::vector<std::string>, Error> deep_link_schemes(const AppConfig& config) {
  const auto section = config.plugins.find("deep-link");
  if (section == config.plugins.end()) return std::vector<std::string>{};
  if (!section->second.is_object()) {
    return std::unexpected(Error("the \"deep-link\" settings are not an object"));
  }
  const auto desktop = section->second.find("desktop");
  if (desktop == section->second.end()) return std::vector<std::string>{};
  if (!desktop->is_object()) {
    return std::unexpected(Error("\"deep-link\".\"desktop\" is not an object"));
  }
  const auto schemes = desktop->find("schemes");
  if (schemes == desktop->end()) return std::vector<std::string>{};
  if (!schemes->is_array()) {
    return std::unexpected(Error("\"deep-link\".\"desktop\".\"schemes\" is not an array"));
  }
  std::vector<std::string> result;
  for (const auto& scheme : *schemes) {
    if (!scheme.is_string() || !is_scheme(scheme.get_ref<const std::string&>())) {
      return std::unexpected(
          Error("\"deep-link\" names a scheme that is not a URL scheme: " +
                scheme.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    }
    // Lower-casing runs after validation, so only ASCII letters change and "MyApp" becomes
    // "myapp".
    std::string lower = scheme.get<std::string>();
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    result.push_back(std::move(lower));
  }
  return result;
}

}  // namespace kelvorin::shell
