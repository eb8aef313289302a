#pragma once

// Access tables for tests that call commands as a page does: the built-in pages of window
// "main" may call the given command keys, and nothing else may call anything.

#include <initializer_list>
#include <memory>
#include <string_view>

#include "url/url_pattern_label.h"
#include "window_shell/access/access_authority.h"

namespace kelvorin::shell::test {

// Lets the built-in pages of window "main" call each of `keys`.
inline void admit_from_builtin_pages(ResolvedAccess& access,
                                     std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    AccessEntry entry;
    entry.windows.push_back(*url::LabelPattern::parse("main"));
    access.allowed[std::string(key)].push_back(std::move(entry));
  }
}

// An authority with the shell's own manifest, so that bare keys ("retry_connect") are
// governed by the table as in the program, admitting `keys` from the built-in pages.
inline std::shared_ptr<const AccessAuthority> builtin_page_authority(
    std::initializer_list<std::string_view> keys) {
  ResolvedAccess access;
  access.has_app_manifest = true;
  admit_from_builtin_pages(access, keys);
  return std::make_shared<const AccessAuthority>(PermissionCatalogue{}, std::move(access));
}

}  // namespace kelvorin::shell::test
