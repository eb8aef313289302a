#pragma once

// Resolves the shell's grant (definition/grant.json) against the permission catalogue
// into the access record that the program carries: command key -> entries, one run of
// entries (one per page context) every time a granted permission reaches a command.
//
// grant.json: {"windows": [...], "webviews": [...], "builtin_pages": bool,
//              "remote_origins": [pattern texts], "permissions": [qualified names]}
// A remote origin may hold ${NAME}, replaced by the build setting NAME.

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_source.h"

namespace kelvorin::definition::generator {

struct GrantSource {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool builtin_pages = false;
  std::vector<std::string> remote_origins;  // settings already substituted
  std::vector<std::string> permissions;     // "core:default", "core:window:allow-close", ...
};

struct EntrySource {
  bool builtin_pages = false;
  std::string origin;  // empty for the built-in pages
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
};

struct ScopeSource {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct ResolvedSource {
  bool has_app_manifest = false;
  std::map<std::string, std::vector<EntrySource>> allowed;  // by key, byte order
  std::map<std::string, std::vector<EntrySource>> denied;
  std::map<std::string, ScopeSource> global_scopes;  // by module name
};

// The manifest that holds the shell's own commands, keyed by bare command name.
inline constexpr std::string_view APP_MANIFEST = "__app-acl__";

// "plugin:" + module + "|" + command; the shell's own commands are bare.
std::string command_key(std::string_view manifest, std::string_view command);
// The manifest name without a leading "core:".
std::string_view module_name(std::string_view manifest);

// Fails on a malformed grant or an unknown ${NAME}.
std::expected<GrantSource, std::string> read_grant(
    const nlohmann::json& document, const std::map<std::string, std::string>& settings);

// Fails when the grant names a permission or set that the catalogue lacks.
std::expected<ResolvedSource, std::string> resolve_grant(const CatalogueSource& catalogue,
                                                         const GrantSource& grant);

}  // namespace kelvorin::definition::generator
