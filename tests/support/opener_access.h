#pragma once

// An access authority that admits the opener's commands in window "main" with the scope the
// program's definition gives it: mail, telephone and web links. For tests that call the
// opener the way a page does, and for the opener's scope, which the authority holds.

#include <memory>

#include "url/url_pattern_label.h"
#include "window_shell/access/access_authority.h"

namespace kelvorin::shell::test {

inline std::shared_ptr<const AccessAuthority> opener_authority() {
  using nlohmann::json;
  ResolvedAccess access;
  access.has_app_manifest = true;
  for (const char* key : {"plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
                          "plugin:opener|open_path", "plugin:opener|nothing"}) {
    AccessEntry entry;
    entry.windows.push_back(*url::LabelPattern::parse("main"));
    access.allowed[key].push_back(std::move(entry));
  }
  access.global_scopes["opener"] = Scope{{json{{"url", "mailto:*"}}, json{{"url", "tel:*"}},
                                          json{{"url", "http://*"}}, json{{"url", "https://*"}}},
                                         {}};
  return std::make_shared<const AccessAuthority>(PermissionCatalogue{}, std::move(access));
}

}  // namespace kelvorin::shell::test
