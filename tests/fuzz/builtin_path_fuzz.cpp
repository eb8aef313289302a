// The built-in page path rules on any request path, as a page of the shell's own scheme
// can ask for it: they never read out of bounds or hit undefined behaviour, a key is
// valid UTF-8 text starting with "/", a request always finds the placeholder page at the
// latest, and what is served comes from one of the request's fallbacks in order.
//
// The path rules' UTF-8 repair must also agree with another implementation of the same
// decoder: ICU's UTF-8 converter, which substitutes U+FFFD for each maximal ill-formed
// subpart as the Encoding Standard does (the program reads UTF-8 with ICU's macros only).

#include <unicode/ucnv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "lib/unicode_text.h"
#include "window_shell/builtin_pages/builtin_files.h"
#include "window_shell/builtin_pages/page_provider.h"

namespace {

using kelvorin::fuzz::check;
using kelvorin::fuzz::printable;
using namespace kelvorin::shell;

class FixedPages final : public PageProvider {
 public:
  std::optional<std::string> get(std::string_view key) const override {
    for (const auto& [name, body] : FILES) {
      if (name == key) return std::string(body);
    }
    return std::nullopt;
  }
  void iterate(
      const std::function<void(std::string_view, std::span<const unsigned char>)>&) const override {
  }
  std::vector<ScriptHash> script_hashes(std::string_view) const override { return {}; }

  static constexpr std::pair<std::string_view, std::string_view> FILES[] = {
      {"/index.html", "<!doctype html><title>placeholder</title>"},
      {"/offline.html", "<!doctype html><title>offline</title>"},
      {"/docs/index.html", "<p>docs</p>"},
      {"/shell-chrome.js", "window.x = 1;"},
      {"/bad.html", "caf\xE9 ok \xC3\xA9"},
      {"/noext", "<html><body>x"},
  };
};

std::string percent_encode_all(std::string_view bytes) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += HEX[byte >> 4];
    out += HEX[byte & 0xF];
  }
  return out;
}

// Converts UTF-8 to UTF-8 through ICU's converter, which repairs as it goes.
std::string repaired_by_converter(std::string_view bytes) {
  std::string out(bytes.size() * 3 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      ucnv_convert("UTF-8", "UTF-8", out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                   static_cast<int32_t>(bytes.size()), &status);
  check(U_SUCCESS(status), "ICU converts the path", printable(bytes));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path = kelvorin::fuzz::as_text(data, size);

  const std::string key = builtin_key_for_path(path);
  check(key.starts_with('/') && kelvorin::is_valid_utf8(key), "a key is UTF-8 starting with /",
        printable(path) + " -> " + printable(key));

  static const FixedPages pages;
  const auto file = resolve_builtin_file(pages, path);
  check(file.has_value(), "the placeholder answers at the latest", printable(path));
  const std::string fallbacks[] = {key, key + ".html", key + "/index.html", "/index.html"};
  bool earlier_absent = true;
  for (const std::string& candidate : fallbacks) {
    if (candidate == file->key) break;
    earlier_absent = earlier_absent && !pages.get(candidate);
  }
  check(earlier_absent && pages.get(file->key).has_value(), "the first fallback present is served",
        printable(path) + " -> " + printable(file->key));
  check(!file->media_type.empty(), "a served file has a media type", printable(path));

  // Every byte encoded: the key is the bytes repaired, behind the "/" the rules put back.
  if (!path.empty()) {
    const std::string repaired = builtin_key_for_path("/" + percent_encode_all(path)).substr(1);
    const std::string expected = repaired_by_converter(path);
    check(repaired == expected, "the path rules repair UTF-8 as ICU's converter does",
          printable(path) + " -> " + printable(repaired) + " vs " + printable(expected));
  }
  return 0;
}
