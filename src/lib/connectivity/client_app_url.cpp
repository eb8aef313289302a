#include "lib/connectivity/client_app_url.h"

#include <cstdlib>

#include "lib/unicode_text.h"

namespace kelvorin {

const std::string_view DEFAULT_CLIENT_APP_URL = KELVORIN_DEFAULT_CLIENT_APP_URL;

std::string client_app_url_from(std::optional<std::string_view> value) {
  if (value && is_valid_utf8(*value) && !trim_white_space(*value).empty()) {
    return std::string(*value);
  }
  return std::string(DEFAULT_CLIENT_APP_URL);
}

std::string client_app_url() {
  // getenv is safe beside other readers; the shell never writes its environment.
  const char* value = std::getenv(CLIENT_APP_URL_VARIABLE);
  return client_app_url_from(value ? std::optional<std::string_view>(value) : std::nullopt);
}

}  // namespace kelvorin
