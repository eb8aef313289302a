#pragma once

// A module's global scope of URLs, compiled once: allow and deny lists of values
// {"url": pattern, "app": name}, where "*" in the pattern stands for any run of characters
// and an entry without "app" (or with "app": null) is for the default handler. The opener's
// scope has this form; the access authority compiles it when the definition is built.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/url_pattern_wildcard.h"
#include "window_shell/access/resolved_access.h"

namespace kelvorin::shell {

class UrlScope {
 public:
  // A scope that allows nothing.
  UrlScope() = default;
  // Compiles `scope`'s lists. Values of another shape name no URL: they neither allow nor
  // deny one.
  explicit UrlScope(const Scope& scope);

  // Whether `url` may be opened with the application `app`, or with the default handler
  // (nothing): an allow entry matches both, and no deny entry does. Any thread.
  bool allows(std::string_view url, std::optional<std::string_view> app) const;

 private:
  struct Entry {
    url::pattern_detail::WildcardText url;
    std::optional<std::string> app;  // nothing: the entry is for the default handler
  };

  static std::vector<Entry> compile(const std::vector<nlohmann::json>& values);

  std::vector<Entry> m_allow;
  std::vector<Entry> m_deny;
};

}  // namespace kelvorin::shell
