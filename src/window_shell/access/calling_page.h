#pragma once

// The page that makes a page-command call, as the access authority tells page contexts
// apart: a page that the window shell served from its built-in table, or any other page,
// identified by its full URL.

#include <optional>
#include <utility>

#include "url/url.h"

namespace kelvorin::shell {

class CallingPage {
 public:
  static CallingPage builtin() { return CallingPage(std::nullopt); }
  static CallingPage remote(url::Url page_url) { return CallingPage(std::move(page_url)); }

  bool is_builtin() const { return !m_url; }
  // The remote page's URL; nullptr for a built-in page.
  const url::Url* remote_url() const { return m_url ? &*m_url : nullptr; }

 private:
  explicit CallingPage(std::optional<url::Url> page_url) : m_url(std::move(page_url)) {}

  std::optional<url::Url> m_url;
};

}  // namespace kelvorin::shell
