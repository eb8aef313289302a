/*
 * Tests the generator's grant path. read_grant reads a grant object and substitutes ${NAME} build
 * settings into its remote origins. resolve_grant expands the grant's permissions through a
 * catalogue into allowed and denied entry lists keyed by command_key, plus one global scope per
 * module. A small inline catalogue drives most cases, while one test resolves the real definition
 * files and pins the resulting counts.
 */
#include "grant_resolution.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kelvorin::definition::generator {
namespace {

// The only names a ${NAME} placeholder may use; any other name makes read_grant fail.
const std::map<std::string, std::string> SETTINGS = {
    {"DEFAULT_CLIENT_APP_URL", "https://app.kelvorin.example"},
    {"SERVICE_API_ORIGIN", "https://api.kelvorin.example"},
    {"SERVICE_DOMAIN", "kelvorin.example"},
};

// Dereferenced without a check, so the inline JSON must stay acceptable to read_catalogue.
CatalogueSource small_catalogue() {
  return *read_catalogue(nlohmann::json::parse(R"({
    "__app-acl__": {"permissions": [{"identifier": "allow-retry-connect", "allow": ["retry_connect"]}]},
    "core": {"default": ["core:window:default", "core:app:default"]},
    "core:app": {"commands": ["name", "version"], "default": ["allow-name"]},
    "core:window": {"commands": ["close", "is_maximized"], "default": ["allow-is-maximized"]},
    "opener": {"commands": ["open_url"],
               "permissions": [{"identifier": "allow-default-urls",
                                "scope_allow": [{"url": "https://*"}],
                                "scope_deny": [{"url": "https://bad.example/*"}]}],
               "default": ["allow-open-url", "allow-default-urls"]}
  })"));
}

GrantSource grant_of(std::vector<std::string> permissions) {
  // Window main, built-in pages on and one remote origin, so each reach of a command adds one
  // built-in entry and one origin entry.
  return {{"main"}, {}, true, {"http://localhost:*"}, std::move(permissions)};
}

TEST(GrantResolution, EveryReachOfACommandAddsOneRunOfEntries) {
  const auto resolved = resolve_grant(
      small_catalogue(),
      grant_of({"core:default", "core:window:allow-is-maximized", "core:window:deny-close",
                "opener:default", "__app-acl__:allow-retry-connect"}));
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_TRUE(resolved->has_app_manifest);

  std::map<std::string, std::size_t> sizes;
  for (const auto& [key, entries] : resolved->allowed) sizes[key] = entries.size();
  // is_maximized is reached twice, through core:default → core:window:default and through the
  // direct permission, giving 2 runs × 2 entries = 4; every other command is reached once and gets
  // 2.
  EXPECT_EQ(sizes, (std::map<std::string, std::size_t>{{"plugin:app|name", 2},
                                                       {"plugin:opener|open_url", 2},
                                                       {"plugin:window|is_maximized", 4},
                                                       {"retry_connect", 2}}));
  // deny-close only adds close to the denied map and gives it no allowed entries.
  ASSERT_EQ(resolved->denied.size(), 1u);
  EXPECT_EQ(resolved->denied.begin()->first, "plugin:window|close");

  const auto& run = resolved->allowed.at("plugin:window|is_maximized");
  // Entries 0 and 1 form the first run (built-in, then origin); entry 2 starts the second run.
  EXPECT_TRUE(run[0].builtin_pages);
  EXPECT_FALSE(run[1].builtin_pages);
  EXPECT_EQ(run[1].origin, "http://localhost:*");
  EXPECT_EQ(run[1].windows, std::vector<std::string>{"main"});
  EXPECT_TRUE(run[2].builtin_pages);

  // The scope-only permission adds no key, only the module's global scope.
  ASSERT_EQ(resolved->global_scopes.size(), 1u);
  const auto& scope = resolved->global_scopes.at("opener");
  EXPECT_EQ(scope.allow,
            std::vector<nlohmann::json>{nlohmann::json::parse(R"({"url":"https://*"})")});
  EXPECT_EQ(scope.deny.size(), 1u);
}

TEST(GrantResolution, RefusesGrantsTheCatalogueCannotResolve) {
  // Each is refused: core:window has no open command, nowhere is no manifest, allow-name has no
  // module, other-set is no set, and an empty string names nothing.
  for (const char* permission :
       {"core:window:allow-open", "nowhere:default", "allow-name", "core:app:other-set", ""}) {
    EXPECT_FALSE(resolve_grant(small_catalogue(), grant_of({permission}))) << permission;
  }
  // The default sets of a and b include each other, and resolve_grant must refuse the loop.
  auto cyclic = *read_catalogue(nlohmann::json::parse(
      R"({"a": {"default": ["b:default"]}, "b": {"default": ["a:default"]}})"));
  EXPECT_FALSE(resolve_grant(cyclic, grant_of({"a:default"})));
}

TEST(GrantResolution, SubstitutesBuildSettingsIntoOrigins) {
  const auto grant = read_grant(nlohmann::json::parse(R"({
    "windows": ["main"], "builtin_pages": true,
    "remote_origins": ["${DEFAULT_CLIENT_APP_URL}", "https://*.${SERVICE_DOMAIN}", "http://x:*"],
    "permissions": []})"),
                                SETTINGS);
  ASSERT_TRUE(grant) << grant.error();
  EXPECT_EQ(grant->remote_origins,
            (std::vector<std::string>{"https://app.kelvorin.example", "https://*.kelvorin.example",
                                      "http://x:*"}));

  // Refused in turn: an unknown setting, an unclosed placeholder, a string where a boolean
  // belongs, the misspelled key window, and permissions that are not a list.
  for (const char* text : {R"({"remote_origins": ["${NOPE}"]})", R"({"remote_origins": ["${X"]})",
                           R"({"builtin_pages": "yes"})", R"({"window": ["main"]})",
                           R"({"permissions": "core:default"})"}) {
    EXPECT_FALSE(read_grant(nlohmann::json::parse(text), SETTINGS)) << text;
  }
}

TEST(GrantResolution, TheDefinitionsGrantResolvesToTheAccessTable) {
  std::ifstream catalogue_file(std::string(KELVORIN_SOURCE_DIR) + "/definition/permissions.json");
  std::ifstream grant_file(std::string(KELVORIN_SOURCE_DIR) + "/definition/grant.json");
  const auto catalogue = read_catalogue(nlohmann::json::parse(catalogue_file));
  const auto grant = read_grant(nlohmann::json::parse(grant_file), SETTINGS);
  ASSERT_TRUE(catalogue && grant);
  const auto resolved = resolve_grant(*catalogue, *grant);
  ASSERT_TRUE(resolved) << resolved.error();

  std::size_t entries = 0;
  for (const auto& [key, list] : resolved->allowed) entries += list.size();
  // 102 command keys holding 1442 entries in total, 28 of them for is_maximized.
  EXPECT_EQ(resolved->allowed.size(), 102u);
  EXPECT_EQ(entries, 1442u);
  EXPECT_EQ(resolved->allowed.at("plugin:window|is_maximized").size(), 28u);
  EXPECT_TRUE(resolved->denied.empty());
  EXPECT_EQ(resolved->global_scopes.size(), 1u);
}

TEST(GrantResolution, KeysNameModulesWithoutTheCorePrefix) {
  // Core modules lose the core: prefix, other modules keep their name, and __app-acl__ commands
  // stay bare.
  EXPECT_EQ(command_key("core:window", "close"), "plugin:window|close");
  EXPECT_EQ(command_key("deep-link", "get_current"), "plugin:deep-link|get_current");
  EXPECT_EQ(command_key("__app-acl__", "retry_connect"), "retry_connect");
}

}  // namespace
}  // namespace kelvorin::definition::generator
