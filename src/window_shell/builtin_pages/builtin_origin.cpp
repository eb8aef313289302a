/*
 * Decides whether URLs and hosts belong to the built-in origin, and resolves page paths against
 * its root.
 */
#include "window_shell/builtin_pages/builtin_origin.h"

namespace kelvorin::shell {

bool is_builtin_url(const url::Url& url) { return url.scheme() == BUILTIN_SCHEME; }

bool is_builtin_asset_host(std::string_view host) {
  if (host == BUILTIN_ASSET_HOST) return true;
  // A "." must sit just before the suffix, so "a.kelvorin-shell.localhost" matches but
  // "xkelvorin-shell.localhost" does not.
  return host.size() > BUILTIN_ASSET_HOST.size() && host.ends_with(BUILTIN_ASSET_HOST) &&
         host[host.size() - BUILTIN_ASSET_HOST.size() - 1] == '.';
}

std::optional<url::Url> builtin_url(std::string_view path) {
  static const url::Url root = *url::Url::parse(BUILTIN_ROOT);
  auto resolved = url::Url::parse(path, &root);
  if (!resolved || !is_builtin_url(*resolved) || resolved->host() != root.host()) {
    return std::nullopt;
  }
  return *resolved;
}

}  // namespace kelvorin::shell
