/*
 * Checks the application definition that build_app_definition assembles around make_page_table:
 * its configuration, package information, default window icon, page table, access authority and
 * permission catalogue. The fixture builds one definition per suite in SetUpTestSuite and deletes
 * it in TearDownTestSuite, so every TEST_F reads the same instance through definition() and
 * catalogue(). Checks that depend on files under the source tree skip or narrow themselves when
 * those files are absent. The last test calls build_resolved_access directly with hand-made
 * entries and expects each unparsable pattern to throw a DefinitionFailure that names the
 * offending text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "definition/access_record.h"
#include "definition/build_app_definition.h"
#include "definition/definition_failure.h"
#include "manifest_names.h"
#include "png_rgba.h"
#include "window_shell/access/access_authority.h"

namespace kelvorin::definition {
namespace {

// Fixture owning the single definition that every test in the suite shares.
class AppDefinition : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Built once per suite rather than once per test, so an exception here fails the whole suite
    // before any test body runs.
    s_definition = new shell::AppDefinition(build_app_definition(make_page_table()));
  }
  static void TearDownTestSuite() {
    delete s_definition;
    s_definition = nullptr;
  }
  // Only valid between SetUpTestSuite and TearDownTestSuite, because s_definition is null outside
  // them.
  static const shell::AppDefinition& definition() { return *s_definition; }
  // Dereferences access without a check, so it relies on access being non-null, which
  // CarriesThePageTableAndTheAccessAuthority asserts.
  static const shell::PermissionCatalogue& catalogue() { return definition().access->catalogue(); }

 private:
  // Declared inline static, so the pointer needs no separate out-of-class definition.
  static inline shell::AppDefinition* s_definition = nullptr;
};

TEST_F(AppDefinition, CarriesTheConfiguration) {
  const shell::AppConfig& config = definition().config;
  EXPECT_EQ(config.product_name, "Kelvorin");
  EXPECT_EQ(config.version, "1.1.3");
  EXPECT_EQ(config.identifier, "example.kelvorin.desktop");
  EXPECT_EQ(config.frontend_dist, "../static");
  EXPECT_TRUE(config.with_global_script_object);
  EXPECT_TRUE(config.packaging_active);
  EXPECT_EQ(
      config.packaging_icons,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(config.installer_license, "./nsis/license.rtf");
}

TEST_F(AppDefinition, NamesTheCustomSchemeInBothDeepLinkLists) {
  const auto& plugins = definition().config.plugins;
  ASSERT_EQ(plugins.size(), 1u);
  // The size assertion above only stops the test when the count is wrong; at still throws if the
  // one plugin has a different name.
  const nlohmann::json& deep_link = plugins.at("deep-link");
  EXPECT_EQ(deep_link, nlohmann::json::parse(R"({
    "desktop": {"schemes": ["kelvorin"]},
    "mobile": [{"appLink": false, "scheme": ["kelvorin"]}]
  })"));
  // false, not a falsy stand-in such as 0 or null.
  EXPECT_TRUE(deep_link["mobile"][0]["appLink"].is_boolean());
}

TEST_F(AppDefinition, CarriesThePackageInformation) {
  const shell::PackageInfo& package = definition().package;
  EXPECT_EQ(package.name, "Kelvorin");
  EXPECT_EQ(package.version, (shell::SemanticVersion{1, 1, 3, "", ""}));
  EXPECT_EQ(package.authors, "Kelvorin");
  EXPECT_EQ(package.description, "Kelvorin desktop shell (Windows and macOS)");
  EXPECT_EQ(package.package_name, "kelvorin-desktop");
}

TEST_F(AppDefinition, TheDefaultWindowIconIsTheSmallPackagingIconDecoded) {
  const std::string icon_path = std::string(KELVORIN_SOURCE_DIR) + "/icons/32x32.png";
  // The test is skipped rather than failed while the icon file is absent from the source tree.
  if (!std::filesystem::exists(icon_path)) GTEST_SKIP() << "no icons/32x32.png yet";
  const shell::RgbaImage& icon = definition().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels at 4 bytes each (RGBA) gives 4096 bytes.
  EXPECT_EQ(icon.rgba.size(), 4096u);
  const auto decoded = generator::decode_png_rgba(icon_path);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(icon.rgba, decoded->rgba);
  // The mark has transparent corners and opaque colour in the middle.
  EXPECT_EQ(icon.rgba[3], 0);
  // Pixel (16,16) starts at (16*32+16)*4 = 2112, and +3 selects its alpha byte, index 2115; index
  // 3 above is the alpha byte of pixel (0,0).
  EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST_F(AppDefinition, CarriesThePageTableAndTheAccessAuthority) {
  ASSERT_NE(definition().pages, nullptr);
  ASSERT_NE(definition().access, nullptr);
  // The splash page is only looked up when static/splash.html exists, since the page table holds
  // whatever static/ held at build time.
  if (std::filesystem::exists(std::string(KELVORIN_SOURCE_DIR) + "/static/splash.html")) {
    EXPECT_TRUE(definition().pages->get("/splash.html"));
  }
  // retry_connect must pass the check for a built-in calling page, in line with the single
  // allow-retry-connect permission of __app-acl__.
  EXPECT_TRUE(
      definition().access->check("retry_connect", "main", "main", shell::CallingPage::builtin()));
}

TEST_F(AppDefinition, TheCatalogueHoldsThirteenManifestsInByteOrder) {
  std::vector<std::string> names;
  std::size_t permissions = 0;
  std::size_t sets = 0;
  // Manifests are visited in the catalogue's own order, which must equal MANIFEST_NAMES; the sums
  // must match the totals the generator reads in catalogue_source_test.
  for (const auto& [name, manifest] : catalogue().manifests()) {
    names.push_back(name);
    permissions += manifest.permissions.size();
    sets += manifest.default_set ? 1 : 0;
    EXPECT_TRUE(manifest.sets.empty()) << name;
    EXPECT_FALSE(manifest.global_scope_schema) << name;
    for (const auto& [identifier, permission] : manifest.permissions) {
      EXPECT_EQ(identifier, permission.identifier);
      EXPECT_FALSE(permission.description) << identifier;
      EXPECT_FALSE(permission.platforms) << identifier;
      EXPECT_FALSE(permission.version) << identifier;
      EXPECT_FALSE(permission.scope_deny) << identifier;
      // Only allow-default-urls carries an allow scope, so for every permission the presence of a
      // scope must equal the result of this name test.
      EXPECT_EQ(permission.scope_allow.has_value(), identifier == "allow-default-urls")
          << identifier;
    }
    if (manifest.default_set) {
      EXPECT_EQ(manifest.default_set->identifier, "default");
      // Present and empty, unlike a permission's absent description.
      EXPECT_EQ(manifest.default_set->description, "");
    }
  }
  EXPECT_EQ(names, testing::MANIFEST_NAMES);
  EXPECT_EQ(permissions, 342u);
  // 12 of the 13 manifests have a default set; __app-acl__ is the one without, as
  // TheCataloguesEdgeCases checks.
  EXPECT_EQ(sets, 12u);
}

TEST_F(AppDefinition, TheCataloguesEdgeCases) {
  // The shell's own manifest: one permission, no default set, no denial of retry_connect.
  const auto* own = catalogue().manifest("__app-acl__");
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->default_set);
  // A set that does not exist is reported as null rather than by throwing.
  EXPECT_EQ(catalogue().set("__app-acl__", "default"), nullptr);
  EXPECT_EQ(catalogue().permission("__app-acl__", "deny-retry-connect"), nullptr);
  EXPECT_EQ(catalogue().permission("__app-acl__", "allow-retry-connect")->allowed_commands,
            std::vector<std::string>{"retry_connect"});

  // core only gathers the module sets.
  EXPECT_TRUE(catalogue().manifest("core")->permissions.empty());
  // front() assumes the set is non-empty; members are written as fully qualified module:set names.
  EXPECT_EQ(catalogue().qualified_set("core:default")->members.front(), "core:path:default");

  // Byte order: shell_version between set_dock_visibility and supports_multiple_windows.
  std::vector<std::string> app_allows;
  for (const auto& [id, p] : catalogue().manifest("core:app")->permissions) {
    if (id.starts_with("allow-")) app_allows.push_back(id);
  }
  // After "allow-s", 'e' < 'h' < 'u', so in byte order set-dock-visibility comes before
  // shell-version, which comes before supports-multiple-windows.
  const auto at = std::ranges::find(app_allows, "allow-shell-version");
  ASSERT_NE(at, app_allows.end());
  EXPECT_EQ(*(at - 1), "allow-set-dock-visibility");
  EXPECT_EQ(*(at + 1), "allow-supports-multiple-windows");

  // The scope-only permission names no command.
  const auto* urls = catalogue().permission("opener", "allow-default-urls");
  ASSERT_NE(urls, nullptr);
  EXPECT_TRUE(urls->allowed_commands.empty());
  EXPECT_TRUE(urls->denied_commands.empty());
  // The four patterns are the mailto, tel, http and https URLs listed in catalogue_source_test.
  EXPECT_EQ(urls->scope_allow->size(), 4u);

  // Default sets that cover part of their module.
  EXPECT_EQ(catalogue().qualified_set("core:webview:default")->members.size(), 4u);
  EXPECT_EQ(catalogue().qualified_set("core:window:default")->members.size(), 28u);
  EXPECT_EQ(catalogue().qualified_set("deep-link:default")->members,
            std::vector<std::string>{"allow-get-current"});
  // 28 of the 156 core:window permissions are in its default set.
  EXPECT_EQ(catalogue().manifest("core:window")->permissions.size(), 156u);
  EXPECT_EQ(catalogue().manifest("opener")->permissions.size(), 7u);

  // One name, several commands.
  for (const auto* manifest : {"core:image", "core:menu", "core:tray"}) {
    // The same identifier is looked up separately in each manifest, so one name can belong to
    // several modules.
    EXPECT_NE(catalogue().permission(manifest, "allow-new"), nullptr) << manifest;
  }
}

// Feeds build_resolved_access one access key at a time and expects every case to throw a
// DefinitionFailure whose message contains the rejected text.
TEST(AccessRecord, AnUnparsablePatternEndsTheBuild) {
  // AccessEntry refers to these arrays through spans, so the arrays must outlive the cases that
  // use them.
  static constexpr std::string_view MAIN[] = {"main"};
  static constexpr std::string_view BAD_WINDOW[] = {"ma?n"};
  struct Case {
    data::AccessEntry entry;
    std::string_view text;
  };
  // The first three cases differ only in their URL text. The last has an empty URL and a window
  // list holding ma?n, so its failure must come from the window pattern.
  const Case cases[] = {
      {{false, "not a pattern", MAIN, {}, std::nullopt}, "not a pattern"},
      {{false, "https://:id.example", MAIN, {}, std::nullopt}, "https://:id.example"},
      {{false, "https://ex ample.com", MAIN, {}, std::nullopt}, "https://ex ample.com"},
      {{true, "", BAD_WINDOW, {}, std::nullopt}, "ma?n"},
  };
  for (const auto& c : cases) {
    // A single key whose entry span covers only the current case.
    const data::AccessKey keys[] = {{"retry_connect", {&c.entry, 1}}};
    try {
      build_resolved_access(true, keys, {}, {}, {});
      // Reached only when no exception was thrown.
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const DefinitionFailure& failure) {
      // The message must contain the rejected text, which ties the failure to the right input.
      EXPECT_NE(std::string(failure.what()).find(c.text), std::string::npos) << failure.what();
    }
  }
}

}  // namespace
}  // namespace kelvorin::definition
