// The request-path rules for built-in files and their media types.

#include "window_shell/builtin_pages/builtin_files.h"

#include <gtest/gtest.h>

#include "map_page_provider.h"

namespace kelvorin::shell {
namespace {

// The table pins the order of the key rules. First, one leading and one trailing "/" are dropped.
// An empty remainder becomes "/index.html". Otherwise the remainder is percent-decoded and "/" is
// put back in front. For example, "///" leaves "/", giving "//"; "/%2Fsplash.html" leaves
// "%2Fsplash.html", which decodes to "/splash.html" and gives "//splash.html". Escapes that are
// not two hex digits stay as written. Decoded bytes that are not valid UTF-8 become U+FFFD, one
// for each invalid part, so "%ED%A0%80" gives three.
TEST(BuiltinKeyForPath, Table) {
  struct Case {
    std::string_view path;
    std::string_view key;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/splash.html", "/splash.html"},
           {"splash.html", "/splash.html"},
           {"/", "/index.html"},
           {"", "/index.html"},
           {"//", "/index.html"},  // one trailing and one leading "/" go
           {"///", "//"},          // only one of each
           {"/docs/", "/docs"},
           {"/docs//", "/docs/"},
           {"/a%20b.html", "/a b.html"},
           {"/%2Fsplash.html", "//splash.html"},  // decoding comes after the slash rules
           {"/%2f", "//"},
           {"/%", "/%"},
           {"/%4", "/%4"},
           {"/%zz.html", "/%zz.html"},
           {"/%C3%A9.html", "/\xC3\xA9.html"},
           {"/%FF.html", "/\xEF\xBF\xBD.html"},
           {"/%C3.html", "/\xEF\xBF\xBD.html"},
           {"/%E2%82.html", "/\xEF\xBF\xBD.html"},  // a truncated sequence is one U+FFFD
           {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are invalid
           {"/%C0%AF", "/\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong form
           {"/%F4%90%80%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
           {"/%F0%9F%98%80", "/\xF0\x9F\x98\x80"},
           {"/a%00b", std::string_view("/a\0b", 4)},
       }) {
    EXPECT_EQ(builtin_key_for_path(c.path), c.key) << c.path;
  }
}

// Built once and shared by the tests below. There is no "/offline" or "/docs" key, so those
// requests can only succeed through a fallback. "/bad.html" holds a lone 0xE9 byte next to a valid
// "é".
const test::MapPageProvider& pages() {
  static const test::MapPageProvider provider(test::MapPageProvider::Files{
      {"/index.html", "<!doctype html><title>placeholder</title>"},
      {"/offline.html", "<!doctype html><title>offline</title>"},
      {"/docs/index.html", "<p>docs</p>"},
      {"/shell-chrome.js", "window.x = 1;"},
      {"/splash-icon.png", std::string("\x89PNG\r\n\x1A\n....", 12)},
      {"/bad.html", "caf\xE9 ok \xC3\xA9"},
      {"/noext", "<html><body>x"},
      {"/data", "\x01\x02"},
  });
  return provider;
}

// A request that has no key of its own is tried with ".html" added and as a directory's
// "index.html". Only after those does it fall back to the "/index.html" placeholder. "/offline/"
// loses its trailing slash and finds "/offline.html", while "/docs" finds "/docs/index.html".
// Percent-decoding happens before the lookup, so "/%6Ffflin%65" is "/offline".
TEST(ResolveBuiltinFile, FallbacksInOrder) {
  struct Case {
    std::string_view path;
    std::string_view key;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/offline.html", "/offline.html"},
           {"/offline", "/offline.html"},
           {"/offline/", "/offline.html"},
           {"/", "/index.html"},
           {"/missing.html", "/index.html"},
           {"/docs", "/docs/index.html"},
           {"/docs/", "/docs/index.html"},
           {"/shell-chrome.js", "/shell-chrome.js"},
           {"/Offline.html", "/index.html"},  // keys compare as bytes
           {"/%6Ffflin%65", "/offline.html"},
       }) {
    auto file = resolve_builtin_file(pages(), c.path);
    ASSERT_TRUE(file.has_value()) << c.path;
    EXPECT_EQ(file->key, c.key) << c.path;
  }
}

// The placeholder is the last resort, so without "/index.html" a missing path yields no value. The
// ".html" fallback still works on its own.
TEST(ResolveBuiltinFile, NotFoundWithoutThePlaceholder) {
  test::MapPageProvider without_index(test::MapPageProvider::Files{{"/offline.html", "x"}});
  EXPECT_FALSE(resolve_builtin_file(without_index, "/missing").has_value());
  EXPECT_TRUE(resolve_builtin_file(without_index, "/offline").has_value());
}

// Only HTML bodies are repaired: the invalid 0xE9 becomes U+FFFD and the valid two-byte "é" stays.
// The PNG bytes come back unchanged.
TEST(ResolveBuiltinFile, HtmlIsUtf8TextOtherFilesAreUnchanged) {
  auto html = resolve_builtin_file(pages(), "/bad.html");
  ASSERT_TRUE(html.has_value());
  EXPECT_EQ(html->body, "caf\xEF\xBF\xBD ok \xC3\xA9");
  EXPECT_EQ(html->media_type, "text/html; charset=utf-8");

  auto png = resolve_builtin_file(pages(), "/splash-icon.png");
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->body, std::string("\x89PNG\r\n\x1A\n....", 12));
  EXPECT_EQ(png->media_type, "image/png");
}

// The extension of the last path segment decides first. A name starting with "." has none, and
// "/dir.js/file" takes nothing from its directory. With no known extension, the body is sniffed:
// the PNG signature, or "<!DOCTYPE html" or "<html" after leading blanks, in any case. Anything
// else, including "<p>", is "application/octet-stream".
TEST(BuiltinMediaType, ByNameThenByContent) {
  struct Case {
    std::string_view key;
    std::string_view body;
    std::string_view type;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"/a.html", "", "text/html; charset=utf-8"},
           {"/shell-chrome.js", "", "text/javascript; charset=utf-8"},
           {"/a.css", "", "text/css; charset=utf-8"},
           {"/a.svg", "", "image/svg+xml"},
           {"/a.json", "", "application/json"},
           {"/splash-icon.png", "", "image/png"},
           {"/noext", "\x89PNG\r\n\x1A\nrest", "image/png"},
           {"/noext", "  <!DOCTYPE html>", "text/html; charset=utf-8"},
           {"/noext", "<HTML>", "text/html; charset=utf-8"},
           {"/noext", "<p>", "application/octet-stream"},
           {"/.html", "", "application/octet-stream"},  // a dot file has no extension
           {"/dir.js/file", "", "application/octet-stream"},
           {"/data", "\x01", "application/octet-stream"},
       }) {
    EXPECT_EQ(builtin_media_type(c.key, c.body), c.type) << c.key;
  }
}

}  // namespace
}  // namespace kelvorin::shell
