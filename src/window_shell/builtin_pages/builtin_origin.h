#pragma once

// Where the window shell serves the built-in files: its own URI scheme with a fixed host.
// On this platform nothing is served over http or https: the local asset host below is
// the name under which it would be, and names no page of the shell here (the web engine
// resolves it to loopback, where any local service may answer).

#include <optional>
#include <string_view>

#include "url/url.h"

namespace kelvorin::shell {

inline constexpr std::string_view BUILTIN_SCHEME = "kelvorin-shell";
inline constexpr std::string_view BUILTIN_HOST = "localhost";
// The origin of the built-in pages, with a trailing "/" for resolving relative paths.
inline constexpr std::string_view BUILTIN_ROOT = "kelvorin-shell://localhost/";
inline constexpr std::string_view BUILTIN_ASSET_HOST = "kelvorin-shell.localhost";

// Whether `url` is on the built-in scheme (any host, any path). Pure.
bool is_builtin_url(const url::Url& url);

// Whether `host` is BUILTIN_ASSET_HOST or a subdomain of it, compared byte for byte.
// The navigation policy admits the host only where the shell answers it, which it never
// does here; the test stays the one definition of the name and its subdomains. Pure.
bool is_builtin_asset_host(std::string_view host);

// The built-in URL of `path` ("splash.html", "/offline.html?x=1"), resolved against
// BUILTIN_ROOT; nothing when it does not resolve there (it names another origin). Pure.
std::optional<url::Url> builtin_url(std::string_view path);

}  // namespace kelvorin::shell
