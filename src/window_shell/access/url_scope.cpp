/*
 * Compiles scope values of the form {"url": text, "app": text} into wildcard matchers. A URL is
 * allowed when an allow entry and no deny entry match both it and the app.
 */
#include "window_shell/access/url_scope.h"

#include <algorithm>

namespace kelvorin::shell {

UrlScope::UrlScope(const Scope& scope) : m_allow(compile(scope.allow)), m_deny(compile(scope.deny)) {}

bool UrlScope::allows(std::string_view url, std::optional<std::string_view> app) const {
  const auto matches = [&](const Entry& entry) {
    // An entry without an app matches only calls with no app, and an entry with one matches only
    // that exact app.
    return entry.app == app && entry.url.matches(url);
  };
  // An empty allow list admits nothing.
  return std::ranges::any_of(m_allow, matches) && std::ranges::none_of(m_deny, matches);
}

std::vector<UrlScope::Entry> UrlScope::compile(const std::vector<nlohmann::json>& values) {
  std::vector<Entry> entries;
  for (const auto& value : values) {
    // Values that are not objects with a string "url", or whose "app" is neither null nor a
    // string, are skipped silently.
    if (!value.is_object() || !value.contains("url") || !value["url"].is_string()) continue;
    Entry entry;
    if (const auto app = value.find("app"); app != value.end() && !app->is_null()) {
      if (!app->is_string()) continue;
      entry.app = app->get<std::string>();
    }
    std::string_view text = value["url"].get_ref<const std::string&>();
    for (auto star = text.find('*'); star != std::string_view::npos; star = text.find('*')) {
      entry.url.append_literal(text.substr(0, star));
      entry.url.append_wildcard();
      text.remove_prefix(star + 1);
    }
    entry.url.append_literal(text);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace kelvorin::shell
