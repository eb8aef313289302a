/*
 * Parses the permission catalogue JSON into a map of manifests, each holding its permissions and
 * an optional default set, and rejects malformed input with an error naming the manifest.
 * read_catalogue hands each manifest to read_manifest, which expands commands into allow and deny
 * permissions and reads explicit ones; both paths end in add_permission, the one place that checks
 * identifier and command syntax and duplicate identifiers. Default-set members are resolved only
 * after every manifest is read, since a qualified member may name a manifest that comes later.
 */
#include "catalogue_source.h"

#include <algorithm>

namespace kelvorin::definition::generator {
namespace {

using Result = std::expected<CatalogueSource, std::string>;

// Accepts lowercase letters, digits and the joiner, but not the joiner at either end: with '-',
// "allow-close" passes while "-close", "Close" and "" fail.
bool is_lower_word_text(std::string_view text, char joiner) {
  if (text.empty() || text.front() == joiner || text.back() == joiner) return false;
  return std::ranges::all_of(text, [joiner](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == joiner;
  });
}

// `what` is the field name, used only to word the error.
std::expected<std::vector<std::string>, std::string> read_texts(const nlohmann::json& value,
                                                                std::string_view what) {
  if (!value.is_array()) return std::unexpected(std::string(what) + " must be a list");
  std::vector<std::string> texts;
  for (const auto& item : value) {
    if (!item.is_string()) return std::unexpected(std::string(what) + " must hold texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// Takes the permission by value so it can be moved into the map; the identifier is copied first
// because the duplicate message needs it after the move.
std::optional<std::string> add_permission(ManifestSource& manifest, PermissionSource permission) {
  if (!is_lower_word_text(permission.identifier, '-')) {
    return "malformed permission identifier \"" + permission.identifier + "\"";
  }
  // Command names are joined by '_', identifiers by '-', so "set-icon" fails here as a command.
  for (const auto* list : {&permission.allowed_commands, &permission.denied_commands}) {
    for (const auto& command : *list) {
      if (!is_lower_word_text(command, '_')) return "malformed command name \"" + command + "\"";
    }
  }
  const std::string identifier = permission.identifier;
  // emplace leaves the map unchanged and reports false when the identifier exists, which catches
  // an explicit permission clashing with a command-derived one.
  if (!manifest.permissions.emplace(identifier, std::move(permission)).second) {
    return "permission \"" + identifier + "\" defined twice";
  }
  return std::nullopt;
}

std::optional<std::string> read_explicit_permission(ManifestSource& manifest,
                                                    const nlohmann::json& value) {
  // The identifier is checked before the loop because the permission needs it whichever order the
  // other fields come in.
  if (!value.is_object() || !value.contains("identifier") || !value["identifier"].is_string()) {
    return "a permission needs a text \"identifier\"";
  }
  PermissionSource permission;
  permission.identifier = value["identifier"].get<std::string>();
  for (const auto& [field, field_value] : value.items()) {
    if (field == "identifier") continue;
    if (field == "allow" || field == "deny") {
      auto texts = read_texts(field_value, field);
      if (!texts) return texts.error();
      (field == "allow" ? permission.allowed_commands : permission.denied_commands) =
          std::move(*texts);
    } else if (field == "scope_allow" || field == "scope_deny") {
      // Scope lists must be arrays, but their contents are stored as given without further checks.
      if (!field_value.is_array()) return field + " must be a list";
      (field == "scope_allow" ? permission.scope_allow : permission.scope_deny) = field_value;
    } else {
      return "unknown permission field \"" + field + "\"";
    }
  }
  return add_permission(manifest, std::move(permission));
}

std::optional<std::string> read_manifest(ManifestSource& manifest, const nlohmann::json& value) {
  if (!value.is_object()) return std::string("a manifest must be an object");
  for (const auto& [field, field_value] : value.items()) {
    if (field == "commands") {
      auto commands = read_texts(field_value, field);
      if (!commands) return commands.error();
      for (const auto& command : *commands) {
        if (auto error = add_permission(
                manifest, {permission_identifier("allow", command), {command}, {}, {}, {}})) {
          return error;
        }
        if (auto error = add_permission(
                manifest, {permission_identifier("deny", command), {}, {command}, {}, {}})) {
          return error;
        }
      }
    } else if (field == "permissions") {
      if (!field_value.is_array()) return std::string("permissions must be a list");
      for (const auto& permission : field_value) {
        if (auto error = read_explicit_permission(manifest, permission)) return error;
      }
    } else if (field == "default") {
      auto members = read_texts(field_value, field);
      if (!members) return members.error();
      // The default set always gets the identifier "default" and an empty description; its members
      // are checked later by check_members.
      manifest.default_set = PermissionSetSource{"default", "", std::move(*members)};
    } else {
      return "unknown manifest field \"" + field + "\"";
    }
  }
  return std::nullopt;
}

// A bare member names a permission of its own manifest; a qualified one names a set of
// another manifest (only default sets exist here).
std::optional<std::string> check_members(const CatalogueSource& catalogue) {
  // Runs after all manifests are read, so a member may refer to any manifest regardless of order.
  for (const auto& [name, manifest] : catalogue) {
    if (!manifest.default_set) continue;
    for (const auto& member : manifest.default_set->members) {
      if (member.find(':') == std::string::npos) {
        if (!manifest.permissions.contains(member)) {
          return name + ": default set names unknown permission \"" + member + "\"";
        }
        continue;
      }
      // "core:app:default" splits at the last colon into target "core:app" and set "default"; the
      // target manifest must exist and have a default set.
      const auto [target, set] = split_qualified(member);
      const auto it = catalogue.find(std::string(target));
      if (it == catalogue.end() || set != "default" || !it->second.default_set) {
        return name + ": default set names unknown set \"" + member + "\"";
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::string permission_identifier(std::string_view verb, std::string_view command) {
  std::string identifier(verb);
  identifier += '-';
  // Each '_' becomes '-', every other character is copied unchanged.
  for (const char c : command) identifier += c == '_' ? '-' : c;
  return identifier;
}

std::pair<std::string_view, std::string_view> split_qualified(std::string_view name) {
  // The last colon is used because manifest names may contain colons; without one the first part
  // is empty and the whole name is the second.
  const auto colon = name.rfind(':');
  if (colon == std::string_view::npos) return {std::string_view(), name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

Result read_catalogue(const nlohmann::json& document) {
  if (!document.is_object()) return std::unexpected("the catalogue must be an object");
  CatalogueSource catalogue;
  for (const auto& [name, value] : document.items()) {
    // An empty name is rejected before catalogue[name] would create an entry under it.
    if (name.empty()) return std::unexpected("empty manifest name");
    // catalogue[name] creates the manifest before reading, so a manifest with no fields still
    // appears; errors gain the prefix, e.g. "core: unknown manifest field ...".
    if (auto error = read_manifest(catalogue[name], value)) {
      return std::unexpected(name + ": " + *error);
    }
  }
  if (auto error = check_members(catalogue)) return std::unexpected(*error);
  return catalogue;
}

}  // namespace kelvorin::definition::generator
