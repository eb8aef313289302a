/*
 * Turns a request path from the built-in scheme into a provider key and fetches the matching file.
 * builtin_key_for_path normalises the path into a key. resolve_builtin_file tries that key and a
 * few fallbacks against the PageProvider. builtin_media_type then names the answer's type, first
 * by the key's extension and then by sniffing the body. Invalid UTF-8 is repaired in decoded keys
 * and in ".html" bodies, and nowhere else.
 */
#include "window_shell/builtin_pages/builtin_files.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <utility>

#include "url/percent_encoding.h"
#include "url/utf8.h"

namespace kelvorin::shell {

namespace {

// UTF-8 decode with replacement (https://encoding.spec.whatwg.org/#utf-8-decoder): each
// maximal ill-formed subsequence becomes one U+FFFD; well-formed text stays as it is.
void replace_invalid_utf8(std::string& text) {
  // The whole string is copied only when the valid prefix stops short of the end, so well-formed
  // text is left untouched.
  if (url::valid_utf8_prefix(text) != text.size()) text = url::utf8_repaired(text);
}

}  // namespace

std::string builtin_key_for_path(std::string_view request_path) {
  // The trailing "/" is cut before decoding, so an encoded "%2F" at the end survives as a "/" in
  // the key. For example, "/a%2F" becomes "/a/".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  // https://url.spec.whatwg.org/#percent-decode: a "%" not followed by two hex digits stays.
  std::string path;
  url::append_percent_decoded(path, request_path);
  replace_invalid_utf8(path);
  // Example: "/" and "//" both end up empty here and become "/index.html". "/docs/%41/" becomes
  // "/docs/A".
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return "/" + path;
}

std::optional<BuiltinFile> resolve_builtin_file(const PageProvider& pages,
                                                std::string_view request_path) {
  const std::string key = builtin_key_for_path(request_path);
  // The final "/index.html" fallback means any path resolves to the index page whenever the
  // provider has one.
  for (const std::string& candidate :
       {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    auto body = pages.get(candidate);
    if (!body) continue;
    // Brace initialisation runs left to right, so the media type reads the body before it is moved
    // into the file.
    BuiltinFile file{candidate, builtin_media_type(candidate, *body), std::move(*body)};
    // The repair depends on the key alone: a body sniffed as HTML under another extension keeps
    // its bytes.
    if (candidate.ends_with(".html")) replace_invalid_utf8(file.body);
    return file;
  }
  return std::nullopt;
}

std::string builtin_media_type(std::string_view key, std::string_view body) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> BY_EXTENSION{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  }};
  const auto slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  for (const auto& [extension, type] : BY_EXTENSION) {
    // The name must be longer than the extension, so a bare ".html" file name matches nothing.
    // "a.min.js" matches ".js".
    if (name.size() > extension.size() && name.ends_with(extension)) return std::string(type);
  }
  // Bodies that start with the PNG signature are typed as PNG even without an extension.
  if (body.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
  std::size_t start = body.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && body[start] == '<') {
    // Fifteen characters covers "<!doctype html", and lowercasing makes the match
    // case-insensitive.
    std::string head(body.substr(start, 15));
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (head.starts_with("<!doctype html") || head.starts_with("<html")) {
      return "text/html; charset=utf-8";
    }
  }
  return "application/octet-stream";
}

}  // namespace kelvorin::shell
