#pragma once

// The base URL of the web application. Reads the environment afresh on every call and
// keeps nothing, so it is safe on any thread, before the setup step included.

#include <optional>
#include <string>
#include <string_view>

namespace kelvorin {

// The service's default web-app origin, a setting of the build (an https origin).
extern const std::string_view DEFAULT_CLIENT_APP_URL;

inline constexpr const char* CLIENT_APP_URL_VARIABLE = "KELVORIN_CLIENT_APP_URL";

// The value of KELVORIN_CLIENT_APP_URL, untrimmed, when it is set, valid UTF-8 and not
// blank; otherwise DEFAULT_CLIENT_APP_URL.
std::string client_app_url();

// The same choice for a given variable value (nothing: not set).
std::string client_app_url_from(std::optional<std::string_view> value);

}  // namespace kelvorin
