/*
 * Converts the generated, read-only catalogue and access data into the access authority's run-time
 * types. String views become owned strings, JSON factories are called to build their values, and
 * every window, web-view and origin pattern text is parsed as its entry is built.
 * build_resolved_access shares one OriginPatterns cache between the allowed and the denied table,
 * so an origin text parsed for one is only copied for the other. A text that does not parse throws
 * DefinitionFailure with that text and the parser's message.
 */
#include "definition/access_record.h"

#include <map>

#include "definition/definition_failure.h"

namespace kelvorin::definition {
namespace {

// Copies each view into an owned string, keeping order and duplicates.
std::vector<std::string> texts(data::Texts list) { return {list.begin(), list.end()}; }

// A null factory means the value is absent, which is kept apart from an empty list. Otherwise the
// factory's value is built once and its elements, in iteration order, become the list.
std::optional<std::vector<nlohmann::json>> json_list(data::JsonFactory make) {
  if (make == nullptr) return std::nullopt;
  const nlohmann::json value = make();
  return std::vector<nlohmann::json>(value.begin(), value.end());
}

// Unlike a permission's scope, a missing allow or deny list here becomes an empty list, so the
// result cannot tell absent from empty.
shell::Scope scope_of(const data::Scope& scope) {
  return {json_list(scope.allow).value_or(std::vector<nlohmann::json>{}),
          json_list(scope.deny).value_or(std::vector<nlohmann::json>{})};
}

shell::PermissionSet set_of(const data::PermissionSet& set) {
  return {std::string(set.identifier), std::string(set.description), texts(set.members)};
}

// Parses the texts in order; the first that fails throws, with `what` naming the kind of pattern
// in the message.
std::vector<url::LabelPattern> label_patterns(data::Texts list, std::string_view what) {
  std::vector<url::LabelPattern> patterns;
  patterns.reserve(list.size());
  for (const auto text : list) {
    auto pattern = url::LabelPattern::parse(text);
    if (!pattern) {
      throw DefinitionFailure(
          "Failed to parse the " + std::string(what) + " pattern \"" + std::string(text) + "\"",
          pattern.error().message);
    }
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

// Parses origin patterns. The table repeats 13 texts over a hundred times each and a parse
// costs microseconds, so each distinct text is parsed once (its first entry fails the
// build when it does not parse) and every entry receives its own copy of the result.
class OriginPatterns {
 public:
  url::UrlPattern compile(std::string_view text) {
    auto it = m_parsed.find(text);
    if (it == m_parsed.end()) {
      auto pattern = url::UrlPattern::parse(text, url::UrlPattern::Reading::Origin);
      if (!pattern) {
        throw DefinitionFailure("Failed to parse the origin pattern \"" + std::string(text) + "\"",
                                pattern.error().message);
      }
      // The cache's key is a view into the generated text, which is constant data present for the
      // whole run, so the text itself is not copied.
      it = m_parsed.emplace(text, std::move(*pattern)).first;
    }
    // Returns a copy, so each entry owns its pattern and does not depend on the cache, which dies
    // when build_resolved_access returns.
    return it->second;
  }

 private:
  std::map<std::string_view, url::UrlPattern> m_parsed;
};

shell::AccessEntry entry_of(const data::AccessEntry& entry, OriginPatterns& origins) {
  shell::AccessEntry out;
  // The window pattern is read before the origin, as its entry lists it first.
  out.windows = label_patterns(entry.windows, "window");
  out.webviews = label_patterns(entry.webviews, "webview");
  // Entries for the built-in pages skip the origin, whose text is empty, so out.origin keeps its
  // default.
  if (!entry.builtin_pages) out.origin = origins.compile(entry.origin);
  out.scope_id = entry.scope_id;
  return out;
}

shell::AccessTable table_of(std::span<const data::AccessKey> keys, OriginPatterns& origins) {
  shell::AccessTable table;
  for (const auto& key : keys) {
    std::vector<shell::AccessEntry> entries;
    entries.reserve(key.entries.size());
    for (const auto& entry : key.entries) entries.push_back(entry_of(entry, origins));
    // The generated keys arrive in byte order, so the end of the table is the right hint for each
    // insertion.
    table.emplace_hint(table.end(), std::string(key.key), std::move(entries));
  }
  return table;
}

}  // namespace

shell::PermissionCatalogue build_permission_catalogue(std::span<const data::Manifest> manifests) {
  shell::PermissionCatalogue catalogue;
  for (const auto& manifest : manifests) {
    shell::PermissionManifest out;
    if (manifest.default_set != nullptr) out.default_set = set_of(*manifest.default_set);
    for (const auto& permission : manifest.permissions) {
      // Fields are given by position: the two nullopt slots are the description and the platforms,
      // filled in below when present. The scope lists keep nullptr factories as nullopt.
      shell::Permission p{std::string(permission.identifier),
                          texts(permission.allowed_commands),
                          texts(permission.denied_commands),
                          std::nullopt,
                          json_list(permission.scope_allow),
                          json_list(permission.scope_deny),
                          std::nullopt,
                          permission.version};
      if (permission.description) p.description = std::string(*permission.description);
      if (permission.platforms) {
        p.platforms.emplace(permission.platforms->begin(), permission.platforms->end());
      }
      // The pair's key member is constructed first, so it is copied from p.identifier before p is
      // moved into the value.
      out.permissions.emplace_hint(out.permissions.end(), p.identifier, std::move(p));
    }
    for (const auto& set : manifest.sets) {
      out.sets.emplace_hint(out.sets.end(), std::string(set.identifier), set_of(set));
    }
    // The schema factory is called only when the manifest has one.
    if (manifest.global_scope_schema != nullptr) {
      out.global_scope_schema = manifest.global_scope_schema();
    }
    catalogue.add(std::string(manifest.name), std::move(out));
  }
  return catalogue;
}

shell::ResolvedAccess build_resolved_access(bool has_app_manifest,
                                            std::span<const data::AccessKey> allowed,
                                            std::span<const data::AccessKey> denied,
                                            std::span<const data::CommandScope> command_scopes,
                                            std::span<const data::GlobalScope> global_scopes) {
  shell::ResolvedAccess access;
  // One cache serves both tables and lives only for this call.
  OriginPatterns origins;
  access.allowed = table_of(allowed, origins);
  access.denied = table_of(denied, origins);
  for (const auto& scope : command_scopes)
    access.command_scopes.emplace(scope.id, scope_of(scope.scope));
  for (const auto& scope : global_scopes) {
    access.global_scopes.emplace(std::string(scope.module), scope_of(scope.scope));
  }
  access.has_app_manifest = has_app_manifest;
  return access;
}

}  // namespace kelvorin::definition
