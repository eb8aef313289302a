// Pure helpers: colours, the built-in origin, the log directory, command keys.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "window_shell/builtin_pages/builtin_origin.h"
#include "window_shell/color.h"
#include "window_shell/command_call.h"
#include "window_shell/system/log_dir.h"

namespace kelvorin::shell {
namespace {

// The cases show that hex digits are accepted in either case, even mixed within one string. Six
// digits give an alpha of 0xff, and with eight digits the last pair becomes the alpha: "#0a1628Cc"
// yields alpha 0xcc.
TEST(ParseColor, AcceptsSixAndEightHexDigits) {
  struct Case {
    std::string_view text;
    Color expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"#fafbfc", {0xfa, 0xfb, 0xfc, 0xff}},
           {"#FAFBFC", {0xfa, 0xfb, 0xfc, 0xff}},
           {"#000000", {0, 0, 0, 0xff}},
           {"#ffffff00", {0xff, 0xff, 0xff, 0}},
           {"#0a1628Cc", {0x0a, 0x16, 0x28, 0xcc}},
       }) {
    auto parsed = parse_color(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

// Rejected inputs cover five, seven and nine digits and the three-digit short form. They also
// cover a missing or doubled '#', non-hex characters such as 'g', '-' or a space, and surrounding
// whitespace or a trailing newline.
TEST(ParseColor, RefusesEverythingElse) {
  for (std::string_view text :
       {"", "#", "fafbfc", "#fafbf", "#fafbfcf", "#fafbfcfff", "#gafbfc", " #fafbfc", "#fafbfc ",
        "#fa fbf", "##fafbf", "#-afbfc", "#fafbfc\n", "#fff", "rgb(1,2,3)"}) {
    EXPECT_FALSE(parse_color(text).has_value()) << '"' << text << '"';
  }
  // The explicit length keeps the embedded NUL, which a plain literal would end at. The string is
  // seven characters, as valid as "#fafbfc" by length, so the refusal has to come from the NUL not
  // being a hex digit.
  std::string with_nul("#fafb\0c", 7);
  EXPECT_FALSE(parse_color(with_nul).has_value());
}

// Matching is exact and case-sensitive. Only the host itself or a name ending in "." plus the host
// passes. A prefix glued on without a dot, a trailing dot, an extra label after it, an address or
// upper case all fail.
TEST(BuiltinOrigin, AssetHostAndItsSubdomainsOnly) {
  EXPECT_TRUE(is_builtin_asset_host(BUILTIN_ASSET_HOST));
  EXPECT_TRUE(is_builtin_asset_host("a.kelvorin-shell.localhost"));
  EXPECT_TRUE(is_builtin_asset_host("a.b.kelvorin-shell.localhost"));
  for (std::string_view host :
       {"", "localhost", "xkelvorin-shell.localhost", "kelvorin-shell.localhost.",
        "kelvorin-shell.localhost.evil", "KELVORIN-SHELL.LOCALHOST", ".kelvorin-shell.localhost.x",
        "127.0.0.1"}) {
    EXPECT_FALSE(is_builtin_asset_host(host)) << host;
  }
  // A name that is just a dot and the host still passes, so the rule does not require a non-empty
  // label in front of the host.
  EXPECT_TRUE(is_builtin_asset_host(".kelvorin-shell.localhost"));
}

TEST(BuiltinOrigin, BuiltinUrlResolvesPathsOnTheOrigin) {
  struct Case {
    std::string_view path;
    std::string_view href;  // empty: no URL
  };
  for (const Case& c : std::initializer_list<Case>{
           {"splash.html", "kelvorin-shell://localhost/splash.html"},
           {"/offline.html", "kelvorin-shell://localhost/offline.html"},
           {"a/b.html?x=1#y", "kelvorin-shell://localhost/a/b.html?x=1#y"},
           {"", "kelvorin-shell://localhost/"},
           {"https://example.com/", ""},
           {"//evil.example/x", ""},
       }) {
    auto resolved = builtin_url(c.path);
    if (c.href.empty()) {
      EXPECT_FALSE(resolved.has_value()) << c.path;
    } else {
      ASSERT_TRUE(resolved.has_value()) << c.path;
      EXPECT_EQ(resolved->href(), c.href);
      EXPECT_TRUE(is_builtin_url(*resolved));
    }
  }
  // The same host and path under https is not built in, so is_builtin_url depends on the scheme as
  // well.
  EXPECT_FALSE(is_builtin_url(*url::Url::parse("https://localhost/splash.html")));
}

using Env = std::map<std::string, std::string, std::less<>>;

// The lambda captures the map by reference, so it is only usable while that map lives; each test
// calls it within the loop body that owns the map. Absent names give nullopt, while a present
// empty value comes back as an empty string; the cases below treat the two alike.
EnvLookup lookup_in(const Env& env) {
  return [&env](std::string_view name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
}

// Only an exact lowercase "plugin:" at the very start counts, and the split is at the first '|'
// after it; either side may be empty. For example, "plugin:a|b|c" gives module "a" and command
// "b|c", and a key with no '|' gives nullopt.
TEST(PluginCommandKey, SplitsAtTheFirstBarAfterThePrefix) {
  struct Case {
    std::string_view key;
    std::optional<std::pair<std::string_view, std::string_view>> parts;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"plugin:window|close", {{"window", "close"}}},
           {"plugin:opener|open_url", {{"opener", "open_url"}}},
           {"plugin:a|b|c", {{"a", "b|c"}}},
           {"plugin:|close", {{"", "close"}}},
           {"plugin:window|", {{"window", ""}}},
           {"plugin:|", {{"", ""}}},
           {"plugin:window", std::nullopt},
           {"plugin:", std::nullopt},
           {"retry_connect", std::nullopt},
           {"window|close", std::nullopt},
           {"Plugin:window|close", std::nullopt},
           {" plugin:window|close", std::nullopt},
           {"", std::nullopt},
       }) {
    const auto key = parse_plugin_command_key(c.key);
    ASSERT_EQ(key.has_value(), c.parts.has_value()) << c.key;
    if (key) {
      EXPECT_EQ(key->module, c.parts->first) << c.key;
      EXPECT_EQ(key->command, c.parts->second) << c.key;
    }
  }
}

// An absolute XDG_STATE_HOME is used directly, and a relative or empty one falls back to
// HOME/.local/state. An empty or missing HOME falls back to the account home from the second
// callback. A relative HOME with no account home, no home at all, or an empty account home gives
// the error.
TEST(AppLogDir, FollowsTheXdgRules) {
  struct Case {
    Env env;
    std::optional<std::string> account_home;
    std::string expected;  // empty: an error
  };
  for (const Case& c : std::initializer_list<Case>{
           {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/p", "/s/dev.kelvorin.test"},
           {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}},
            "/p",
            "/h/.local/state/dev.kelvorin.test"},
           {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, "/p", "/h/.local/state/dev.kelvorin.test"},
           {{{"HOME", "/h/"}}, "/p", "/h/.local/state/dev.kelvorin.test"},
           {{}, "/p", "/p/.local/state/dev.kelvorin.test"},
           {{{"HOME", ""}}, "/p", "/p/.local/state/dev.kelvorin.test"},
           {{{"HOME", "h"}}, std::nullopt, ""},
           {{}, std::nullopt, ""},
           {{}, "", ""},
       }) {
    auto dir =
        app_log_dir_for("dev.kelvorin.test", lookup_in(c.env), [&] { return c.account_home; });
    if (c.expected.empty()) {
      // The streamed text is only evaluated when the assertion fails, that is when dir holds a
      // value, so dereferencing it there is valid.
      ASSERT_FALSE(dir.has_value()) << dir->string();
      EXPECT_EQ(dir.error().message, "no home directory is known");
    } else {
      ASSERT_TRUE(dir.has_value()) << dir.error().message;
      // lexically_normal folds the double slash that "/h/" produces, so that case compares equal
      // to the plain "/h" ones.
      EXPECT_EQ(dir->lexically_normal().string(), c.expected);
    }
  }
}

// Without a home the log goes to a folder of this user's in the temporary folder, never to
// a fixed name there that another user could take first.
TEST(AppLogDir, TemporaryFallbackIsNamedAfterTheIdentifierAndTheUser) {
  // The expected folder name is the identifier, a hyphen and the effective user id, so each user
  // gets a different fallback folder.
  const std::string own = "dev.kelvorin.test-" + std::to_string(::geteuid());
  struct Case {
    Env env;
    std::string expected;
  };
  // An empty TMPDIR is treated like an unset one, and both fall back to /tmp.
  for (const Case& c : std::initializer_list<Case>{
           {{{"TMPDIR", "/scratch"}}, "/scratch/" + own},
           {{{"TMPDIR", ""}}, "/tmp/" + own},
           {{}, "/tmp/" + own},
       }) {
    EXPECT_EQ(temporary_log_dir_for("dev.kelvorin.test", lookup_in(c.env)), c.expected);
  }
}

}  // namespace
}  // namespace kelvorin::shell
