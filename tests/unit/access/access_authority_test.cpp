// The admission steps over small hand-made records, for the cases the real table never has
// (denials, web-view patterns, a shell without a manifest of its own, deny scopes).

#include "window_shell/access/access_authority.h"

#include <gtest/gtest.h>

namespace kelvorin::shell {
namespace {

url::LabelPattern label(std::string_view text) { return *url::LabelPattern::parse(text); }

AccessEntry builtin_entry(std::vector<std::string_view> windows,
                          std::vector<std::string_view> webviews = {}) {
  AccessEntry entry;
  for (auto w : windows) entry.windows.push_back(label(w));
  for (auto w : webviews) entry.webviews.push_back(label(w));
  return entry;
}

AccessEntry remote_entry(std::string_view origin, std::vector<std::string_view> windows) {
  AccessEntry entry = builtin_entry(std::move(windows));
  entry.origin = *url::UrlPattern::parse(origin);
  return entry;
}

template <class... Entries>
std::vector<AccessEntry> list(Entries&&... entries) {
  std::vector<AccessEntry> out;
  (out.push_back(std::forward<Entries>(entries)), ...);
  return out;
}

CallingPage remote(std::string_view text) { return CallingPage::remote(*url::Url::parse(text)); }

std::optional<Refusal::Reason> refusal_of(const std::expected<Admission, Refusal>& result) {
  if (result) return std::nullopt;
  return result.error().reason;
}

TEST(AccessAuthority, TheDeniedTableIsConsultedFirst) {
  ResolvedAccess access;
  access.has_app_manifest = true;
  access.allowed["plugin:window|close"] = list(builtin_entry({"*"}));
  access.denied["plugin:window|close"] =
      list(builtin_entry({"locked"}), remote_entry("https://*.example", {"*"}));
  const AccessAuthority authority({}, std::move(access));

  EXPECT_EQ(refusal_of(
                authority.check("plugin:window|close", "locked", "locked", CallingPage::builtin())),
            Refusal::Reason::Denied);
  EXPECT_EQ(refusal_of(authority.check("plugin:window|close", "main", "main",
                                       remote("https://a.example/"))),
            Refusal::Reason::Denied);
  // A denial that does not match the call leaves the allowed table to decide.
  EXPECT_TRUE(authority.check("plugin:window|close", "main", "main", CallingPage::builtin()));
}

TEST(AccessAuthority, AnEntryMatchesByWindowOrByWebView) {
  ResolvedAccess access;
  access.has_app_manifest = true;
  access.allowed["plugin:event|emit"] =
      list(builtin_entry({"main"}, {"side-*"}), builtin_entry({"tool-*"}));
  const AccessAuthority authority({}, std::move(access));
  const auto page = CallingPage::builtin();

  const auto by_window = authority.check("plugin:event|emit", "main", "x", page);
  ASSERT_TRUE(by_window);
  EXPECT_EQ(by_window->entries.size(), 1u);
  EXPECT_TRUE(authority.check("plugin:event|emit", "x", "side-panel", page));
  EXPECT_TRUE(authority.check("plugin:event|emit", "tool-1", "tool-1", page));
  EXPECT_EQ(refusal_of(authority.check("plugin:event|emit", "side-panel", "main", page)),
            Refusal::Reason::NoMatchingEntry);
}

TEST(AccessAuthority, EntriesAreSelectedByPageContext) {
  ResolvedAccess access;
  access.has_app_manifest = true;
  access.allowed["retry_connect"] =
      list(builtin_entry({"main"}), remote_entry("https://app.example", {"main"}),
           remote_entry("https://*.example", {"main"}));
  const AccessAuthority authority({}, std::move(access));

  const auto builtin = authority.check("retry_connect", "main", "main", CallingPage::builtin());
  ASSERT_TRUE(builtin);
  ASSERT_EQ(builtin->entries.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<BuiltinPages>(builtin->entries[0]->origin));

  const auto both =
      authority.check("retry_connect", "main", "main", remote("https://app.example/"));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->entries.size(), 2u);
  EXPECT_EQ(both->to_json(), nlohmann::json::parse(R"([
    {"origin": "https://app.example", "windows": ["main"], "webviews": []},
    {"origin": "https://*.example", "windows": ["main"], "webviews": []}])"));
  EXPECT_EQ(builtin->to_json()[0]["origin"], "builtin");
  // A remote page never passes for a built-in one, even on a URL that looks local.
  EXPECT_FALSE(authority.check("retry_connect", "main", "main",
                               remote("kelvorin-shell://localhost/splash.html")));
}

TEST(AccessAuthority, WithoutAManifestOfItsOwnTheShellsBareCommandsAreNotGoverned) {
  ResolvedAccess access;
  access.has_app_manifest = false;
  access.allowed["plugin:window|close"] = list(builtin_entry({"main"}));
  const AccessAuthority authority({}, std::move(access));

  const auto bare = authority.check("anything", "other", "other", CallingPage::builtin());
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->entries.empty());
  EXPECT_EQ(
      refusal_of(authority.check("plugin:window|minimize", "main", "main", CallingPage::builtin())),
      Refusal::Reason::NotAllowed);
}

TEST(AccessAuthority, AModulesGlobalScopeComesWithItsCommandsOnly) {
  ResolvedAccess access;
  access.has_app_manifest = true;
  access.allowed["plugin:fs|read"] = list(builtin_entry({"main"}));
  access.allowed["plugin:fsx|read"] = list(builtin_entry({"main"}));
  access.global_scopes["fs"] = {{nlohmann::json{{"path", "$HOME/*"}}}, {}};
  const AccessAuthority authority({}, std::move(access));

  const auto fs = authority.check("plugin:fs|read", "main", "main", CallingPage::builtin());
  ASSERT_TRUE(fs);
  ASSERT_NE(fs->global_scope, nullptr);
  EXPECT_EQ(fs->global_scope->allow.size(), 1u);
  EXPECT_EQ(
      authority.check("plugin:fsx|read", "main", "main", CallingPage::builtin())->global_scope,
      nullptr);
}

TEST(AccessAuthority, TheOpenersScopeHonoursDenialsAndNamedApplications) {
  ResolvedAccess access;
  access.global_scopes["opener"] = {
      {nlohmann::json{{"url", "https://*"}}, nlohmann::json{{"url", "ftp://*"}, {"app", "client"}},
       nlohmann::json{{"url", "tel:*"}, {"app", nullptr}}, nlohmann::json("https://*"),
       nlohmann::json{{"url", 7}}, nlohmann::json{{"url", "sms:*"}, {"app", true}}},
      {nlohmann::json{{"url", "https://blocked.example/*"}}}};
  const AccessAuthority authority({}, std::move(access));

  EXPECT_TRUE(authority.opener_scope_allows("https://ok.example/"));
  EXPECT_FALSE(authority.opener_scope_allows("https://blocked.example/page"));
  EXPECT_TRUE(authority.opener_scope_allows("https://blocked.example"));
  EXPECT_TRUE(authority.opener_scope_allows("ftp://files.example/", "client"));
  EXPECT_FALSE(authority.opener_scope_allows("ftp://files.example/"));
  EXPECT_FALSE(authority.opener_scope_allows("ftp://files.example/", "other"));
  EXPECT_TRUE(authority.opener_scope_allows("tel:123"));
  // Entries of another shape allow nothing.
  EXPECT_FALSE(authority.opener_scope_allows("sms:123"));
  EXPECT_FALSE(authority.opener_scope_allows("7"));

  const AccessAuthority without_scope({}, {});
  EXPECT_FALSE(without_scope.opener_scope_allows("https://ok.example/"));
}

TEST(AccessAuthority, RefusalsCarryAMessage) {
  for (const auto reason :
       {Refusal::Reason::Denied, Refusal::Reason::NotAllowed, Refusal::Reason::NoMatchingEntry}) {
    EXPECT_FALSE(Refusal{reason}.message().empty());
  }
}

}  // namespace
}  // namespace kelvorin::shell
