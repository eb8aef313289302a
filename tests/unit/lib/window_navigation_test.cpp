/*
 * Tests that navigate_window hands the window the URL in its parsed standard form and logs the
 * text as passed, with query and fragment replaced by "[redacted]". Text that does not parse is
 * logged and navigates nothing. When the window refuses the request, the test expects a fallback
 * that evaluates a window.location.assign script built by location_script. That helper's cases pin
 * how any URL text stays inside one single-quoted literal. The NavigateWindow fixture starts a
 * ShellFixture, whose operations() records each request made to the window and whose log() holds
 * the lines written.
 */
#include "lib/main_window/window_navigation.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using Operations = shell::testing::TestApp::Operations;
using Lines = std::vector<std::string>;

// The fallback's script carries the URL text as given, and a base URL from the environment
// may hold anything: it must stay one string literal.
TEST(LocationScript, KeepsAnyUrlTextInsideOneLiteral) {
  struct Case {
    std::string_view text;
    // Worked example: the text a\'b becomes a\\\'b in the script, because the backslash is doubled
    // first and the quote then gets its own backslash; a line feed becomes the two characters \n.
    std::string_view script;
  } cases[] = {
      {"offline.html", "window.location.replace('offline.html');"},
      {"http://127.0.0.1:8080/a\nb", "window.location.replace('http://127.0.0.1:8080/a\\nb');"},
      {"http://127.0.0.1:8080/\n');alert(1);//",
       "window.location.replace('http://127.0.0.1:8080/\\n\\');alert(1);//');"},
      {"http://127.0.0.1:8080/a\r\nb", "window.location.replace('http://127.0.0.1:8080/a\\r\\nb');"},
      {"http://127.0.0.1/\u2028x\u2029", "window.location.replace('http://127.0.0.1/\\u2028x\\u2029');"},
      {"http://127.0.0.1/it's", "window.location.replace('http://127.0.0.1/it\\'s');"},
      {"http://127.0.0.1/a\\'b", "window.location.replace('http://127.0.0.1/a\\\\\\'b');"},
      {"", "window.location.replace('');"},
  };
  // Streaming the text names the failing case, since EXPECT_EQ alone would only show the two
  // scripts.
  for (const auto& c : cases) EXPECT_EQ(location_script("replace", c.text), c.script) << c.text;
}

class NavigateWindow : public testing::Test {
 protected:
  void SetUp() override {
    f.start();
    window = f.handle().get_window("main");
    // Asserting in SetUp stops the test before any body dereferences an empty window.
    ASSERT_TRUE(window.has_value());
  }
  ShellFixture f;
  std::optional<shell::Window> window;
};

TEST_F(NavigateWindow, AcceptedRequestLogsTheTextAsPassed) {
  // The blanks around the text are dropped, the scheme and host are lowercased and the inner blank
  // becomes %20 in the request. The log keeps the blanks and hides everything from '?' on,
  // fragment included.
  navigate_window(*window, "  HTTP://LOCALHOST:9/a b?token=x#y ");
  EXPECT_EQ(f.operations(), (Operations{navigate_op("http://localhost:9/a%20b?token=x#y")}));
  EXPECT_EQ(f.log(), (Lines{"navigate_window: ok ->   HTTP://LOCALHOST:9/a b?[redacted]"}));
}

TEST_F(NavigateWindow, TextsThatDoNotParseNavigateNothing) {
  // An empty text, a relative path, a text without a scheme and a scheme without a host each write
  // one "invalid url" line and request nothing.
  for (std::string_view text : {"", "/auth/callback", "not a url", "http://"}) {
    navigate_window(*window, text);
  }
  EXPECT_TRUE(f.operations().empty());
  EXPECT_EQ(
      f.log(),
      (Lines{"navigate_window: invalid url ", "navigate_window: invalid url /auth/callback",
             "navigate_window: invalid url not a url", "navigate_window: invalid url http://"}));
}

TEST_F(NavigateWindow, RefusedRequestFallsBackToALocationScript) {
  // Makes the navigate request on window "main" return this error, so the eval fallback runs.
  f.app.fail("navigate", "main", shell::Error("view gone"));
  // The URL parser reads the backslash as "/" for the request, but the script carries the raw text
  // with the backslash doubled and the quote escaped.
  navigate_window(*window, "http://localhost:9/it's\\here?code=1");
  EXPECT_EQ(f.operations(),
            (Operations{navigate_op("http://localhost:9/it's/here?code=1"),  // "\\" is "/" here
                        {"eval", "main",
                         "window.location.assign('http://localhost:9/it\\'s\\\\here?code=1');"}}));
  EXPECT_EQ(f.log(), (Lines{"navigate_window: navigate() failed (view gone); eval fallback -> "
                            "http://localhost:9/it's\\here?[redacted]"}));
}

TEST_F(NavigateWindow, AFailingFallbackStillWritesOneLine) {
  f.app.fail("navigate", "main", shell::Error("a"));
  f.app.fail("eval", "main", shell::Error("b"));
  // The parsed request drops the trailing line feed, while the script keeps it as \n. Only the
  // navigate error "a" reaches the log, not the eval error "b".
  navigate_window(*window, "http://localhost:9/\n");
  EXPECT_EQ(f.operations(),
            (Operations{navigate_op("http://localhost:9/"),
                        {"eval", "main", "window.location.assign('http://localhost:9/\\n');"}}));
  // The line feed passes into the message as it stands, so the line spreads over two.
  EXPECT_EQ(f.log(), (Lines{"navigate_window: navigate() failed (a); eval fallback -> "
                            "http://localhost:9/",
                            "<bad line> "}));
}

}  // namespace
}  // namespace kelvorin
