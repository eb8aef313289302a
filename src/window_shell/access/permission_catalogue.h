#pragma once

// The named permissions behind the access table: manifests of permissions and permission
// sets, one manifest per command module plus the shell's own. Built once with the
// application definition and read-only afterwards; the access authority decides calls from
// the resolved access record alone and keeps the catalogue only to answer questions about it.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::shell {

struct Permission {
  std::string identifier;
  std::vector<std::string> allowed_commands;  // names in the manifest's own namespace
  std::vector<std::string> denied_commands;
  std::optional<std::string> description;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
  std::optional<std::vector<std::uint8_t>> platforms;
  std::optional<std::uint64_t> version;
};

struct PermissionSet {
  std::string identifier;
  std::string description;           // present, possibly empty
  std::vector<std::string> members;  // bare permission ids or qualified set names, in order
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission, std::less<>> permissions;  // by identifier
  std::map<std::string, PermissionSet, std::less<>> sets;      // further sets, by identifier
  std::optional<nlohmann::json> global_scope_schema;
};

class PermissionCatalogue {
 public:
  using Manifests = std::map<std::string, PermissionManifest, std::less<>>;

  // Files `manifest` under `name`; a second manifest of the same name replaces the first.
  void add(std::string name, PermissionManifest manifest);

  // The manifest filed under exactly `name`, or nullptr.
  const PermissionManifest* manifest(std::string_view name) const;
  // A permission of a manifest by identifier, or nullptr.
  const Permission* permission(std::string_view manifest, std::string_view identifier) const;
  // The manifest's default set for "default" (when it has one), else a further set by
  // identifier; nullptr when there is none.
  const PermissionSet* set(std::string_view manifest, std::string_view identifier) const;
  // A set by qualified name, "manifest:identifier" ("core:app:default"): the identifier
  // follows the last ":", since manifest names may hold ":" and identifiers never do.
  const PermissionSet* qualified_set(std::string_view qualified_name) const;

  // All manifests in byte order of their names.
  const Manifests& manifests() const { return m_manifests; }

 private:
  Manifests m_manifests;
};

}  // namespace kelvorin::shell
