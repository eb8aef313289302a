/*
 * Tests read_catalogue, which turns permissions JSON into a map from manifest name to manifest. It
 * is run on the real definition/permissions.json and on small malformed inputs, and the file also
 * covers the naming helpers permission_identifier and split_qualified. The totals here match those
 * checked against the compiled catalogue in app_definition_test, so the generator's reading and
 * the built program stay in step.
 */
#include "catalogue_source.h"

#include <gtest/gtest.h>

#include <fstream>

#include "manifest_names.h"

namespace kelvorin::definition::generator {
namespace {

// The stream is not checked; if the file is missing, parse throws and the test fails.
nlohmann::json read_definition(const char* name) {
  std::ifstream in(std::string(KELVORIN_SOURCE_DIR) + "/definition/" + name);
  return nlohmann::json::parse(in);
}

TEST(CatalogueSource, TheDefinitionsCatalogueHasItsManifestsAndPermissions) {
  const auto catalogue = read_catalogue(read_definition("permissions.json"));
  ASSERT_TRUE(catalogue) << catalogue.error();

  std::vector<std::string> names;
  std::size_t permissions = 0;
  std::size_t sets = 0;
  // Iteration follows the map's key order, which must equal MANIFEST_NAMES.
  for (const auto& [name, manifest] : *catalogue) {
    names.push_back(name);
    permissions += manifest.permissions.size();
    sets += manifest.default_set ? 1 : 0;
  }
  EXPECT_EQ(names, testing::MANIFEST_NAMES);
  EXPECT_EQ(permissions, 342u);
  EXPECT_EQ(sets, 12u);

  // at throws if a manifest is missing, which ends the test with an error.
  const auto& app_acl = catalogue->at("__app-acl__");
  EXPECT_FALSE(app_acl.default_set);
  EXPECT_EQ(app_acl.permissions.size(), 1u);
  EXPECT_FALSE(app_acl.permissions.contains("deny-retry-connect"));
  EXPECT_TRUE(catalogue->at("core").permissions.empty());

  const auto& urls = catalogue->at("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.allowed_commands.empty());
  EXPECT_TRUE(urls.denied_commands.empty());
  EXPECT_EQ(*urls.scope_allow, nlohmann::json::parse(R"([{"url":"mailto:*"},{"url":"tel:*"},
                                                          {"url":"http://*"},{"url":"https://*"}])"));
  EXPECT_FALSE(urls.scope_deny);

  const auto& deny =
      catalogue->at("core:menu").permissions.at("deny-set-as-windows-menu-for-nsapp");
  EXPECT_EQ(deny.denied_commands, std::vector<std::string>{"set_as_windows_menu_for_nsapp"});
  EXPECT_TRUE(deny.allowed_commands.empty());
}

TEST(CatalogueSource, RefusesMalformedCatalogues) {
  // Each text breaks one rule: a non-object root, command names that are misspelled, repeated, of
  // the wrong type or clash with an explicit permission, bad or missing identifiers, a scope that
  // is not a list, unknown keys, default entries naming foreign or unknown sets, and an empty
  // manifest name.
  const char* cases[] = {
      R"([])",
      R"({"m": {"commands": ["Close"]}})",
      R"({"m": {"commands": ["close", "close"]}})",
      R"({"m": {"commands": ["close"], "permissions": [{"identifier": "allow-close"}]}})",
      R"({"m": {"permissions": [{"identifier": "allow x"}]}})",
      R"({"m": {"permissions": [{"allow": ["x"]}]}})",
      R"({"m": {"permissions": [{"identifier": "a", "scope_allow": {"url": "x"}}]}})",
      R"({"m": {"permissions": [{"identifier": "a", "colour": "red"}]}})",
      R"({"m": {"commands": ["close"], "default": ["allow-open"]}})",
      R"({"m": {"default": ["other:default"]}})",
      R"({"m": {"default": ["m:unknown-set"]}})",
      R"({"m": {"defaults": []}})",
      R"({"m": {"commands": "close"}})",
      R"({"": {}})",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(read_catalogue(nlohmann::json::parse(text))) << text;
  }
}

TEST(CatalogueSource, NamesPermissionsAfterTheirCommand) {
  // Underscores become hyphens and the action is joined with a hyphen: allow plus
  // set_as_windows_menu_for_nsapp gives allow-set-as-windows-menu-for-nsapp.
  EXPECT_EQ(permission_identifier("allow", "set_as_windows_menu_for_nsapp"),
            "allow-set-as-windows-menu-for-nsapp");
  // The split is at the last colon, so core:window:allow-close keeps core:window as the module.
  EXPECT_EQ(split_qualified("core:window:allow-close"),
            (std::pair<std::string_view, std::string_view>{"core:window", "allow-close"}));
  // With no colon the module part is empty.
  EXPECT_EQ(split_qualified("allow-close").first, "");
}

}  // namespace
}  // namespace kelvorin::definition::generator
