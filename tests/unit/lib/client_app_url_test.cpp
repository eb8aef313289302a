/*
 * Tests how the client application URL is chosen. DEFAULT_CLIENT_APP_URL must equal the build
 * setting and use https. client_app_url_from falls back to it for an unset, empty, all-whitespace
 * (Unicode spaces included) or invalid UTF-8 value, and otherwise returns the value untrimmed and
 * unchecked. client_app_url reads the variable named by CLIENT_APP_URL_VARIABLE on every call.
 */
#include "lib/connectivity/client_app_url.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace kelvorin {
namespace {

TEST(ClientAppUrl, DefaultIsTheBuildSetting) {
  EXPECT_EQ(DEFAULT_CLIENT_APP_URL, KELVORIN_DEFAULT_CLIENT_APP_URL);
  EXPECT_TRUE(DEFAULT_CLIENT_APP_URL.starts_with("https://"));
}

// One invalid byte anywhere rejects the whole value, as the loopback URL ending in 0xFF shows.
// Surrounding whitespace around a real value is kept. U+200B and "not a url" pass through because
// no URL check is made.
TEST(ClientAppUrl, ValueOrDefault) {
  const std::string fallback(DEFAULT_CLIENT_APP_URL);
  struct Case {
    std::optional<std::string> value;
    std::string result;
  } cases[] = {
      {std::nullopt, fallback},
      {"", fallback},
      {" \t\n\r\u00a0\u3000\u2028", fallback},
      {"\xff\xfe", fallback},
      {"http://127.0.0.1:1\xff", fallback},
      {" http://127.0.0.1:8080\n", " http://127.0.0.1:8080\n"},
      {"http://localhost:3000/app/", "http://localhost:3000/app/"},
      {"\u200b", "\u200b"},
      {"not a url", "not a url"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(client_app_url_from(c.value), c.result) << c.value.value_or("<unset>");
  }
}

TEST(ClientAppUrl, ReadsTheEnvironmentAfreshEachTime) {
  const std::string before = client_app_url();
  // The third argument 1 overwrites an existing value, and each set is asserted so that a failed
  // set cannot make the next expectation misleading.
  ASSERT_EQ(setenv(CLIENT_APP_URL_VARIABLE, "http://127.0.0.1:9/a", 1), 0);
  EXPECT_EQ(client_app_url(), "http://127.0.0.1:9/a");
  ASSERT_EQ(setenv(CLIENT_APP_URL_VARIABLE, "  ", 1), 0);
  EXPECT_EQ(client_app_url(), DEFAULT_CLIENT_APP_URL);
  ASSERT_EQ(setenv(CLIENT_APP_URL_VARIABLE, "http://[::1]:9", 1), 0);
  EXPECT_EQ(client_app_url(), "http://[::1]:9");
  ASSERT_EQ(unsetenv(CLIENT_APP_URL_VARIABLE), 0);
  EXPECT_EQ(client_app_url(), DEFAULT_CLIENT_APP_URL);
  // Puts back the value read at the start, so later tests in the process see the same URL.
  ASSERT_EQ(setenv(CLIENT_APP_URL_VARIABLE, before.c_str(), 1), 0);
}

}  // namespace
}  // namespace kelvorin
