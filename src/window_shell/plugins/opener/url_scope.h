#pragma once

// The opener's URL scope, as the access authority hands it to an admitted call: allow and
// deny lists of values {"url": pattern, "app": name}, where "*" in the pattern stands for
// any run of characters and an entry without "app" is for the default handler.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace kelvorin::shell {

// Whether the scope {"allow": [...], "deny": [...]} lets the opener open `url` with `app`
// (nothing: the default handler): an allow entry matches both and no deny entry does.
// Values of another shape match nothing. Pure; any thread.
bool url_scope_allows(const nlohmann::json& scope, std::string_view url,
                      std::optional<std::string_view> app);

}  // namespace kelvorin::shell
