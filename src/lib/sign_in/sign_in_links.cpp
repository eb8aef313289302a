#include "lib/sign_in/sign_in_links.h"

#include "lib/unicode_text.h"
#include "url/url.h"

namespace kelvorin {
namespace {

constexpr std::string_view SCHEME_PREFIX = "kelvorin:";
constexpr std::string_view LINK_MARKER = "kelvorin://";
constexpr std::string_view SHORT_FORM_HOST = "auth";
constexpr std::string_view SHORT_FORM_PATH = "/callback";
constexpr std::string_view CALLBACK_PATH = "/auth/callback";

// On the custom scheme the callback path may sit under any prefix, so that links built by
// the web application for localised routes still map; the short forms stand for it.
std::optional<std::string_view> custom_scheme_callback_path(const url::Url& link) {
  const std::string_view path = link.path();
  if (link.host() == SHORT_FORM_HOST && (path.empty() || path == SHORT_FORM_PATH)) {
    return CALLBACK_PATH;
  }
  if (path.starts_with('/') && path.ends_with(CALLBACK_PATH)) return path;
  return std::nullopt;
}

std::optional<url::Url> as_optional(std::expected<url::Url, url::ParseError> parsed) {
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

bool is_link_candidate(const url::Url& link) {
  return link.scheme() == DEEP_LINK_SCHEME || link.path().starts_with(CALLBACK_PATH);
}

std::optional<url::Url> link_candidate(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  const auto parsed = url::Url::parse(trimmed);
  if (trimmed.starts_with(SCHEME_PREFIX)) return as_optional(parsed);
  if (parsed) return is_link_candidate(*parsed) ? std::optional(*parsed) : std::nullopt;

  // Launchers and shells sometimes hand over the link wrapped in other text (quotes, a
  // command line, "a|b" lists); only the link itself is wanted.
  const auto start = trimmed.find(LINK_MARKER);
  if (start == std::string_view::npos) return std::nullopt;
  const auto end = trimmed.find('|', start);
  return as_optional(
      url::Url::parse(trimmed.substr(start, end == std::string_view::npos ? end : end - start)));
}

std::optional<std::string> auth_callback_target(std::string_view base, const url::Url& link) {
  while (base.ends_with('/')) base.remove_suffix(1);

  std::optional<std::string_view> callback_path;
  if (link.scheme() == DEEP_LINK_SCHEME) {
    callback_path = custom_scheme_callback_path(link);
  } else if (link.path().starts_with(CALLBACK_PATH)) {
    callback_path = link.path();
  }
  if (!callback_path) return std::nullopt;
  // Under the web application's scheme a backslash separates path segments, so dot
  // segments that the link's own scheme kept whole would climb out of the callback path.
  if (callback_path->find('\\') != std::string_view::npos) return std::nullopt;

  std::string target(base);
  target += *callback_path;
  if (const auto query = link.query()) {
    target += '?';
    target += *query;
  }
  return target;
}

}  // namespace kelvorin
