/*
 * Assembles the application definition from the generated constant data and the caller's page
 * table. The configuration, package information, default window icon, permission catalogue and
 * resolved access are built from that data. The catalogue and the access record are moved into one
 * shared, immutable access authority, and the page table is boxed as a shared const object. A
 * version or pattern that does not parse throws DefinitionFailure partway, and nothing built so
 * far is returned.
 */
#include "definition/build_app_definition.h"

#include <memory>

#include "definition/access_record.h"
#include "definition/definition_data.h"
#include "definition/definition_failure.h"
#include "definition/semantic_version.h"
#include "window_shell/access/access_authority.h"

namespace kelvorin::definition {
namespace {

shell::AppConfig make_config() {
  const data::Config& source = data::config;
  shell::AppConfig config;
  config.product_name = source.product_name;
  config.version = source.version;
  config.identifier = source.identifier;
  config.frontend_dist = source.frontend_dist;
  config.with_global_script_object = source.page_bridge_global;
  config.packaging_active = source.packaging_active;
  config.packaging_icons.assign(source.packaging_icons.begin(), source.packaging_icons.end());
  config.installer_license = source.installer_license;
  // The settings come from the generated function, which builds each JSON value anew on every
  // call.
  config.plugins = data::make_plugin_settings();
  return config;
}

shell::PackageInfo make_package() {
  const data::Package& source = data::package;
  // The version is parsed here, at start-up. A failure carries the parser's error as its detail.
  auto version = parse_semantic_version(source.version);
  if (!version) {
    throw DefinitionFailure(
        "Failed to parse the package version \"" + std::string(source.version) + "\"",
        version.error());
  }
  return {std::string(source.name), std::move(*version), std::string(source.authors),
          std::string(source.description), std::string(source.package_name)};
}

shell::RgbaImage make_default_window_icon() {
  const data::Icon& source = data::default_window_icon;
  // The pixels are copied out of the constant data. When the build found no icon, it is 0 x 0 with
  // no bytes and is passed on as such.
  return {source.width, source.height, {source.rgba.begin(), source.rgba.end()}};
}

}  // namespace

shell::AppDefinition build_app_definition(PageTable pages) {
  shell::AppConfig config = make_config();
  // Shared and const, so every holder of the definition reads the same table without copying it.
  auto boxed_pages = std::make_shared<const PageTable>(std::move(pages));
  shell::PackageInfo package = make_package();
  shell::PermissionCatalogue catalogue = build_permission_catalogue(data::catalogue);
  shell::ResolvedAccess access =
      build_resolved_access(data::has_app_manifest, data::allowed_commands, data::denied_commands,
                            data::command_scopes, data::global_scopes);
  // catalogue and access are moved in here, so they must not be used after this line.
  auto authority =
      std::make_shared<const shell::AccessAuthority>(std::move(catalogue), std::move(access));

  shell::AppDefinition definition;
  definition.config = std::move(config);
  definition.package = std::move(package);
  definition.default_window_icon = make_default_window_icon();
  definition.access = std::move(authority);
  definition.pages = std::move(boxed_pages);
  return definition;
}

}  // namespace kelvorin::definition
