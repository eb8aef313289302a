/*
 * Checks the catalogue's lookups on one fixture: a "core:window" manifest with one permission and
 * two sets, and an empty "core" manifest. Each lookup returns a pointer, null when the manifest,
 * permission or set is missing.
 */
#include "window_shell/access/permission_catalogue.h"

#include <gtest/gtest.h>

namespace kelvorin::shell {
namespace {

PermissionCatalogue small_catalogue() {
  PermissionCatalogue catalogue;
  PermissionManifest window;
  window.default_set = PermissionSet{"default", "", {"allow-close"}};
  window.permissions["allow-close"] = {"allow-close", {"close"}, {}, {}, {}, {}, {}, {}};
  window.sets["extra"] = PermissionSet{"extra", "more", {"allow-close"}};
  catalogue.add("core:window", std::move(window));
  catalogue.add("core", PermissionManifest{});
  return catalogue;
}

TEST(PermissionCatalogue, FindsManifestsPermissionsAndSets) {
  const PermissionCatalogue catalogue = small_catalogue();
  EXPECT_NE(catalogue.manifest("core"), nullptr);
  EXPECT_EQ(catalogue.manifest("core:"), nullptr);
  ASSERT_NE(catalogue.permission("core:window", "allow-close"), nullptr);
  EXPECT_EQ(catalogue.permission("core:window", "deny-close"), nullptr);
  EXPECT_EQ(catalogue.permission("core", "allow-close"), nullptr);
  EXPECT_EQ(catalogue.set("core:window", "default")->members,
            std::vector<std::string>{"allow-close"});
  EXPECT_EQ(catalogue.set("core:window", "extra")->description, "more");
  EXPECT_EQ(catalogue.set("core", "default"), nullptr);
  // A qualified name reaches the same set object as the split lookup. "core:default" finds no set
  // in the empty "core" manifest, and a bare "default" names no manifest.
  EXPECT_EQ(catalogue.qualified_set("core:window:default"),
            catalogue.set("core:window", "default"));
  EXPECT_EQ(catalogue.qualified_set("core:default"), nullptr);
  EXPECT_EQ(catalogue.qualified_set("default"), nullptr);
  // "core" comes first in manifests() although it was added after "core:window".
  EXPECT_EQ(catalogue.manifests().begin()->first, "core");
}

}  // namespace
}  // namespace kelvorin::shell
