#pragma once

// An access authority that admits the opener's commands in window "main" with the scope the
// program's definition gives it: mail, telephone and web links. For tests that call the
// opener the way a page does, and for the opener's scope, which the authority holds.

#include <memory>

#include "builtin_page_access.h"

namespace kelvorin::shell::test {

// The opener's part of the program's access table, to which a test may add its own keys.
inline ResolvedAccess opener_access() {
  using nlohmann::json;
  ResolvedAccess access;
  access.has_app_manifest = true;
  admit_from_builtin_pages(access, {"plugin:opener|open_url", "plugin:opener|reveal_item_in_dir",
                                    "plugin:opener|open_path", "plugin:opener|nothing"});
  access.global_scopes["opener"] = Scope{{json{{"url", "mailto:*"}}, json{{"url", "tel:*"}},
                                          json{{"url", "http://*"}}, json{{"url", "https://*"}}},
                                         {}};
  return access;
}

inline std::shared_ptr<const AccessAuthority> opener_authority() {
  return std::make_shared<const AccessAuthority>(PermissionCatalogue{}, opener_access());
}

}  // namespace kelvorin::shell::test
