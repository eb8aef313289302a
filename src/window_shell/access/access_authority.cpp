/*
 * Decides page-command calls from the resolved access record alone. check consults the denied
 * table first, so a matching denial wins over any allow. For a module key it then attaches the
 * module's global scope, and it collects every allowed entry of the key whose label and origin
 * tests both pass. The constructor compiles the "opener" module's global scope once, and
 * opener_scope_allows only reads it.
 */
#include "window_shell/access/access_authority.h"

#include <algorithm>

#include "window_shell/command_call.h"

namespace kelvorin::shell {
namespace {

constexpr std::string_view OPENER_MODULE = "opener";

bool origin_matches(const AccessEntry& entry, const CallingPage& page) {
  // A built-in page matches only a BuiltinPages origin; any other origin holds a UrlPattern, which
  // a built-in page fails because it has no URL.
  if (std::holds_alternative<BuiltinPages>(entry.origin)) return page.is_builtin();
  const url::Url* page_url = page.remote_url();
  return page_url != nullptr && std::get<url::UrlPattern>(entry.origin).matches(*page_url);
}

// An empty pattern list matches no label, so an entry with neither window nor web-view patterns
// never admits a call.
bool any_label_matches(const std::vector<url::LabelPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns,
                             [label](const url::LabelPattern& p) { return p.matches(label); });
}

// The label test first: it is a few byte comparisons, where the origin test of a remote
// page walks every component of the URL.
bool entry_matches(const AccessEntry& entry, std::string_view window_label,
                   std::string_view webview_label, const CallingPage& page) {
  // Either label list may admit the call, but the origin must match as well.
  return (any_label_matches(entry.windows, window_label) ||
          any_label_matches(entry.webviews, webview_label)) &&
         origin_matches(entry, page);
}

}  // namespace

nlohmann::json Admission::to_json() const {
  const auto texts = [](const std::vector<url::LabelPattern>& patterns) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& pattern : patterns) list.push_back(pattern.text());
    return list;
  };
  nlohmann::json out = nlohmann::json::array();
  // The entries point into m_access, so the JSON must be built while the authority is alive.
  for (const AccessEntry* entry : entries) {
    nlohmann::json item = nlohmann::json::object();
    if (const auto* pattern = std::get_if<url::UrlPattern>(&entry->origin)) {
      item["origin"] = pattern->text();
    } else {
      item["origin"] = "builtin";
    }
    item["windows"] = texts(entry->windows);
    item["webviews"] = texts(entry->webviews);
    out.push_back(std::move(item));
  }
  return out;
}

std::string_view Refusal::message() const {
  switch (reason) {
    case Reason::Denied:
      return "command denied by the access table";
    case Reason::NotAllowed:
      return "command not allowed by the access table";
    case Reason::NoMatchingEntry:
      return "command not allowed from this page or window";
  }
  // Reached only when reason holds a value outside the enum.
  return "command refused";
}

AccessAuthority::AccessAuthority(PermissionCatalogue catalogue, ResolvedAccess access)
    : m_catalogue(std::move(catalogue)), m_access(std::move(access)) {
  // Without an "opener" global scope, m_opener_scope keeps its default value.
  if (const auto it = m_access.global_scopes.find(OPENER_MODULE);
      it != m_access.global_scopes.end()) {
    m_opener_scope = UrlScope(it->second);
  }
}

std::expected<Admission, Refusal> AccessAuthority::check(std::string_view command_key,
                                                         std::string_view window_label,
                                                         std::string_view webview_label,
                                                         const CallingPage& page) const {
  // Denials are tested before the allowed table, so a key listed in both tables is refused
  // whenever a denied entry matches.
  if (const auto denied = m_access.denied.find(command_key); denied != m_access.denied.end()) {
    for (const AccessEntry& entry : denied->second) {
      if (entry_matches(entry, window_label, webview_label, page)) {
        return std::unexpected(Refusal{Refusal::Reason::Denied});
      }
    }
  }

  // Only a key that parses as a module key gets a global scope; the pointer refers into m_access
  // and is discarded with the Admission on refusal.
  const std::optional<PluginCommandKey> key = parse_plugin_command_key(command_key);
  Admission admission;
  if (key) {
    if (const auto it = m_access.global_scopes.find(key->module);
        it != m_access.global_scopes.end()) {
      admission.global_scope = &it->second;
    }
  } else if (!m_access.has_app_manifest) {
    // Without a manifest of its own the shell's bare commands are not governed by the
    // table; this shell always has one, so its own commands never take this path.
    return admission;
  }

  // Module keys missing from the allowed table are refused here too, whatever their global scope.
  const auto allowed = m_access.allowed.find(command_key);
  if (allowed == m_access.allowed.end()) {
    return std::unexpected(Refusal{Refusal::Reason::NotAllowed});
  }
  // Every matching entry is kept, not just the first, so the handler sees each grant in table
  // order.
  for (const AccessEntry& entry : allowed->second) {
    if (entry_matches(entry, window_label, webview_label, page)) {
      admission.entries.push_back(&entry);
    }
  }
  // No entry was pushed on this path, so the refusal leaves the vector unallocated.
  if (admission.entries.empty()) return std::unexpected(Refusal{Refusal::Reason::NoMatchingEntry});
  return admission;
}

bool AccessAuthority::opener_scope_allows(std::string_view url_text,
                                          std::optional<std::string_view> app) const {
  return m_opener_scope.allows(url_text, app);
}

}  // namespace kelvorin::shell
