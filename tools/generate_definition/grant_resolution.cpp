/*
 * Reads definition/grant.json into a GrantSource and resolves it against the permission catalogue.
 * read_grant checks the field names, reads each list and substitutes build settings into the
 * remote origins. resolve_grant then runs a single-use Resolver, which expands each granted name
 * through default sets and qualified members down to permissions. Each permission it reaches
 * appends one run of page contexts to every command it allows or denies, or adds its scope values
 * to its module's global scope when it names no commands. The first unknown name or set cycle ends
 * resolution with an error.
 */
#include "grant_resolution.h"

namespace kelvorin::definition::generator {
namespace {

// Replaces each ${NAME} with its setting, left to right. A replaced value is not scanned again,
// because text moves past the closing brace. For example "a.${X}.b" with X = "y" gives "a.y.b",
// "${X" fails, and a text without "${" comes back unchanged.
std::expected<std::string, std::string> substitute_settings(
    std::string_view text, const std::map<std::string, std::string>& settings) {
  std::string out;
  while (true) {
    const auto open = text.find("${");
    if (open == std::string_view::npos) break;
    const auto close = text.find('}', open);
    if (close == std::string_view::npos) return std::unexpected("unclosed ${ in grant");
    const std::string name(text.substr(open + 2, close - open - 2));
    const auto it = settings.find(name);
    if (it == settings.end()) return std::unexpected("unknown build setting ${" + name + "}");
    out += text.substr(0, open);
    out += it->second;
    text.remove_prefix(close + 1);
  }
  out += text;
  return out;
}

// A missing field reads as an empty list, so every list in the grant is optional; a present field
// must be an array of strings.
std::expected<std::vector<std::string>, std::string> texts_of(const nlohmann::json& document,
                                                              const char* field) {
  const auto it = document.find(field);
  if (it == document.end()) return std::vector<std::string>{};
  if (!it->is_array()) return std::unexpected(std::string(field) + " must be a list");
  std::vector<std::string> texts;
  for (const auto& item : *it) {
    if (!item.is_string()) return std::unexpected(std::string(field) + " must hold texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// The deepest chain of set members that reach follows from one granted name, counting from 0.
constexpr int MAX_SET_DEPTH = 16;

class Resolver {
 public:
  Resolver(const CatalogueSource& catalogue, const GrantSource& grant)
      : m_catalogue(catalogue), m_grant(grant) {
    // One context for the built-in pages when they are granted, then one per remote origin, each
    // carrying the grant's windows and webviews. add_run copies all of them, so with no built-in
    // pages and no origins every run is empty.
    if (grant.builtin_pages) m_contexts.push_back({true, "", grant.windows, grant.webviews});
    for (const auto& origin : grant.remote_origins) {
      m_contexts.push_back({false, origin, grant.windows, grant.webviews});
    }
  }

  std::expected<ResolvedSource, std::string> run() {
    m_out.has_app_manifest = m_catalogue.contains(std::string(APP_MANIFEST));
    for (const auto& name : m_grant.permissions) {
      const auto [manifest, identifier] = split_qualified(name);
      // The first failing name stops the run, and later names are not resolved.
      if (auto error = reach(manifest, identifier, name, 0)) return std::unexpected(*error);
    }
    return std::move(m_out);
  }

 private:
  // A set stands for its members, a qualified member for another manifest's set; a
  // permission adds one run of entries per command it names, or its scope to the module's
  // global scope when it names none.
  std::optional<std::string> reach(std::string_view manifest_name, std::string_view identifier,
                                   std::string_view as_written, int depth) {
    // No sensible catalogue nests sets this deep: only a set that reaches itself does.
    if (depth > MAX_SET_DEPTH)
      return "permission sets nest in a cycle at \"" + std::string(as_written) + "\"";
    const auto manifest_it = m_catalogue.find(std::string(manifest_name));
    if (manifest_it == m_catalogue.end()) {
      return "grant names unknown manifest in \"" + std::string(as_written) + "\"";
    }
    const ManifestSource& manifest = manifest_it->second;
    // The manifest's default set is matched by identifier before its permissions, so it wins over
    // a permission of the same name.
    if (manifest.default_set && identifier == manifest.default_set->identifier) {
      for (const auto& member : manifest.default_set->members) {
        const auto [target, member_id] = split_qualified(member);
        // An unqualified member names a set or permission of the same manifest.
        if (auto error =
                reach(target.empty() ? manifest_name : target, member_id, member, depth + 1)) {
          return error;
        }
      }
      return std::nullopt;
    }
    const auto permission_it = manifest.permissions.find(std::string(identifier));
    if (permission_it == manifest.permissions.end()) {
      return "grant names unknown permission \"" + std::string(as_written) + "\"";
    }
    const PermissionSource& permission = permission_it->second;
    for (const auto& command : permission.allowed_commands) {
      // operator[] creates the key even when there are no contexts. A permission reached twice
      // through different sets appends its run twice.
      add_run(m_out.allowed[command_key(manifest_name, command)]);
    }
    for (const auto& command : permission.denied_commands) {
      add_run(m_out.denied[command_key(manifest_name, command)]);
    }
    // Only a permission that names no commands feeds the global scope; the scope of one that names
    // commands is not read here. For "core:window" the values land under "window".
    if (permission.allowed_commands.empty() && permission.denied_commands.empty()) {
      ScopeSource& scope = m_out.global_scopes[std::string(module_name(manifest_name))];
      if (permission.scope_allow) {
        for (const auto& value : *permission.scope_allow) scope.allow.push_back(value);
      }
      if (permission.scope_deny) {
        for (const auto& value : *permission.scope_deny) scope.deny.push_back(value);
      }
    }
    return std::nullopt;
  }

  void add_run(std::vector<EntrySource>& entries) const {
    entries.insert(entries.end(), m_contexts.begin(), m_contexts.end());
  }

  const CatalogueSource& m_catalogue;
  const GrantSource& m_grant;
  std::vector<EntrySource> m_contexts;
  ResolvedSource m_out;
};

}  // namespace

// Example: "core:window" gives "window", and a name without the prefix comes back as it is.
std::string_view module_name(std::string_view manifest) {
  constexpr std::string_view CORE_PREFIX = "core:";
  if (manifest.starts_with(CORE_PREFIX)) manifest.remove_prefix(CORE_PREFIX.size());
  return manifest;
}

std::string command_key(std::string_view manifest, std::string_view command) {
  // For ("core:window", "close") the key is "plugin:window|close"; for APP_MANIFEST it is just
  // "close".
  if (manifest == APP_MANIFEST) return std::string(command);
  std::string key = "plugin:";
  key += module_name(manifest);
  key += '|';
  key += command;
  return key;
}

std::expected<GrantSource, std::string> read_grant(
    const nlohmann::json& document, const std::map<std::string, std::string>& settings) {
  if (!document.is_object()) return std::unexpected("the grant must be an object");
  GrantSource grant;
  // Every field name is checked before any value, so an unknown field is reported even when
  // another field is also malformed.
  for (const auto& [field, value] : document.items()) {
    if (field != "windows" && field != "webviews" && field != "builtin_pages" &&
        field != "remote_origins" && field != "permissions") {
      return std::unexpected("unknown grant field \"" + field + "\"");
    }
  }
  auto windows = texts_of(document, "windows");
  auto webviews = texts_of(document, "webviews");
  auto origins = texts_of(document, "remote_origins");
  auto permissions = texts_of(document, "permissions");
  for (const auto* list : {&windows, &webviews, &origins, &permissions}) {
    if (!*list) return std::unexpected(list->error());
  }
  if (const auto it = document.find("builtin_pages"); it != document.end()) {
    if (!it->is_boolean()) return std::unexpected("builtin_pages must be true or false");
    grant.builtin_pages = it->get<bool>();
  }
  grant.windows = std::move(*windows);
  grant.webviews = std::move(*webviews);
  grant.permissions = std::move(*permissions);
  // Substituted here so that resolution and the later pattern check both see the final origin
  // texts.
  for (const auto& origin : *origins) {
    auto text = substitute_settings(origin, settings);
    if (!text) return std::unexpected(text.error());
    grant.remote_origins.push_back(std::move(*text));
  }
  return grant;
}

std::expected<ResolvedSource, std::string> resolve_grant(const CatalogueSource& catalogue,
                                                         const GrantSource& grant) {
  // A fresh Resolver per call, since run moves its result out.
  return Resolver(catalogue, grant).run();
}

}  // namespace kelvorin::definition::generator
