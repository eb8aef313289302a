#pragma once

// Decides every page-command call: a call is admitted only when the resolved access record
// lets the calling page, in the calling window, call that command. Built once at the end
// of the application definition and read-only afterwards, so checks may run on any thread
// at once without a lock.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_shell/access/calling_page.h"
#include "window_shell/access/permission_catalogue.h"
#include "window_shell/access/resolved_access.h"
#include "window_shell/access/url_scope.h"

namespace kelvorin::shell {

struct Admission {
  // The entries that matched the call, in table order; they live as long as the authority.
  std::vector<const AccessEntry*> entries;
  // The global scope of the command's module when it has one ("opener"); else nullptr.
  const Scope* global_scope = nullptr;

  // The matched entries as JSON, for handing on with the call:
  // [{"origin": "builtin" or the pattern text, "windows": [...], "webviews": [...]}, ...]
  nlohmann::json to_json() const;
};

struct Refusal {
  enum class Reason {
    Denied,           // an entry of the denied table matched the call
    NotAllowed,       // the key is not in the allowed table (keys compare byte for byte)
    NoMatchingEntry,  // no entry of the key matched the page context and window
  };
  Reason reason;

  // One line in English for the page's rejected promise.
  std::string_view message() const;
};

class AccessAuthority {
 public:
  // Takes both in one step, the catalogue first; owns them from then on.
  AccessAuthority(PermissionCatalogue catalogue, ResolvedAccess access);

  // Admits or refuses a call of `command_key` from `page` in the window `window_label`
  // and its web view `webview_label`: the denied table first, then the allowed table by
  // key, the key's entries selected by page context and window label (or web-view label).
  // Any thread; never allocates on refusal.
  std::expected<Admission, Refusal> check(std::string_view command_key,
                                          std::string_view window_label,
                                          std::string_view webview_label,
                                          const CallingPage& page) const;

  // Whether the system opener may open `url_text`, with the application `app` or with the
  // default handler (nothing), by the opener's global scope (UrlScope::allows; nothing
  // without one). Compiled once, with the authority. Any thread.
  bool opener_scope_allows(std::string_view url_text,
                           std::optional<std::string_view> app = std::nullopt) const;

  const PermissionCatalogue& catalogue() const { return m_catalogue; }
  const ResolvedAccess& access() const { return m_access; }

 private:
  PermissionCatalogue m_catalogue;
  ResolvedAccess m_access;
  UrlScope m_opener_scope;
};

}  // namespace kelvorin::shell
