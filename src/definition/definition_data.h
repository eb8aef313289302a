#pragma once

// The constant data that the generator emits from definition/ and static/ when the
// program is built. Everything here is plain read-only data (plus functions that build
// JSON values), initialised before main; build_app_definition and make_page_table turn it
// into the run-time objects. Nothing here is read from a file at run time.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "definition/perfect_hash.h"

namespace kelvorin::definition::data {

using Texts = std::span<const std::string_view>;
// Builds one JSON value; the generator emits one such function per value, constructing
// nested values from the inside out.
using JsonFactory = nlohmann::json (*)();

// ---- Built-in page table -------------------------------------------------------------

struct PageEntry {
  std::string_view key;                   // "/" + path below static/
  std::span<const unsigned char> stored;  // one complete brotli stream
};

struct PageScriptHashes {
  std::string_view key;  // a page's key
  Texts hashes;          // script-kind CSP hash sources of that page's inline scripts
};

extern const PerfectHashTable<PageEntry> pages;
// Script-kind CSP hash sources that apply to every page (the page script's).
extern const Texts page_wide_script_hashes;
extern const PerfectHashTable<PageScriptHashes> per_page_script_hashes;

// ---- Configuration and package information -----------------------------------------

struct Config {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view frontend_dist;
  bool page_bridge_global;
  bool packaging_active;
  Texts packaging_icons;
  std::string_view installer_license;
};
extern const Config config;

// The plug-in settings by section name, each value built from the inside out.
std::map<std::string, nlohmann::json> make_plugin_settings();

struct Package {
  std::string_view name;
  std::string_view version;  // semantic-version text, parsed at start-up
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};
extern const Package package;

struct Icon {
  std::uint32_t width;
  std::uint32_t height;
  std::span<const unsigned char> rgba;  // width * height * 4 bytes, rows from the top
};
// Empty (0 x 0) when the build found no icons/32x32.png.
extern const Icon default_window_icon;

// ---- Permission catalogue ------------------------------------------------------------

struct Permission {
  std::string_view identifier;
  Texts allowed_commands;
  Texts denied_commands;
  std::optional<std::string_view> description;
  JsonFactory scope_allow;  // returns a JSON array; nullptr when absent
  JsonFactory scope_deny;   // returns a JSON array; nullptr when absent
  std::optional<std::span<const std::uint8_t>> platforms;
  std::optional<std::uint64_t> version;
};

struct PermissionSet {
  std::string_view identifier;
  std::string_view description;
  Texts members;
};

struct Manifest {
  std::string_view name;
  const PermissionSet* default_set;         // nullptr when absent
  std::span<const Permission> permissions;  // in identifier byte order
  std::span<const PermissionSet> sets;      // in identifier byte order
  JsonFactory global_scope_schema;          // nullptr when absent
};
// In manifest-name byte order.
extern const std::span<const Manifest> catalogue;

// ---- Resolved access record -------------------------------------------------------------

struct AccessEntry {
  bool builtin_pages;       // true: the built-in pages; false: remote, matched by `origin`
  std::string_view origin;  // origin pattern text; empty for the built-in pages
  Texts windows;            // window label patterns
  Texts webviews;           // web-view label patterns
  std::optional<std::uint64_t> scope_id;
};

struct AccessKey {
  std::string_view key;  // command key, e.g. "plugin:window|close" or "retry_connect"
  std::span<const AccessEntry> entries;
};

struct Scope {
  JsonFactory allow;  // returns a JSON array
  JsonFactory deny;   // returns a JSON array
};

struct GlobalScope {
  std::string_view module;
  Scope scope;
};

struct CommandScope {
  std::uint64_t id;
  Scope scope;
};

extern const bool has_app_manifest;
extern const std::span<const AccessKey> allowed_commands;  // in key byte order
extern const std::span<const AccessKey> denied_commands;   // in key byte order
extern const std::span<const CommandScope> command_scopes;
extern const std::span<const GlobalScope> global_scopes;

}  // namespace kelvorin::definition::data
