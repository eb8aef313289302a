#pragma once

// The permission catalogue as the generator reads it from definition/permissions.json.
//
// The file maps each manifest name to an object with any of:
//   "commands":    the module's commands; each command x gets the permissions
//                  "allow-x'" (allows x) and "deny-x'" (denies x), x' being x with "_" -> "-"
//   "permissions": further permissions, each {"identifier", "allow", "deny",
//                  "scope_allow", "scope_deny"} (all but the identifier optional)
//   "default":     the members of the manifest's default set, in order; a member is a bare
//                  permission identifier of the same manifest or a qualified set name
//                  ("core:app:default")

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::definition::generator {

struct PermissionSource {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<nlohmann::json> scope_allow;  // a JSON array when present
  std::optional<nlohmann::json> scope_deny;   // a JSON array when present
};

struct PermissionSetSource {
  std::string identifier;
  std::string description;  // present and empty in every set of this catalogue
  std::vector<std::string> members;
};

struct ManifestSource {
  std::optional<PermissionSetSource> default_set;
  std::map<std::string, PermissionSource> permissions;  // by identifier, byte order
};

// By manifest name, byte order.
using CatalogueSource = std::map<std::string, ManifestSource>;

// "allow" + "set_icon" -> "allow-set-icon".
std::string permission_identifier(std::string_view verb, std::string_view command);

// Reads and checks the catalogue: names well formed, no identifier twice, every set
// member resolvable. The error names the offending manifest or member.
std::expected<CatalogueSource, std::string> read_catalogue(const nlohmann::json& document);

// Splits "core:window:allow-close" into ("core:window", "allow-close"). Identifiers never
// hold ":", manifest names may.
std::pair<std::string_view, std::string_view> split_qualified(std::string_view name);

}  // namespace kelvorin::definition::generator
