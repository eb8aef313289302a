/*
 * Tests handle_incoming_urls and the entry points that feed it: the listeners on NEW_URL_EVENT,
 * the Opened case of on_run_event, and on_second_instance. Each text that holds a kelvorin auth
 * link is mapped to a target under TEST_BASE and logged with its query redacted, and then window
 * "main" gets a focus and a navigate. A filter kept in the LastDeepLink state drops a target equal
 * to the last handled one within ten seconds, behind a lock whose poisoning is fatal. Before the
 * fixture's start(), links are only logged.
 */
#include "lib/sign_in/incoming_links.h"

#include <gtest/gtest.h>

#include <thread>

#include "shell_fixture.h"
#include "window_shell/fatal_error.h"
#include "window_shell/plugins/deep_link/deep_link_plugin.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using Operations = shell::testing::TestApp::Operations;
using Lines = std::vector<std::string>;

// The auth host becomes the path /auth/callback under TEST_BASE, and the query is carried over
// unchanged.
constexpr std::string_view LINK = "kelvorin://auth?code=1";
constexpr std::string_view TARGET = "http://127.0.0.1:9/auth/callback?code=1";
const std::string HANDLING =
    "handle_incoming_urls: handling target -> http://127.0.0.1:9/auth/callback?[redacted]";
const std::string DROPPED =
    "handle_incoming_urls: dropped duplicate -> http://127.0.0.1:9/auth/callback?[redacted]";

// Counts navigate operations only, since each handled target records a focus followed by a
// navigate.
std::size_t navigations(const ShellFixture& f) {
  return static_cast<std::size_t>(
      std::ranges::count_if(f.operations(), [](const auto& op) { return op.at(0) == "navigate"; }));
}

std::size_t count(const Lines& lines, const std::string& line) {
  return static_cast<std::size_t>(std::ranges::count(lines, line));
}

void handle(ShellFixture& f, std::string_view text) {
  handle_incoming_urls(f.handle(), TEST_BASE, std::vector<std::string>{std::string(text)});
}

TEST(HandleIncomingUrls, NothingToHandleLeavesNoTrace) {
  ShellFixture f;
  f.start();
  handle_incoming_urls(f.handle(), TEST_BASE, std::vector<std::string>{});
  // A program path, empty or blank text, an incomplete scheme, another scheme and another kelvorin
  // host all give no candidate, so nothing is logged and no target is remembered.
  handle_incoming_urls(
      f.handle(), TEST_BASE,
      std::vector<std::string>{std::string(PROGRAM_PATH), "", "  ", "kelvorin:", "kelvorin",
                               "https://a.test/x", "kelvorin://other"});
  EXPECT_TRUE(f.log().empty());
  EXPECT_TRUE(f.operations().empty());
  EXPECT_EQ(*f.handle().try_state<LastDeepLink>()->last.lock(), std::nullopt);
}

TEST(HandleIncomingUrls, CandidatesInOrderWithTheirTargets) {
  ShellFixture f;
  f.start();
  // Whitespace such as U+3000 is trimmed, a link is found inside surrounding text and ends at '|',
  // and an https link whose path starts at /auth/callback is moved onto TEST_BASE with its path
  // and query kept.
  handle_incoming_urls(f.handle(), TEST_BASE,
                       std::vector<std::string>{"  kelvorin://auth?a=1\u3000",
                                                "open \"kelvorin://x/en/auth/callback|y",
                                                "https://other.test/auth/callback/more?b=2"});
  EXPECT_EQ(f.operations(),
            (Operations{focus_op(), navigate_op("http://127.0.0.1:9/auth/callback?a=1"), focus_op(),
                        navigate_op("http://127.0.0.1:9/en/auth/callback"), focus_op(),
                        navigate_op("http://127.0.0.1:9/auth/callback/more?b=2")}));
}

TEST(DuplicateFilter, TenWholeSeconds) {
  ShellFixture f;
  f.start();
  handle(f, LINK);
  // A repeat at 9.9 s is dropped and one at exactly 10 s is handled, so only elapsed times below
  // ten seconds count as duplicates.
  f.clock.advance(9900ms);
  handle(f, LINK);  // 9.9 s: dropped
  f.clock.advance(100ms);
  handle(f, LINK);  // 10 s: handled
  EXPECT_EQ(navigations(f), 2u);
  EXPECT_EQ(count(f.log(), HANDLING), 2u);
  EXPECT_EQ(count(f.log(), DROPPED), 1u);
}

TEST(DuplicateFilter, ADroppedRepeatDoesNotExtendTheWindow) {
  ShellFixture f;
  f.start();
  handle(f, LINK);
  f.clock.advance(5s);
  // A dropped repeat does not refresh the remembered time: the third call is 11 s after the
  // handled one and goes through.
  handle(f, LINK);
  f.clock.advance(6s);
  handle(f, LINK);  // 11 s after the handling
  EXPECT_EQ(navigations(f), 2u);
}

TEST(DuplicateFilter, EveryFourSeconds) {
  ShellFixture f;
  f.start();
  std::vector<int> handled_at;
  // Calls at 4 and 8 s are within ten seconds of 0, 12 is handled, 16 and 20 fall within ten
  // seconds of 12, and 24 is handled.
  for (int second = 0; second <= 24; second += 4) {
    const auto before = navigations(f);
    handle(f, LINK);
    if (navigations(f) > before) handled_at.push_back(second);
    f.clock.advance(4s);
  }
  EXPECT_EQ(handled_at, (std::vector<int>{0, 12, 24}));
}

TEST(DuplicateFilter, OnlyTheLastTargetIsRemembered) {
  ShellFixture f;
  f.start();
  // Only the last target is remembered, so the second "a" is compared with "b" and is not dropped.
  handle_incoming_urls(
      f.handle(), TEST_BASE,
      std::vector<std::string>{"kelvorin://auth?a", "kelvorin://auth?b", "kelvorin://auth?a"});
  EXPECT_EQ(navigations(f), 3u);
  EXPECT_TRUE(std::ranges::none_of(f.log(), [](const std::string& l) {
    return l.starts_with("handle_incoming_urls: dropped");
  }));
}

TEST(DuplicateFilter, TargetsAreComparedNotLinks) {
  ShellFixture f;
  f.start();
  // The first three links give the same target, the scheme's case not mattering, so two are
  // dropped. The query's case does matter, so ?X=1 is handled.
  handle_incoming_urls(
      f.handle(), TEST_BASE,
      std::vector<std::string>{"kelvorin://auth?x=1", "kelvorin://auth/callback?x=1",
                               "KELVORIN://auth/callback?x=1", "kelvorin://auth/callback?X=1"});
  EXPECT_EQ(navigations(f), 2u);
}

TEST(DuplicateFilter, NoFilterBeforeTheStatesExist) {
  // Without start() and without the fake clock no state exists, so both links are logged as
  // handled and nothing is filtered or navigated.
  ShellFixture f(FixtureOptions{.fake_clock = false});
  handle_incoming_urls(f.handle(), TEST_BASE,
                       std::vector<std::string>{std::string(LINK), std::string(LINK)});
  EXPECT_EQ(f.log(), (Lines{HANDLING, HANDLING}));
  EXPECT_TRUE(f.operations().empty());
}

TEST(DuplicateFilter, RemembersTargetsThatNavigatedNothing) {
  ShellFixture f;
  f.start();
  // With the main window closed nothing is navigated, yet the target is still remembered and its
  // repeat is dropped.
  f.app.close_window("main");
  handle(f, LINK);
  handle(f, LINK);
  EXPECT_EQ(f.log(), (Lines{HANDLING, DROPPED}));
}

TEST(DuplicateFilter, APoisonedLockIsFatal) {
  ShellFixture f;
  f.start();
  // A poisoned lock ends in a fatal error before any window operation is made.
  poison(f.handle().try_state<LastDeepLink>()->last);
  EXPECT_EQ(fatal_error_of([&] { handle(f, LINK); }),
            "last deep link lock: poisoned lock: another task failed inside");
  EXPECT_TRUE(f.operations().empty());
}

TEST(DuplicateFilter, TwoThreadsWithTheSameTargetNavigateOnce) {
  // Many rounds make an interleaving likely. Exactly one navigation shows that checking and
  // recording the target happen together under the lock.
  for (int iteration = 0; iteration < 300; ++iteration) {
    ShellFixture f;
    f.start();
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&] {
        handle(f, LINK);
        ++done;
      });
    }
    // The main thread keeps the fixture running until both workers have finished, and only then
    // joins them.
    f.run_until([&] { return done.load() == 2; });
    for (auto& t : threads) t.join();
    ASSERT_EQ(navigations(f), 1u) << iteration;
    const auto log = f.log();
    ASSERT_EQ(count(log, HANDLING), 1u) << iteration;
    ASSERT_EQ(count(log, DROPPED), 1u) << iteration;
  }
}

TEST(OpenedUrls, OneLinkByThreeRoadsNavigatesOnce) {
  ShellFixture f;
  f.start();
  // The deep-link plug-in publishes first (both listeners), then the handler sees the event.
  f.handle().emit(shell::NEW_URL_EVENT, R"(["kelvorin://auth?code=1"])");
  on_run_event(f.handle(), shell::run_event::Opened{{*url::Url::parse(LINK)}});
  EXPECT_EQ(f.log(), (Lines{HANDLING,
                            "focus_and_navigate: navigating live webview -> "
                            "http://127.0.0.1:9/auth/callback?[redacted]",
                            "navigate_window: ok -> http://127.0.0.1:9/auth/callback?[redacted]",
                            DROPPED, DROPPED}));
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op(TARGET)}));
}

TEST(OpenedUrls, TwoTargetsAreNavigatedThroughByEveryRoad) {
  ShellFixture f;
  f.start();
  f.handle().emit(shell::NEW_URL_EVENT, R"(["kelvorin://auth?a", "kelvorin://auth?b"])");
  on_run_event(f.handle(), shell::run_event::Opened{{*url::Url::parse("kelvorin://auth?a"),
                                                     *url::Url::parse("kelvorin://auth?b")}});
  // Along each road a and b alternate, so no target equals the one before it and all six navigate.
  EXPECT_EQ(navigations(f), 6u);
}

TEST(OpenedUrls, OtherRunEventsAndOtherLinksChangeNothing) {
  ShellFixture f;
  f.start();
  on_run_event(f.handle(), shell::run_event::Reopen{});
  on_run_event(f.handle(), shell::run_event::ExitRequested{});
  on_run_event(f.handle(), shell::run_event::MenuEvent{"x"});
  // An Opened event with no URLs, or with only non-kelvorin URLs, does nothing.
  on_run_event(f.handle(), shell::run_event::Opened{});
  on_run_event(f.handle(), shell::run_event::Opened{{*url::Url::parse("https://a.test/other"),
                                                     *url::Url::parse("mailto:a@b.test")}});
  EXPECT_TRUE(f.log().empty());
  EXPECT_TRUE(f.operations().empty());
}

TEST(OpenedUrls, BeforeTheSetupStepTheLinkIsOnlyLogged) {
  ShellFixture f;
  // Before start() the link is logged as handled but nothing is navigated.
  on_run_event(f.handle(), shell::run_event::Opened{{*url::Url::parse(LINK)}});
  EXPECT_EQ(f.log(), (Lines{HANDLING}));
  EXPECT_TRUE(f.operations().empty());
}

TEST(Listeners, PayloadsThatDoNotReadAreIgnored) {
  ShellFixture f;
  f.start();
  // Payloads that read_link_texts rejects give no text to either listener, and "[]" gives no
  // candidate.
  for (std::string_view payload :
       {"", "[]", "kelvorin://auth?code=1", R"("kelvorin://auth?code=1")", "null", "{}",
        R"(["kelvorin://auth?code=1", 1])", R"(["kelvorin://auth?code=1"] x)"}) {
    f.handle().emit(shell::NEW_URL_EVENT, std::string(payload));
  }
  EXPECT_TRUE(f.log().empty());
  EXPECT_TRUE(f.operations().empty());
}

TEST(Listeners, EachJudgesThePayloadByItself) {
  ShellFixture f;
  f.start();
  // Not every string is an absolute URL: the URL listener ignores the whole payload, the
  // text listener hands both on, and the embedded link is found in the second.
  f.handle().emit(shell::NEW_URL_EVENT, R"(["", "see kelvorin://auth?code=1"])");
  EXPECT_EQ(f.log().front(), HANDLING);
  EXPECT_EQ(navigations(f), 1u);
}

TEST(Listeners, TextAndSerialisedFormsGiveTheSameTarget) {
  ShellFixture f;
  f.start();
  // Both listeners reach the same target despite the spaces, the escaped slashes and the uppercase
  // scheme, so the second one is dropped.
  f.handle().emit(shell::NEW_URL_EVENT, R"(["  KELVORIN:\/\/auth?code=1 "])");
  EXPECT_EQ(navigations(f), 1u);
  EXPECT_EQ(count(f.log(), DROPPED), 1u);
}

TEST(SecondLaunch, LogsTheArgumentsThenHandlesThem) {
  ShellFixture f;
  f.start();
  // The argument line comes first, with each argument quoted as debug_quoted does and the link's
  // query and fragment redacted. The navigation keeps the query and loses the fragment.
  on_second_instance(f.handle(),
                     {std::string(PROGRAM_PATH), "kelvorin://auth/callback?code=s3cret#frag",
                      "say \"hi\"\n", "caf\u00e9 e\u0301"},
                     "/home/someone");
  EXPECT_EQ(f.log().front(),
            "single-instance: argv=[\"/usr/bin/kelvorin-desktop\", "
            "\"kelvorin://auth/callback?[redacted]\", \"say \\\"hi\\\"\\n\", "
            "\"caf\u00e9 e\\u{301}\"]");
  EXPECT_EQ(f.log().at(1), HANDLING);
  EXPECT_EQ(f.operations(),
            (Operations{focus_op(), navigate_op("http://127.0.0.1:9/auth/callback?code=s3cret")}));
}

TEST(SecondLaunch, WithoutLinksOnlyTheArgumentLine) {
  ShellFixture f;
  f.start();
  // With no link among the arguments, only the argument line is logged and no window operation is
  // made.
  on_second_instance(f.handle(), {std::string(PROGRAM_PATH)}, "");
  EXPECT_EQ(f.log(), (Lines{"single-instance: argv=[\"/usr/bin/kelvorin-desktop\"]"}));
  EXPECT_TRUE(f.operations().empty());
}

TEST(SecondLaunch, FromAnotherThreadBesideTheUiThread) {
  ShellFixture f;
  f.start();
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    // Second launches can arrive off the UI thread, and the filter still drops the repeat there.
    on_second_instance(f.handle(), {std::string(PROGRAM_PATH), std::string(LINK)}, "/");
    on_second_instance(f.handle(), {std::string(PROGRAM_PATH), std::string(LINK)}, "/");
    done = true;
  });
  f.run_until([&] { return done.load(); });
  receiver.join();
  EXPECT_EQ(navigations(f), 1u);
  EXPECT_EQ(count(f.log(), DROPPED), 1u);
}

TEST(DeepLinkPayload, ReadsArraysOfStringsOnly) {
  using Texts = std::vector<std::string>;
  struct Case {
    std::string payload;
    std::optional<Texts> texts;
  } cases[] = {
      {"[]", Texts{}},
      {" \t\r\n[\"kelvorin://auth?x=1\"] \n\t", Texts{"kelvorin://auth?x=1"}},
      {R"(["a","a",""])", Texts{"a", "a", ""}},
      {R"(["kelvorin:\/\/auth?x=\u00e9"])", Texts{"kelvorin://auth?x=\u00e9"}},
      {R"(["\u0000"])", Texts{std::string(1, '\0')}},
      {"", std::nullopt},
      {"kelvorin://auth", std::nullopt},
      {R"("kelvorin://auth")", std::nullopt},
      {"null", std::nullopt},
      {"{}", std::nullopt},
      {R"(["a", 1])", std::nullopt},
      {R"(["a", null])", std::nullopt},
      {R"(["a", ["b"]])", std::nullopt},
      {R"(["a"] x)", std::nullopt},
      {R"(["a"][])", std::nullopt},
      {"[\"a\"]\u00a0", std::nullopt},
      {"[\"a\"]\v", std::nullopt},
      {R"(["a"] // c)", std::nullopt},
      {"[\"\xff\"]", std::nullopt},
      {"[\"a\"", std::nullopt},
      {"\xEF\xBB\xBF[\"a\"]", std::nullopt},
      {std::string("[\"a\"]\0 junk", 11), std::nullopt},
  };
  // Each payload is streamed on failure, so a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(read_link_texts(c.payload), c.texts) << c.payload;
}

}  // namespace
}  // namespace kelvorin
