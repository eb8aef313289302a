#pragma once

// Which URLs window "main" may load: the built-in pages, the blank page, srcdoc frames,
// blob URLs, and the web application's host family over http or https. The shell serves
// its own files on its own scheme only: over http or https the name of the local asset
// host (kelvorin-shell.localhost) reaches whatever listens on loopback at that port, a
// foreign host like any other. Pure text comparisons on the parsed URL: safe on any
// thread, no lookups, no waiting.

#include <string>
#include <string_view>

#include "url/url.h"
#include "window_shell/builtin_pages/builtin_origin.h"

namespace kelvorin {

// Whether `host` belongs to the host family of `expected` (never empty): the host itself,
// a subdomain at any depth, or any loopback name when both are loopback names
// ("localhost", "127.0.0.1", "::1", "[::1]"). Byte for byte; no case folding, no
// trailing-dot removal.
bool is_kelvorin_host(std::string_view host, std::string_view expected);

// Whether window "main" may load `url`, judged against the expected host `app_host`.
bool is_navigation_allowed_in_webview(const url::Url& url, std::string_view app_host);

// The expected host for a base URL: its host as the URL parser serialises it, or the host
// of DEFAULT_CLIENT_APP_URL when the base does not parse or has no (or an empty) host.
std::string app_host(std::string_view base_url);

// Whether `url` is the web application's: its host family over http or https.
bool is_web_application_url(const url::Url& url, std::string_view app_host);

// Whether a page at `origin` in window "main" may use the camera and microphone: pages
// of the web application's host family over http or https only.
bool is_user_media_allowed(const url::Url& origin, std::string_view app_host);

}  // namespace kelvorin
