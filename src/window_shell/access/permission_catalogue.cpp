/*
 * Answers name lookups over the name-ordered manifest map. Each lookup returns a pointer into
 * m_manifests or nullptr, which stays valid while that manifest is not replaced by a later add.
 */
#include "window_shell/access/permission_catalogue.h"

namespace kelvorin::shell {

void PermissionCatalogue::add(std::string name, PermissionManifest manifest) {
  // A repeated name overwrites the earlier manifest.
  m_manifests.insert_or_assign(std::move(name), std::move(manifest));
}

const PermissionManifest* PermissionCatalogue::manifest(std::string_view name) const {
  const auto it = m_manifests.find(name);
  return it == m_manifests.end() ? nullptr : &it->second;
}

const Permission* PermissionCatalogue::permission(std::string_view manifest_name,
                                                  std::string_view identifier) const {
  const PermissionManifest* found = manifest(manifest_name);
  if (found == nullptr) return nullptr;
  const auto it = found->permissions.find(identifier);
  return it == found->permissions.end() ? nullptr : &it->second;
}

const PermissionSet* PermissionCatalogue::set(std::string_view manifest_name,
                                              std::string_view identifier) const {
  const PermissionManifest* found = manifest(manifest_name);
  if (found == nullptr) return nullptr;
  // The default set is tested first, so a further set sharing its identifier is never returned.
  if (found->default_set && found->default_set->identifier == identifier) {
    return &*found->default_set;
  }
  const auto it = found->sets.find(identifier);
  return it == found->sets.end() ? nullptr : &it->second;
}

const PermissionSet* PermissionCatalogue::qualified_set(std::string_view qualified_name) const {
  // The split is at the last colon: "core:app:default" gives manifest "core:app" and identifier
  // "default"; a name without a colon gives nullptr.
  const auto colon = qualified_name.rfind(':');
  if (colon == std::string_view::npos) return nullptr;
  return set(qualified_name.substr(0, colon), qualified_name.substr(colon + 1));
}

}  // namespace kelvorin::shell
