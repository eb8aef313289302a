#include "window_shell/plugins/deep_link/deep_link_plugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builtin_page_access.h"
#include "window_shell/builder.h"
#include "window_shell/fatal_error.h"
#include "window_shell/testing/test_app.h"

namespace kelvorin::shell {
namespace {

using testing::TestApp;
using Texts = std::vector<std::string>;

// The mobile section stays fixed, so only the desktop schemes vary between tests.
AppDefinition definition_with_schemes(nlohmann::json schemes) {
  auto definition = testing::test_definition();
  definition.config.plugins["deep-link"] = {
      {"desktop", {{"schemes", std::move(schemes)}}},
      {"mobile", nlohmann::json::array({{{"appLink", false}, {"scheme", {"kelvorin"}}}})}};
  // The misspelt key passes the table, so that the plug-in itself answers it.
  definition.access = test::builtin_page_authority(
      {"plugin:deep-link|get_current", "plugin:deep-link|get_Current"});
  return definition;
}

// The first argument plays the program path, which the plug-in skips.
TestApp make_app(Texts args, nlohmann::json schemes = {"kelvorin"}) {
  Builder builder;
  builder.plugin(std::make_unique<DeepLinkPlugin>(std::move(args)));
  return TestApp(std::move(builder), definition_with_schemes(std::move(schemes)));
}

// Keeps "no links" (nullopt) apart from an empty list, so the tests can tell the two apart.
std::optional<Texts> texts(const std::optional<std::vector<url::Url>>& urls) {
  if (!urls) return std::nullopt;
  Texts result;
  for (const auto& url : *urls) result.push_back(url.to_string());
  return result;
}

// value() throws on text that does not parse, so tests only hand over valid URLs.
url::Url parse(std::string_view text) { return url::Url::parse(text).value(); }

TEST(DeepLinkPlugin, TheLaunchLinksAreTheArgumentsOnTheConfiguredSchemes) {
  struct Case {
    Texts args;
    nlohmann::json schemes;
    std::optional<Texts> links;
  };
  // First case traced: the path is skipped, https and other: are not configured, "not a link" does
  // not parse, and the padded upper-case link is trimmed and lowered. A bare "kelvorin:" still
  // counts. With no match, or an empty scheme list, the result is nullopt rather than an empty
  // list. The last case shows that "HTTPS" in the settings matches https links.
  const std::vector<Case> cases = {
      {{"/usr/bin/kelvorin-desktop", "kelvorin://auth/callback?code=1", "https://a.example/",
        "  KELVORIN://auth  ", "not a link", "other:x", "kelvorin:"},
       {"kelvorin"},
       Texts{"kelvorin://auth/callback?code=1", "kelvorin://auth", "kelvorin:"}},
      // The program path is never a link, whatever it looks like.
      {{"kelvorin://auth/callback"}, {"kelvorin"}, std::nullopt},
      {{"/usr/bin/kelvorin-desktop"}, {"kelvorin"}, std::nullopt},
      {{}, {"kelvorin"}, std::nullopt},
      {{"/p", "kelvorin://a", "https://b.example/"}, nlohmann::json::array(), std::nullopt},
      {{"/p", "kelvorin://a", "https://b.example/", "x-other:1"},
       {"x-other", "HTTPS"},
       Texts{"https://b.example/", "x-other:1"}},
  };
  for (const auto& c : cases) {
    auto app = make_app(c.args, c.schemes);
    // The argument count shows which case failed.
    EXPECT_EQ(texts(current_deep_links(app.handle())), c.links) << c.args.size();
  }
}

// Order traced: the listener gets the new URLs as a JSON array while the current links still hold
// the launch link. The hook runs next, and the app's handler comes last, by which time the current
// links have been replaced.
TEST(DeepLinkPlugin, PublishesAnOpenedEventBeforeTheHandlerAndThenKeepsItsUrls) {
  auto app = make_app({"/p", "kelvorin://auth/callback?code=launch"});
  Texts seen;
  const auto handle = app.handle();
  handle.listen("deep-link://new-url", [&](const std::string& payload) {
    seen.push_back("listener " + payload);
    seen.push_back("listener current " + texts(current_deep_links(handle)).value().at(0));
  });
  on_open_url(handle, [&](std::vector<url::Url> urls) {
    seen.push_back("hook " + urls.at(0).to_string() + " " + urls.at(1).to_string());
  });
  app.start([&](const AppHandle& app_handle, const RunEvent& event) {
    if (!std::holds_alternative<run_event::Opened>(event)) return;
    seen.push_back("handler current " + texts(current_deep_links(app_handle)).value().at(0));
  });

  app.send(
      run_event::Opened{{parse("kelvorin://auth/callback?code=x"), parse("https://a.example")}});

  EXPECT_EQ(seen, (Texts{
                      R"(listener ["kelvorin://auth/callback?code=x","https://a.example/"])",
                      "listener current kelvorin://auth/callback?code=launch",
                      "hook kelvorin://auth/callback?code=x https://a.example/",
                      "handler current kelvorin://auth/callback?code=x",
                  }));
  EXPECT_EQ(texts(current_deep_links(handle)),
            (Texts{"kelvorin://auth/callback?code=x", "https://a.example/"}));
}

// Reopen, menu and exit-request events neither publish nor replace the launch link.
TEST(DeepLinkPlugin, OtherRunEventsPublishNothingAndChangeNothing) {
  auto app = make_app({"/p", "kelvorin://auth"});
  int published = 0;
  app.handle().listen("deep-link://new-url", [&](const std::string&) { ++published; });
  app.start();
  app.send(run_event::Reopen{});
  app.send(run_event::MenuEvent{"quit"});
  app.send(run_event::ExitRequested{});
  EXPECT_EQ(published, 0);
  EXPECT_EQ(texts(current_deep_links(app.handle())), Texts{"kelvorin://auth"});
}

// With no links the answer is JSON null; otherwise it is an array of link texts, and extra
// arguments are ignored.
TEST(DeepLinkPlugin, AnswersGetCurrentWithTheCurrentLinksOrNull) {
  auto none = make_app({"/p"});
  auto answer = none.call_command("main", "plugin:deep-link|get_current");
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_EQ(**answer, nlohmann::json(nullptr));

  auto app = make_app({"/p", "kelvorin://auth/callback?code=1"});
  answer = app.call_command("main", "plugin:deep-link|get_current", {{"ignored", 1}});
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_EQ(**answer, nlohmann::json({"kelvorin://auth/callback?code=1"}));

  app.start();
  app.send(run_event::Opened{{parse("kelvorin://auth/callback?code=2")}});
  answer = app.call_command("main", "plugin:deep-link|get_current");
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_EQ(**answer, nlohmann::json({"kelvorin://auth/callback?code=2"}));

  // The access table passes the misspelt command, so an answer arrives, but the plug-in refuses it
  // and the inner result holds no value.
  answer = app.call_command("main", "plugin:deep-link|get_Current");
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->has_value());
}

TEST(DeepLinkPlugin, TheOpenUrlHookHandsOnOnlyPayloadsThatReadWhole) {
  auto app = make_app({"/p", "kelvorin://auth/callback?code=launch"});
  std::vector<Texts> handed;
  on_open_url(app.handle(), [&](std::vector<url::Url> urls) {
    Texts list;
    for (const auto& url : urls) list.push_back(url.to_string());
    handed.push_back(std::move(list));
  });
  EXPECT_TRUE(handed.empty()) << "registering hands on no current links";

  // Each of these is dropped whole: a list with an empty string, a non-URL or a number, a payload
  // that is not a JSON array, or an event of another name.
  app.handle().emit("deep-link://new-url", R"(["kelvorin://auth/callback?code=1", ""])");
  app.handle().emit("deep-link://new-url", R"(["kelvorin://auth/callback?code=1", "no url"])");
  app.handle().emit("deep-link://new-url", R"(["kelvorin://auth/callback?code=1", 7])");
  app.handle().emit("deep-link://new-url", "kelvorin://auth/callback?code=1");
  app.handle().emit("deep-link://other", R"(["kelvorin://auth/callback?code=1"])");
  EXPECT_TRUE(handed.empty());

  // A good payload is normalised before it is handed on, and an empty array reaches the hook as an
  // empty list.
  app.handle().emit("deep-link://new-url",
                    R"([" KELVORIN://auth/callback?code=2 ", "https://a.example"])");
  app.handle().emit("deep-link://new-url", "[]");
  EXPECT_EQ(handed, (std::vector<Texts>{
                        {"kelvorin://auth/callback?code=2", "https://a.example/"},
                        {},
                    }));
}

// Without the plug-in, registering the hook is fatal, and there are no current links to report.
TEST(DeepLinkPlugin, TheHookNeedsThePlugin) {
  TestApp app{Builder()};
  EXPECT_THROW(on_open_url(app.handle(), [](std::vector<url::Url>) {}), FatalError);
  EXPECT_FALSE(current_deep_links(app.handle()).has_value());
}

// Schemes given as a bare string instead of an array must fail the build with a message naming the
// plug-in.
TEST(DeepLinkPlugin, MalformedSettingsFailTheBuild) {
  Builder builder;
  builder.plugin(std::make_unique<DeepLinkPlugin>(Texts{"/p"}));
  auto built = TestApp::try_build(std::move(builder), definition_with_schemes("kelvorin"));
  ASSERT_FALSE(built.has_value());
  EXPECT_NE(built.error().message.find("deep-link"), std::string::npos) << built.error().message;
}

}  // namespace
}  // namespace kelvorin::shell
