/*
 * Decides, by text comparisons on parsed URLs, which addresses window "main" may load and which
 * pages count as the web application's. Navigation, web-application and user-media checks all end
 * in is_kelvorin_host, measured against the host that app_host derives from a base URL.
 */
#include "lib/main_window/navigation_policy.h"

#include <algorithm>
#include <array>

#include "lib/connectivity/client_app_url.h"

namespace kelvorin {
namespace {

constexpr std::array<std::string_view, 4> LOOPBACK_HOSTS = {"localhost", "127.0.0.1", "::1",
                                                            "[::1]"};

bool is_loopback_name(std::string_view host) {
  return std::ranges::find(LOOPBACK_HOSTS, host) != LOOPBACK_HOSTS.end();
}

bool is_web_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

std::optional<std::string_view> non_empty_host(const url::Url& url) {
  auto host = url.host();
  // An empty host is treated like no host, so app_host moves on to the default URL instead of
  // returning "".
  if (host && host->empty()) return std::nullopt;
  return host;
}

}  // namespace

bool is_kelvorin_host(std::string_view host, std::string_view expected) {
  if (host == expected) return true;
  // Subdomain test: host "a.example.com" against "example.com" is longer, ends with it and has '.'
  // just before it, so it passes; "badexample.com" fails the dot check.
  if (host.size() > expected.size() && host.ends_with(expected) &&
      host[host.size() - expected.size() - 1] == '.') {
    return true;
  }
  return is_loopback_name(host) && is_loopback_name(expected);
}

bool is_navigation_allowed_in_webview(const url::Url& url, std::string_view app_host) {
  if (shell::is_builtin_url(url)) return true;
  const std::string_view scheme = url.scheme();
  if (scheme == "blob") return true;
  // Only about:blank and about:srcdoc are allowed; any other about: page is refused.
  if (scheme == "about") return url.path() == "blank" || url.path() == "srcdoc";
  if (!is_web_scheme(scheme)) return false;
  const auto host = url.host();
  return host && is_kelvorin_host(*host, app_host);
}

std::string app_host(std::string_view base_url) {
  // Tries the base URL first, then the default client URL; if neither yields a host, the result is
  // an empty string.
  for (const std::string_view candidate : {base_url, DEFAULT_CLIENT_APP_URL}) {
    if (const auto parsed = url::Url::parse(candidate)) {
      if (const auto host = non_empty_host(*parsed)) return std::string(*host);
    }
  }
  return {};
}

bool is_web_application_url(const url::Url& url, std::string_view app_host) {
  const auto host = url.host();
  return is_web_scheme(url.scheme()) && host && is_kelvorin_host(*host, app_host);
}

bool is_user_media_allowed(const url::Url& origin, std::string_view app_host) {
  return is_web_application_url(origin, app_host);
}

}  // namespace kelvorin
