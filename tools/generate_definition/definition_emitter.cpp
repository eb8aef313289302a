/*
 * Turns the parsed inputs into generated C++ definitions through a CppWriter: the built-in pages
 * as a perfect-hash table of compressed streams, the config and package records, plugin settings,
 * the window icon, the permission catalogue and the resolved access tables. Each emit function
 * first has the writer add helper arrays or factory functions, then defines public constants that
 * refer to those helpers by name, so helper names must stay unique across all calls; prefixes such
 * as "page_stream_", "manifest_N" and "allowed_N" keep them apart. emit_pages and emit_config do
 * all their checks before writing anything, so an error leaves the writer untouched.
 */
#include "definition_emitter.h"

#include <set>

#include "perfect_hash_builder.h"

namespace kelvorin::definition::generator {
namespace {

std::string number(std::size_t value) { return std::to_string(value); }

// An absent scope becomes a null function pointer; a present one becomes the name of a generated
// factory function.
std::string json_factory_or_null(CppWriter& out, const std::optional<nlohmann::json>& value) {
  return value ? out.json_factory(*value) : "nullptr";
}

// Returns the value already written as a C++ literal, ready to splice into an initialiser.
std::expected<std::string, std::string> text_field(const nlohmann::json& object,
                                                   const char* field) {
  const auto it = object.find(field);
  if (it == object.end() || !it->is_string()) {
    return std::unexpected(std::string("config needs the text \"") + field + "\"");
  }
  return CppWriter::literal(it->get<std::string>());
}

// Only a JSON boolean passes: 1 or "true" is rejected.
std::expected<bool, std::string> bool_field(const nlohmann::json& object, const char* field) {
  const auto it = object.find(field);
  if (it == object.end() || !it->is_boolean()) {
    return std::unexpected(std::string("config needs true or false for \"") + field + "\"");
  }
  return it->get<bool>();
}

// Reports the first field not in `known`; it does not check that known fields are present.
std::optional<std::string> unknown_field(const nlohmann::json& object,
                                         const std::set<std::string>& known) {
  for (const auto& [field, value] : object.items()) {
    if (!known.contains(field)) return "unknown config field \"" + field + "\"";
  }
  return std::nullopt;
}

// Each entry becomes {builtin_pages, origin, windows, webviews, std::nullopt}, with equal window
// and webview lists sharing one helper array; no entries yields "{}".
std::string entries_of(CppWriter& out, const std::string& name,
                       const std::vector<EntrySource>& entries) {
  std::vector<std::string> items;
  for (const auto& entry : entries) {
    const std::string windows = out.text_list(entry.windows);
    const std::string webviews = out.text_list(entry.webviews);
    items.push_back(
        CppWriter::braced({entry.builtin_pages ? "true" : "false", CppWriter::literal(entry.origin),
                           windows, webviews, "std::nullopt"}));
  }
  return out.array(name, "AccessEntry", items);
}

// Entry arrays are named after their key's position, so "allowed" gives "allowed_0", "allowed_1"
// in the table's key order, each written before the key array that points to it.
std::string access_keys(CppWriter& out, const std::string& name,
                        const std::map<std::string, std::vector<EntrySource>>& table) {
  std::vector<std::string> keys;
  for (const auto& [key, entries] : table) {
    const std::string list = entries_of(out, name + "_" + number(keys.size()), entries);
    keys.push_back(CppWriter::braced({CppWriter::literal(key), list}));
  }
  return out.array(name, "AccessKey", keys);
}

std::string json_array_factory(CppWriter& out, const std::vector<nlohmann::json>& values) {
  // Wraps the values in one JSON array, so an empty list still gets a factory that builds an empty
  // array.
  return out.json_factory(nlohmann::json(values));
}

}  // namespace

std::expected<void, std::string> emit_pages(CppWriter& out, const std::vector<BuiltinFile>& files,
                                            const std::vector<std::string>& page_wide_hashes) {
  std::vector<std::string> keys;
  for (const auto& file : files) keys.push_back(file.key);
  // The keys follow the file order, so slot_of_key[i] gives the table slot for file i.
  auto layout = build_perfect_hash(keys);
  if (!layout) return std::unexpected(layout.error());

  // Entries are placed by slot, not by file, so the array order follows the hash layout while
  // stream names keep the file index.
  std::vector<std::string> slots(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string stream = out.byte_array("page_stream_" + number(i), files[i].stored);
    slots[layout->slot_of_key[i]] = CppWriter::braced({CppWriter::literal(files[i].key), stream});
  }
  const std::string pilots = out.u32_array("page_pilots", layout->pilots);
  const std::string entries = out.array("page_slots", "PageEntry", slots);
  // The table is built from the layout's seed, the pilot array and the slot array.
  out.define("const PerfectHashTable<PageEntry> pages{" + std::to_string(layout->seed) + "u, " +
             pilots + ", " + entries + "};");
  out.define("const Texts page_wide_script_hashes = " + out.text_list(page_wide_hashes) + ";");
  // The per-page hash table is always defined empty.
  out.define("const PerfectHashTable<PageScriptHashes> per_page_script_hashes{};");
  return {};
}

std::expected<void, std::string> emit_config(CppWriter& out, const nlohmann::json& config) {
  if (!config.is_object()) return std::unexpected("config must be an object");
  if (auto error =
          unknown_field(config, {"product_name", "version", "identifier", "frontend_dist",
                                 "page_bridge_global", "packaging", "plugins", "package"})) {
    return std::unexpected(*error);
  }
  // value() substitutes an empty object when a section is absent, so a missing packaging or
  // package section fails later on its required fields.
  const auto packaging = config.value("packaging", nlohmann::json::object());
  const auto package = config.value("package", nlohmann::json::object());
  const auto plugins = config.value("plugins", nlohmann::json::object());
  if (!packaging.is_object() || !package.is_object() || !plugins.is_object()) {
    return std::unexpected("packaging, package and plugins must be objects");
  }
  if (auto error = unknown_field(packaging, {"active", "icons", "installer_license"})) {
    return std::unexpected(*error);
  }
  if (auto error = unknown_field(package, {"name", "authors", "description", "package_name"})) {
    return std::unexpected(*error);
  }

  std::vector<std::string> icons;
  // Icons are optional: without the field the list is empty and becomes "{}".
  for (const auto& icon : packaging.value("icons", nlohmann::json::array())) {
    if (!icon.is_string()) return std::unexpected("packaging icons must be texts");
    icons.push_back(icon.get<std::string>());
  }

  // Every field is read before any is checked, so the reported error comes from the first failure
  // in the order below, text fields before the two booleans.
  const auto product_name = text_field(config, "product_name");
  const auto version = text_field(config, "version");
  const auto identifier = text_field(config, "identifier");
  const auto frontend_dist = text_field(config, "frontend_dist");
  const auto page_bridge_global = bool_field(config, "page_bridge_global");
  const auto active = bool_field(packaging, "active");
  const auto license = text_field(packaging, "installer_license");
  const auto package_name = text_field(package, "name");
  const auto authors = text_field(package, "authors");
  const auto description = text_field(package, "description");
  const auto package_id = text_field(package, "package_name");
  for (const auto* text : {&product_name, &version, &identifier, &frontend_dist, &license,
                           &package_name, &authors, &description, &package_id}) {
    if (!*text) return std::unexpected(text->error());
  }
  if (!page_bridge_global) return std::unexpected(page_bridge_global.error());
  if (!active) return std::unexpected(active.error());

  // Fields go in positional order: product name, version, identifier, frontend dist, bridge flag,
  // active flag, icons, installer license.
  out.define("const Config config{" + *product_name + ", " + *version + ", " + *identifier + ", " +
             *frontend_dist + ", " + (*page_bridge_global ? "true" : "false") + ", " +
             (*active ? "true" : "false") + ", " + out.text_list(icons) + ", " + *license + "};");

  // The package version is the product's version text, parsed at start-up.
  out.define("const Package package{" + *package_name + ", " + *version + ", " + *authors + ", " +
             *description + ", " + *package_id + "};");

  // Each plugin section gets its own make_json_N factory, called inside make_plugin_settings, so a
  // section's JSON is built only when that function runs.
  std::string sections =
      "std::map<std::string, nlohmann::json> make_plugin_settings() {\n"
      "  std::map<std::string, nlohmann::json> sections;\n";
  for (const auto& [name, value] : plugins.items()) {
    sections += "  sections.emplace(std::string(" + CppWriter::literal(name) + "), " +
                out.json_factory(value) + "());\n";
  }
  out.define(sections + "  return sections;\n}");
  return {};
}

void emit_icon(CppWriter& out, const std::optional<RgbaPixels>& icon) {
  if (!icon) {
    // Without an icon the record has zero width and height and no pixels.
    out.define("const Icon default_window_icon{0, 0, {}};");
    return;
  }
  const std::string pixels = out.byte_array("icon_rgba", icon->rgba);
  out.define("const Icon default_window_icon{" + number(icon->width) + ", " + number(icon->height) +
             ", " + pixels + "};");
}

void emit_catalogue(CppWriter& out, const CatalogueSource& catalogue) {
  std::vector<std::string> manifests;
  for (const auto& [name, manifest] : catalogue) {
    // Helper names use the manifest's position in byte order: the first manifest's helpers start
    // with "manifest_0".
    const std::string prefix = "manifest_" + number(manifests.size());
    std::vector<std::string> permissions;
    for (const auto& [identifier, permission] : manifest.permissions) {
      const std::string allowed = out.text_list(permission.allowed_commands);
      const std::string denied = out.text_list(permission.denied_commands);
      const std::string scope_allow = json_factory_or_null(out, permission.scope_allow);
      const std::string scope_deny = json_factory_or_null(out, permission.scope_deny);
      // Each Permission is positional: identifier, allowed and denied command lists, std::nullopt,
      // the two scope factories or nullptr, then two std::nullopt.
      permissions.push_back(
          CppWriter::braced({CppWriter::literal(identifier), allowed, denied, "std::nullopt",
                             scope_allow, scope_deny, "std::nullopt", "std::nullopt"}));
    }
    const std::string permission_list =
        out.array(prefix + "_permissions", "Permission", permissions);
    std::string default_set = "nullptr";
    if (manifest.default_set) {
      const std::string members = out.text_list(manifest.default_set->members);
      // The default set is a helper constant, and the manifest record points to it, e.g.
      // "&manifest_0_default"; with no default set the pointer is nullptr.
      out.helper(
          "constexpr PermissionSet " + prefix + "_default" +
          CppWriter::braced({CppWriter::literal(manifest.default_set->identifier),
                             CppWriter::literal(manifest.default_set->description), members}) +
          ";\n");
      default_set = "&" + prefix;
      default_set += "_default";
    }
    manifests.push_back(CppWriter::braced(
        {CppWriter::literal(name), default_set, permission_list, "{}", "nullptr"}));
  }
  // An empty catalogue yields "{}", so catalogue is an empty span.
  const std::string manifest_list = out.array("manifests", "Manifest", manifests);
  out.define("const std::span<const Manifest> catalogue = " + manifest_list + ";");
}

void emit_access(CppWriter& out, const ResolvedSource& access) {
  out.define(std::string("const bool has_app_manifest = ") +
             (access.has_app_manifest ? "true" : "false") + ";");
  // The allowed and denied tables use the prefixes "allowed" and "denied", keeping their helper
  // arrays apart.
  const std::string allowed = access_keys(out, "allowed", access.allowed);
  out.define("const std::span<const AccessKey> allowed_commands = " + allowed + ";");
  const std::string denied = access_keys(out, "denied", access.denied);
  out.define("const std::span<const AccessKey> denied_commands = " + denied + ";");
  // The per-command scope table is always empty.
  out.define("const std::span<const CommandScope> command_scopes = {};");
  std::vector<std::string> scopes;
  // Every module gets two factories, allow and deny, even when a list is empty.
  for (const auto& [module, scope] : access.global_scopes) {
    const std::string allow = json_array_factory(out, scope.allow);
    const std::string deny = json_array_factory(out, scope.deny);
    scopes.push_back(
        CppWriter::braced({CppWriter::literal(module), CppWriter::braced({allow, deny})}));
  }
  const std::string scope_list = out.array("global_scope_list", "GlobalScope", scopes);
  out.define("const std::span<const GlobalScope> global_scopes = " + scope_list + ";");
}

}  // namespace kelvorin::definition::generator
