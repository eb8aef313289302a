#pragma once

// The shell's grant in resolved form, as the access authority decides calls from it:
// command key -> the page contexts and windows from which the command may be called.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "url/url_pattern.h"
#include "url/url_pattern_label.h"

namespace kelvorin::shell {

// The page context of the pages that the window shell serves from its built-in table.
struct BuiltinPages {
  friend bool operator==(const BuiltinPages&, const BuiltinPages&) = default;
};

struct AccessEntry {
  // Built-in pages, or remote pages whose URL the compiled origin pattern matches (the
  // pattern keeps its text).
  std::variant<BuiltinPages, url::UrlPattern> origin;
  std::vector<url::LabelPattern> windows;   // matched against the calling window's label
  std::vector<url::LabelPattern> webviews;  // matched against the calling web view's label
  std::optional<std::uint64_t> scope_id;    // key into the command scopes
};

// Scope values have the form of a permission's scope lists: scalars, texts, lists, or maps
// with text keys.
struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// Command key ("plugin:window|close", "retry_connect") -> entries, in byte order of the key.
using AccessTable = std::map<std::string, std::vector<AccessEntry>, std::less<>>;

struct ResolvedAccess {
  // Set when the catalogue holds the shell's own manifest: the shell's bare command keys
  // then go through the same admission as module keys.
  bool has_app_manifest = false;
  AccessTable allowed;
  AccessTable denied;
  std::map<std::uint64_t, Scope> command_scopes;
  std::map<std::string, Scope, std::less<>> global_scopes;  // by module name ("opener")
};

}  // namespace kelvorin::shell
