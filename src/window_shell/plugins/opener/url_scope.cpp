/*
 * Decides whether an opener scope lets a URL open, with or without a named application. The URL
 * must match some entry of the "allow" list and no entry of the "deny" list. Each entry pairs a
 * wildcard URL pattern with an optional app name.
 */
#include "window_shell/plugins/opener/url_scope.h"

#include "url/url_pattern_wildcard.h"

namespace kelvorin::shell {
namespace {

bool entry_matches(const nlohmann::json& entry, std::string_view url,
                   std::optional<std::string_view> app) {
  if (!entry.is_object()) return false;
  const auto pattern = entry.find("url");
  if (pattern == entry.end() || !pattern->is_string()) return false;

  const auto named = entry.find("app");
  // An entry without an app, or with null, matches only calls that name no app; an entry that
  // names one matches only that exact name.
  if (named == entry.end() || named->is_null()) {
    if (app) return false;
  } else if (!named->is_string() || !app || named->get_ref<const std::string&>() != *app) {
    return false;
  }

  url::pattern_detail::WildcardText matcher;
  std::string_view text = pattern->get_ref<const std::string&>();
  for (auto star = text.find('*'); star != std::string_view::npos; star = text.find('*')) {
    matcher.append_literal(text.substr(0, star));
    matcher.append_wildcard();
    text.remove_prefix(star + 1);
  }
  matcher.append_literal(text);
  return matcher.matches(url);
}

bool any_matches(const nlohmann::json& scope, std::string_view list, std::string_view url,
                 std::optional<std::string_view> app) {
  const auto entries = scope.find(list);
  // A missing or non-array list matches nothing, so a scope without "allow" permits no URL, and
  // one without "deny" refuses none that "allow" matched.
  if (entries == scope.end() || !entries->is_array()) return false;
  for (const auto& entry : *entries) {
    if (entry_matches(entry, url, app)) return true;
  }
  return false;
}

}  // namespace

bool url_scope_allows(const nlohmann::json& scope, std::string_view url,
                      std::optional<std::string_view> app) {
  if (!scope.is_object()) return false;
  return any_matches(scope, "allow", url, app) && !any_matches(scope, "deny", url, app);
}

}  // namespace kelvorin::shell
