// The access table that the program carries, checked through the access authority.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "definition/build_app_definition.h"
#include "window_shell/access/access_authority.h"

namespace kelvorin::shell {
namespace {

const std::string APP_URL = KELVORIN_TEST_DEFAULT_CLIENT_APP_URL;
const std::string API_URL = KELVORIN_TEST_SERVICE_API_ORIGIN;
const std::string DOMAIN = KELVORIN_TEST_SERVICE_DOMAIN;

class AccessTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_definition =
        new AppDefinition(definition::build_app_definition(definition::make_page_table()));
  }
  static void TearDownTestSuite() {
    delete s_definition;
    s_definition = nullptr;
  }

  static const AccessAuthority& authority() { return *s_definition->access; }
  static const ResolvedAccess& record() { return authority().access(); }

  static std::expected<Admission, Refusal> from_builtin(std::string_view key,
                                                        std::string_view window = "main") {
    return authority().check(key, window, window, CallingPage::builtin());
  }
  static std::expected<Admission, Refusal> from_remote(std::string_view key, std::string_view page,
                                                       std::string_view window = "main") {
    auto url = url::Url::parse(page);
    EXPECT_TRUE(url) << page;
    return authority().check(key, window, window, CallingPage::remote(*url));
  }

  static std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const auto& [key, entries] : record().allowed) out.push_back(key);
    return out;
  }

 private:
  static inline AppDefinition* s_definition = nullptr;
};

std::vector<std::string> expected_keys() {
  const std::vector<std::pair<std::string, std::vector<std::string>>> modules = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "shell_version", "supports_multiple_windows", "version"}},
      {"deep-link", {"get_current"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "close",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "maximize",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "start_dragging",
        "theme",
        "title",
        "toggle_maximize",
        "unmaximize"}},
  };
  std::vector<std::string> keys;
  for (const auto& [module, commands] : modules) {
    for (const auto& command : commands) keys.push_back("plugin:" + module + "|" + command);
  }
  keys.push_back("retry_connect");
  return keys;
}

TEST_F(AccessTable, HoldsTheGrantedKeysWithOneRunOfFourteenEntriesEach) {
  EXPECT_EQ(keys(), expected_keys());
  std::size_t entries = 0;
  std::size_t origin_patterns = 0;
  for (const auto& [key, list] : record().allowed) {
    EXPECT_EQ(list.size(), key == "plugin:window|is_maximized" ? 28u : 14u) << key;
    entries += list.size();
    for (const auto& entry : list) {
      origin_patterns += std::holds_alternative<url::UrlPattern>(entry.origin) ? 1 : 0;
    }
  }
  EXPECT_EQ(record().allowed.size(), 102u);
  EXPECT_EQ(entries, 1442u);
  EXPECT_EQ(origin_patterns, 1339u);
  EXPECT_TRUE(record().denied.empty());
  EXPECT_TRUE(record().command_scopes.empty());
  EXPECT_TRUE(record().has_app_manifest);
}

TEST_F(AccessTable, EachRunIsTheBuiltinPagesThenTheThirteenOriginsForWindowMain) {
  const std::vector<std::string> origins = {"http://localhost:*",
                                            "http://127.0.0.1:*",
                                            "https://localhost:*",
                                            "https://127.0.0.1:*",
                                            "http://10.*:*",
                                            "https://10.*:*",
                                            "http://192.168.*:*",
                                            "https://192.168.*:*",
                                            "http://172.16.*:*",
                                            "https://172.16.*:*",
                                            APP_URL,
                                            API_URL,
                                            "https://*." + DOMAIN};
  for (const auto& [key, list] : record().allowed) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const AccessEntry& entry = list[i];
      ASSERT_EQ(entry.windows.size(), 1u);
      EXPECT_EQ(entry.windows[0].text(), "main");
      EXPECT_TRUE(entry.webviews.empty());
      EXPECT_FALSE(entry.scope_id);
      if (i % 14 == 0) {
        EXPECT_TRUE(std::holds_alternative<BuiltinPages>(entry.origin)) << key << " " << i;
      } else {
        ASSERT_TRUE(std::holds_alternative<url::UrlPattern>(entry.origin)) << key << " " << i;
        EXPECT_EQ(std::get<url::UrlPattern>(entry.origin).text(), origins[i % 14 - 1]);
      }
    }
  }
}

TEST_F(AccessTable, ABuiltinPageInWindowMainMayCallEveryKeyAndNoOther) {
  for (const auto& key : expected_keys()) {
    const auto admitted = from_builtin(key);
    ASSERT_TRUE(admitted) << key;
    // The built-in entry of each run, and nothing remote.
    EXPECT_EQ(admitted->entries.size(), key == "plugin:window|is_maximized" ? 2u : 1u) << key;
    for (const AccessEntry* entry : admitted->entries) {
      EXPECT_TRUE(std::holds_alternative<BuiltinPages>(entry->origin));
    }
  }
  for (const std::string_view key :
       {"plugin:opener|open_path", "plugin:window|set_title", "plugin:window|show",
        "plugin:deep-link|register", "plugin:deep-link|is_registered",
        "plugin:webview|create_webview", "plugin:app|app_hide", "plugin:core|close", "close",
        "open_url", "shell_version", "retry", "plugin:retry_connect", ""}) {
    const auto refused = from_builtin(key);
    ASSERT_FALSE(refused) << key;
    EXPECT_EQ(refused.error().reason, Refusal::Reason::NotAllowed) << key;
  }
}

TEST_F(AccessTable, KeysCompareByteForByte) {
  for (const std::string_view key :
       {"plugin:window|Close", "Plugin:window|close", "plugin:Window|close", "plugin:window|close ",
        " plugin:window|close", "plugin:window |close", "plugin:window|close\n",
        "plugin:window:close", "plugin:window||close", "Retry_connect", "retry_connect ",
        "RETRY_CONNECT", "retry-connect"}) {
    EXPECT_FALSE(from_builtin(key)) << '"' << key << '"';
  }
  EXPECT_FALSE(from_builtin(std::string_view("plugin:window|close\0", 20)));
  EXPECT_FALSE(from_builtin(std::string_view("retry_connect\0", 14)));
}

TEST_F(AccessTable, OtherWindowsAreRefusedEverywhere) {
  for (const std::string_view window :
       {"", "Main", "MAIN", "main ", " main", "main2", "mai", "other", "*", "splash"}) {
    for (const std::string_view key : {"retry_connect", "plugin:window|close"}) {
      const auto builtin = from_builtin(key, window);
      ASSERT_FALSE(builtin) << window;
      EXPECT_EQ(builtin.error().reason, Refusal::Reason::NoMatchingEntry);
      EXPECT_FALSE(from_remote(key, "http://localhost:1420/", window)) << window;
    }
  }
  // A web view called "main" in another window is no way in either: no entry lists web views.
  EXPECT_FALSE(authority().check("retry_connect", "other", "main", CallingPage::builtin()));
}

TEST_F(AccessTable, RemotePagesAreAdmittedExactlyOnTheGrantedOrigins) {
  const std::string app_host = APP_URL.substr(APP_URL.find("://") + 3);
  struct Case {
    std::string url;
    int origin;  // the matching origin pattern, 1 to 13; 0 for none
  };
  // The web application and the API may live on subdomains of the service's domain, and
  // then pattern 13 matches them too.
  const auto also_subdomain = [&](const std::string& origin) {
    return origin.ends_with("." + DOMAIN);
  };
  const std::vector<Case> cases = {
      {"http://localhost:1420/", 1},
      {"http://localhost/", 1},
      {"http://localhost:65535/a/b?q=1#frag", 1},
      {"http://LOCALHOST:3000", 1},
      {"http://user:pass@localhost:8080/", 1},
      {"http://127.0.0.1:9/", 2},
      {"https://localhost:8443/x", 3},
      {"https://127.0.0.1/", 4},
      {"http://10.0.0.1:8080/", 5},
      {"http://10.255.255.255/", 5},
      {"https://10.1.2.3:444/", 6},
      {"http://192.168.1.20:5173/", 7},
      {"https://192.168.0.1/", 8},
      {"http://172.16.0.5:3000/", 9},
      {"https://172.16.200.1/", 10},
      {"https://" + app_host + "/", 11},
      {"https://" + app_host + ":443/", 11},
      {"https://" + app_host + "/deep/path?x=1#y", 11},
      {API_URL + "/v1/things", 12},
      {"https://x." + DOMAIN + "/", 13},
      {"https://a.b.c." + DOMAIN + "/", 13},
      {"https://x." + DOMAIN + ":443/", 13},
      // Refused: ranges and hosts that no pattern names.
      {"http://172.20.0.1:3000/", 0},
      {"https://172.20.0.1/", 0},
      {"http://172.17.0.1/", 0},
      {"http://11.0.0.1/", 0},
      {"http://192.169.0.1/", 0},
      {"http://[::1]:3000/", 0},
      {"http://127.0.0.2/", 0},
      {"http://127.0.0.1.example/", 0},
      {"http://localhost.example/", 0},
      // Refused: the default host over plain http, or on a port of its own.
      {"http://" + app_host + "/", 0},
      {"https://" + app_host + ":8443/", 0},
      {"https://" + app_host + ":80/", 0},
      // Refused: the bare service domain, look-alike hosts, other ports and schemes.
      {"https://" + DOMAIN + "/", 0},
      {"http://x." + DOMAIN + "/", 0},
      {"https://x." + DOMAIN + ":8443/", 0},
      {"https://evil" + DOMAIN + "/", 0},
      {"https://" + DOMAIN + ".evil.test/", 0},
      {"https://x." + DOMAIN + ".evil.test/", 0},
      {"file:///tmp/index.html", 0},
      {"about:blank", 0},
      {"data:text/html,hi", 0},
      {"ws://localhost:1420/", 0},
      {"kelvorin://auth/callback", 0},
  };
  for (const auto& c : cases) {
    for (const auto& key : {std::string("retry_connect"), std::string("plugin:window|close"),
                            std::string("plugin:window|is_maximized")}) {
      const auto result = from_remote(key, c.url);
      if (c.origin == 0) {
        ASSERT_FALSE(result) << c.url;
        EXPECT_EQ(result.error().reason, Refusal::Reason::NoMatchingEntry) << c.url;
        continue;
      }
      ASSERT_TRUE(result) << c.url << " " << key;
      std::vector<int> origins = {c.origin};
      if ((c.origin == 11 && also_subdomain(APP_URL)) ||
          (c.origin == 12 && also_subdomain(API_URL))) {
        origins.push_back(13);
      }
      // In each run, the entries of the matching patterns, in table order.
      const auto& list = record().allowed.find(key)->second;
      std::vector<const AccessEntry*> expected;
      for (std::size_t run = 0; run < list.size() / 14; ++run) {
        for (const int origin : origins) expected.push_back(&list[run * 14 + origin]);
      }
      EXPECT_EQ(result->entries, expected) << c.url;
    }
  }
}

TEST_F(AccessTable, EveryKeyIsOpenToAGrantedRemoteOrigin) {
  const auto page = url::Url::parse("http://10.0.0.7:3000/app");
  ASSERT_TRUE(page);
  for (const auto& key : expected_keys()) {
    EXPECT_TRUE(authority().check(key, "main", "main", CallingPage::remote(*page))) << key;
  }
}

TEST_F(AccessTable, OpenerCallsReceiveTheOpenersScope) {
  const auto admitted = from_builtin("plugin:opener|open_url");
  ASSERT_TRUE(admitted);
  ASSERT_NE(admitted->global_scope, nullptr);
  EXPECT_EQ(nlohmann::json(admitted->global_scope->allow),
            nlohmann::json::parse(
                R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
  EXPECT_TRUE(admitted->global_scope->deny.empty());
  EXPECT_EQ(from_builtin("plugin:window|close")->global_scope, nullptr);
  EXPECT_EQ(from_builtin("retry_connect")->global_scope, nullptr);
}

TEST_F(AccessTable, TheOpenerOpensOnlyMailTelephoneAndWebAddresses) {
  for (const std::string_view text :
       {"mailto:someone@example.com", "tel:+441234567", "http://example.com/",
        "https://example.com/a?b#c", "https://", "mailto:"}) {
    EXPECT_TRUE(authority().opener_scope_allows(text)) << text;
  }
  for (const std::string_view text :
       {"file:///etc/passwd", "ftp://example.com/", "javascript:alert(1)", "data:text/html,x",
        "kelvorin://auth", "smb://host/share", "", "https:", "http:/x", " https://example.com",
        "HTTPS://example.com", "Mailto:x"}) {
    EXPECT_FALSE(authority().opener_scope_allows(text)) << text;
  }
  // The entries name no application: asking for one matches none of them.
  EXPECT_FALSE(authority().opener_scope_allows("https://example.com/", "firefox"));
  EXPECT_FALSE(authority().opener_scope_allows("https://example.com/", ""));
}

}  // namespace
}  // namespace kelvorin::shell
