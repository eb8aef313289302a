#pragma once

// Answers a request for a built-in file from the definition's page provider. Nothing is
// read from disk. Pure apart from the provider's own lookups; any thread.

#include <optional>
#include <string>
#include <string_view>

#include "window_shell/builtin_pages/page_provider.h"

namespace kelvorin::shell {

struct BuiltinFile {
  std::string key;         // the provider key that answered ("/offline.html")
  std::string media_type;  // "text/html; charset=utf-8", "image/png", ...
  std::string body;
};

// The provider key that a request path stands for: one trailing "/" removed, percent-
// decoded (invalid UTF-8 replaced by U+FFFD), one leading "/" removed, empty meaning
// "index.html", then "/" in front.
std::string builtin_key_for_path(std::string_view request_path);

// The file for a request path (the URL's path, still percent-encoded): the key, the key
// with ".html", the key with "/index.html", then "/index.html"; nothing when all are
// absent. Files whose key ends in ".html" are served as UTF-8 text (invalid sequences
// replaced), unchanged otherwise.
std::optional<BuiltinFile> resolve_builtin_file(const PageProvider& pages,
                                                std::string_view request_path);

// The media type for a key, by its extension and then by its content. Pure.
std::string builtin_media_type(std::string_view key, std::string_view body);

}  // namespace kelvorin::shell
