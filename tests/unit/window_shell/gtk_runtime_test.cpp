// The GTK runtime under a real (virtual) display: one process per test, started by
// tests/tools/with-display. Pages report what they saw by moving to "/report?...", which
// the page-load hook sees.

#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "gtk_test_support.h"
#include "map_page_provider.h"
#include "window_shell/builder.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/window.h"

namespace kelvorin::shell {
namespace {

// Drives the GTK runtime end to end against built-in pages. Each test starts a ready app through
// the fixture, whose page-load hook appends every load's label, kind and URL to m_loads, then
// opens windows built from settings_for and watches what happens. Pages report what they observed
// by replacing their location with /report?query, and wait_report spins the main loop until such a
// load finishes, then returns the unescaped query. Handlers record their questions in local
// vectors captured by reference, and these are read after the loop has spun. Two death tests run
// App::run in a child process to check the exit status and the order of run events.
const std::string PLACEHOLDER = "<!doctype html><title>placeholder</title><p>placeholder";
const std::string OFFLINE = "<!doctype html><title>offline</title><p>offline</p>";

std::shared_ptr<const PageProvider> test_pages() {
  return std::make_shared<test::MapPageProvider>(test::MapPageProvider::Files{
      {"/index.html", PLACEHOLDER},
      {"/offline.html", OFFLINE},
      {"/splash.html", "<!doctype html><title>splash</title><p>splash</p>"},
      {"/utf8.html",
       "<!doctype html><p id=p>caf\xC3\xA9 \xFF</p><script>location.replace("
       "'/report?' + document.characterSet + ',' + p.textContent)</script>"},
      {"/fetch.html", R"html(<!doctype html><script>
        const paths = ['/', '/missing.html', '/offline', '/offline/', '/offline.html', '/caf%C3%A9'];
        Promise.all(paths.map(p => fetch(p).then(r => r.text().then(
            t => [p, r.status, r.headers.get('content-type'), t]))))
          .then(rows => location.replace('/report?' + encodeURIComponent(JSON.stringify(rows))));
        </script>)html"},
      {"/nav.html", "<!doctype html><title>nav</title><a id=go href='forbidden.html'>go</a>"},
      {"/popups.html", R"html(<!doctype html><style>
          body { margin: 0 } a, button { display: block; width: 100vw; height: 50vh; border: 0; }
        </style>
        <a target=_blank href="https://blank.example/link?x=1">link</a>
        <button onclick="window.opened = window.open('https://open.example/js')">open</button>)html"},
      {"/script-popups.html", R"html(<!doctype html><script>
          // No click: from a timer and after an await. The request without an address
          // comes first, so the handler's first question shows whether it was asked.
          setTimeout(async () => {
            const none = window.open();
            await Promise.resolve();
            const timer = window.open('https://open.example/timer?x=1');
            await new Promise(r => setTimeout(r, 10));
            const awaited = window.open('/allowed.html');
            location.replace('/report?' + [none, timer, awaited].map(w => w === null));
          }, 50);
        </script>)html"},
      {"/framed-popups.html", R"html(<!doctype html>
        <iframe src="/refused-frame.html"></iframe><iframe src="/allowed-frame.html"></iframe>
        <script>
          window.open('https://open.example/allowed-frame');
          addEventListener('message', e => location.replace('/report?' + e.data));
        </script>)html"},
      {"/refused-frame.html",
       "<!doctype html><script>window.open('https://open.example/refused-frame')</script>"},
      {"/allowed-frame.html", R"html(<!doctype html><script>
          setTimeout(() => {
            window.open('https://open.example/allowed-frame');
            parent.postMessage('opened', '*');
          }, 50);
        </script>)html"},
      {"/init.html", R"html(<!doctype html><script>
          const top_saw = String(window.__test_init__);
          addEventListener('message', e => location.replace(
              '/report?top=' + top_saw + '&frame=' + e.data));
        </script><iframe src="frame.html"></iframe>)html"},
      {"/frame.html",
       "<!doctype html><script>parent.postMessage(String(window.__test_init__), "
       "'*')</script>"},
  });
}

AppDefinition definition() {
  AppDefinition def;
  def.config.product_name = "Kelvorin";
  def.config.version = "1.1.3";
  def.config.identifier = "dev.kelvorin.shelltest";
  def.pages = test_pages();
  // A 2x2 icon: 16 bytes for 4 pixels, so 4 bytes each, all 0x80. The first test checks that its
  // width shows up in GTK's default icon list.
  def.default_window_icon = {2, 2, std::vector<std::uint8_t>(16, 0x80)};
  return def;
}

using test::GCharPtr;
using test::spin_until;

// One entry per page-load event, in the order the hook saw them.
struct Load {
  std::string label;
  PageLoadKind kind;
  std::string url;
};

class GtkRuntimeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The death tests do not use this fixture, so only apps built by start are shut down here.
    if (m_app) detail::core_of(m_app->handle()).shut_down();
  }

  // Builds the application and makes the loop ready, as App::run would.
  AppHandle start(Builder builder = Builder()) {
    // The hook is added to the caller's builder before the build, so even the first window's
    // Started load is recorded.
    builder.on_page_load([this](const WebView& view, const PageLoadEvent& event) {
      m_loads.push_back({view.label(), event.kind, std::string(event.url.href())});
    });
    auto app = test::build_ready(std::move(builder), definition());
    EXPECT_TRUE(app.has_value()) << app.error().message;
    m_app.emplace(std::move(*app));
    return m_app->handle();
  }

  Window open(WindowSettings settings) {
    auto window = build_window(m_app->handle(), std::move(settings));
    EXPECT_TRUE(window.has_value()) << window.error().message;
    return *window;
  }

  // The URL of the first finished load whose URL starts with `prefix`.
  std::string wait_finished(std::string_view prefix) {
    std::string found;
    // Scans from the front on every spin, so with several matching loads it returns the earliest
    // one. Tests that expect a second report clear m_loads first. Stays empty if spin_until stops
    // waiting.
    spin_until([&] {
      for (const Load& load : m_loads) {
        if (load.kind == PageLoadKind::Finished && load.url.starts_with(prefix)) {
          found = load.url;
          return true;
        }
      }
      return false;
    });
    return found;
  }

  // The decoded query of the report page.
  std::string wait_report() {
    const std::string url = wait_finished("kelvorin-shell://localhost/report?");
    if (url.empty()) return "";
    // Everything after the first '?' is percent-decoded. For fetch.html this turns the
    // encodeURIComponent'd JSON back into parseable text. A null result from GLib becomes an empty
    // string.
    GCharPtr query(g_uri_unescape_string(url.substr(url.find('?') + 1).c_str(), nullptr));
    return query.get() != nullptr ? query.get() : "";
  }

  std::optional<App> m_app;
  std::vector<Load> m_loads;
};

// Takes the head of GTK's toplevel list, which is the main window when only one exists. Only the
// list is freed; the windows are not.
GtkWidget* first_toplevel() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* toplevel = toplevels != nullptr ? GTK_WIDGET(toplevels->data) : nullptr;
  g_list_free(toplevels);
  return toplevel;
}

LogicalSize first_toplevel_size() {
  gint width = 0;
  gint height = 0;
  gtk_window_get_size(GTK_WINDOW(first_toplevel()), &width, &height);
  return {static_cast<double>(width), static_cast<double>(height)};
}

// The label "main" is the name get_window looks up in the worker-thread test. The 640x480 size,
// the 320x240 minimum and centering are what the size and position checks expect.
WindowSettings settings_for(std::string start_page) {
  WindowSettings settings;
  settings.label = "main";
  settings.start_page = std::move(start_page);
  settings.title = "Kelvorin";
  settings.inner_size = {640, 480};
  settings.min_inner_size = LogicalSize{320, 240};
  settings.centered = true;
  settings.background_color = Color{0xfa, 0xfb, 0xfc, 0xff};
  return settings;
}

TEST_F(GtkRuntimeTest, WindowOpensOnABuiltinPageAndReportsItsLoad) {
  start();
  Window window = open(settings_for("splash.html"));
  const std::string url = "kelvorin-shell://localhost/splash.html";
  // The exact finished URL must match. The first recorded entry is then the window's Started event
  // for the same URL, so the hook sees a load before it finishes.
  ASSERT_EQ(wait_finished(url), url);
  ASSERT_GE(m_loads.size(), 2u);
  EXPECT_EQ(m_loads[0].label, "main");
  EXPECT_EQ(m_loads[0].kind, PageLoadKind::Started);
  EXPECT_EQ(m_loads[0].url, url);
  EXPECT_EQ(window.url()->href(), url);
  EXPECT_EQ(first_toplevel_size(), (LogicalSize{640, 480}));

  // One pixbuf, 2 pixels wide, shows that the definition's default_window_icon was installed. Only
  // the list is freed.
  GList* icons = gtk_window_get_default_icon_list();
  ASSERT_EQ(g_list_length(icons), 1u);
  EXPECT_EQ(gdk_pixbuf_get_width(GDK_PIXBUF(icons->data)), 2);
  g_list_free(icons);
}

// Screen readers call the application by the accessibility tree's root, which GTK names
// after the program; the program name must stay the identifier the desktop matches.
TEST_F(GtkRuntimeTest, PeopleAndScreenReadersMeetTheProductsNameTheDesktopTheIdentifier) {
  start();
  // Two different names are checked: the program name comes from config.identifier, while the
  // application name and the accessibility root's name come from config.product_name.
  EXPECT_STREQ(g_get_prgname(), "dev.kelvorin.shelltest");
  EXPECT_STREQ(g_get_application_name(), "Kelvorin");
  AtkObject* root = atk_get_root();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(atk_object_get_name(root), "Kelvorin");
}

TEST_F(GtkRuntimeTest, WindowIsCentredKeepsItsMinimumAndReportsResizes) {
  std::vector<LogicalSize> resizes;
  start();
  detail::core_of(m_app->handle())
      .set_run_event_handler([&](const AppHandle&, const RunEvent& event) {
        auto* window_event = std::get_if<run_event::WindowEvent>(&event);
        if (window_event && window_event->kind == run_event::WindowEventKind::Resized) {
          resizes.push_back(window_event->size);
        }
      });
  Window window = open(settings_for("splash.html"));
  ASSERT_TRUE(spin_until([] { return gtk_widget_get_mapped(first_toplevel()); }));
  int x = 0;
  int y = 0;
  gtk_window_get_position(GTK_WINDOW(first_toplevel()), &x, &y);
  // (1440 - 640) / 2 = 400 and (900 - 480) / 2 = 210: the 640x480 inner size from settings_for,
  // placed because centered is set.
  EXPECT_EQ(x, (1440 - 640) / 2);
  EXPECT_EQ(y, (900 - 480) / 2);

  // Asks for 100x100, below min_inner_size. The window stops at 320x240, both in the last reported
  // resize and in GTK's own size.
  gtk_window_resize(GTK_WINDOW(first_toplevel()), 100, 100);
  // Any earlier resize may come first; the last one stops at the minimum.
  EXPECT_TRUE(spin_until([&] {
    return !resizes.empty() && resizes.back() == LogicalSize{320, 240};
  }));
  EXPECT_EQ(first_toplevel_size(), (LogicalSize{320, 240}));
}

TEST_F(GtkRuntimeTest, BuiltinFilesAnswerWithTheirFallbacks) {
  start();
  open(settings_for("fetch.html"));
  // Parsed without exceptions: bad text gives a discarded value, which fails is_array and prints
  // itself.
  const auto rows = nlohmann::json::parse(wait_report(), nullptr, false);
  ASSERT_TRUE(rows.is_array()) << rows;
  const std::string html = "text/html; charset=utf-8";
  // Every path answers 200 as UTF-8 HTML. "/" and unknown paths, including the percent-encoded
  // one, get index.html's PLACEHOLDER. "/offline", "/offline/" and "/offline.html" all get
  // OFFLINE.
  const auto expected = nlohmann::json::array({
      {"/", 200, html, PLACEHOLDER},
      {"/missing.html", 200, html, PLACEHOLDER},
      {"/offline", 200, html, OFFLINE},
      {"/offline/", 200, html, OFFLINE},
      {"/offline.html", 200, html, OFFLINE},
      {"/caf%C3%A9", 200, html, PLACEHOLDER},
  });
  EXPECT_EQ(rows, expected);
}

TEST_F(GtkRuntimeTest, HtmlIsServedAsUtf8WithInvalidBytesReplaced) {
  start();
  open(settings_for("utf8.html"));
  // The page reports document.characterSet and its paragraph's text. The expected text keeps the
  // valid bytes and shows the invalid byte replaced.
  EXPECT_EQ(wait_report(), "UTF-8,caf\xC3\xA9 \xEF\xBF\xBD");
}

TEST_F(GtkRuntimeTest, NavigationHandlerCanRefuseAndThePageStays) {
  start();
  WindowSettings settings = settings_for("nav.html");
  std::vector<std::string> asked;
  // Records every URL it is asked about, in order, and refuses only the /forbidden.html path.
  settings.navigation_filter = [&](const url::Url& url) {
    asked.emplace_back(url.href());
    return url.path() != "/forbidden.html";
  };
  Window window = open(settings);
  ASSERT_FALSE(wait_finished("kelvorin-shell://localhost/nav.html").empty());
  ASSERT_TRUE(window.eval("document.getElementById('go').click()").has_value());
  const std::string forbidden = "kelvorin-shell://localhost/forbidden.html";
  // Waits until the forbidden URL has been asked about exactly once.
  ASSERT_TRUE(spin_until([&] { return std::ranges::count(asked, forbidden) == 1; }));
  // Asked at the start and again at the response: a judgement, so asking twice is free.
  EXPECT_EQ(asked.front(), "kelvorin-shell://localhost/nav.html");
  // The refusal was final: the page is still there to report its own path.
  ASSERT_TRUE(window.eval("location.replace('/report?' + location.pathname)").has_value());
  EXPECT_EQ(wait_report(), "/nav.html");
  // No recorded load of any kind, Started included, has the forbidden URL, so the filter stopped
  // it before any load began.
  for (const Load& load : m_loads) EXPECT_EQ(load.url.find("forbidden"), std::string::npos);
}

// A primary-button click on the first window's web view, so that the page sees a user
// gesture (window.open without one is blocked).
void click_at(int x, int y) {
  // Goes from the window to its box to the box's first child. This is the web view only while no
  // menu bar sits above it.
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(first_toplevel()));
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  WebKitWebView* view = WEBKIT_WEB_VIEW(children->data);
  g_list_free(children);
  test::click_at(view, x, y);
}

// Counts only visible toplevels, so a closed or hidden popup is not counted.
std::size_t visible_toplevels() {
  GList* toplevels = gtk_window_list_toplevels();
  std::size_t visible = 0;
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(item->data))) ++visible;
  }
  g_list_free(toplevels);
  return visible;
}

TEST_F(GtkRuntimeTest, NewWindowRequestsReachTheHandlerAndOpenNoWindow) {
  start();
  WindowSettings settings = settings_for("popups.html");
  std::vector<std::string> asked;
  settings.on_new_window = [&](const url::Url& url, const NewWindowFeatures& features) {
    // features.main_frame separates a window.open by the document itself ("own") from a request it
    // does not attribute, such as the target=_blank link ("unplaced").
    asked.emplace_back(std::string(features.main_frame ? "own " : "unplaced ") +
                       std::string(url.href()));
    return NewWindowAnswer::deny();
  };
  Window window = open(settings);
  ASSERT_FALSE(wait_finished("kelvorin-shell://localhost/popups.html").empty());
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(first_toplevel()); }));

  click_at(100, 100);  // the target=_blank link fills the upper half
  ASSERT_TRUE(spin_until([&] { return asked.size() == 1; }));
  click_at(100, 400);  // the window.open button the lower half
  ASSERT_TRUE(spin_until([&] { return asked.size() == 2; }));
  // Only the document's own window.open can say whose it is.
  EXPECT_EQ(asked, (std::vector<std::string>{"unplaced https://blank.example/link?x=1",
                                             "own https://open.example/js"}));

  // window.open answered null, and nothing opened.
  ASSERT_TRUE(window.eval("location.replace('/report?' + (window.opened === null))").has_value());
  EXPECT_EQ(wait_report(), "true");
  // After denial there is still one visible toplevel, no further question, and no window under the
  // name an allowed popup gets.
  EXPECT_EQ(visible_toplevels(), 1u);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_FALSE(m_app->handle().get_window("main/popup-1").has_value());
}

TEST_F(GtkRuntimeTest, ScriptOpenedWindowsWithoutAClickReachTheHandlerButNoAddressDoesNot) {
  start();
  WindowSettings settings = settings_for("script-popups.html");
  std::vector<std::string> asked;
  settings.on_new_window = [&](const url::Url& url, const NewWindowFeatures& features) {
    asked.emplace_back(std::string(features.main_frame ? "own " : "frame ") +
                       std::string(url.href()));
    return NewWindowAnswer::deny();
  };
  open(settings);
  // All three window.open calls return null. Only the timer call and the call after an await reach
  // the handler, both attributed to the document; the call without an address never does.
  EXPECT_EQ(wait_report(), "true,true,true");
  EXPECT_EQ(asked, (std::vector<std::string>{"own https://open.example/timer?x=1",
                                             "own kelvorin-shell://localhost/allowed.html"}));
  EXPECT_EQ(visible_toplevels(), 1u);
}

TEST_F(GtkRuntimeTest, AFrameTheNavigationHandlerRefusesNeverRunsItsWindowOpen) {
  start();
  WindowSettings settings = settings_for("framed-popups.html");
  settings.navigation_filter = [](const url::Url& url) {
    // Refusing the refused frame's load means its script never runs, so its window.open never
    // reaches on_new_window.
    return url.path() != "/refused-frame.html";
  };
  std::vector<std::string> asked;
  settings.on_new_window = [&](const url::Url& url, const NewWindowFeatures& features) {
    asked.emplace_back(std::string(features.main_frame ? "own " : "frame ") +
                       std::string(url.href()));
    return NewWindowAnswer::deny();
  };
  open(settings);
  // The allowed frame reports after its request, so the refused one had its chance. Its
  // window.open is its own, even where the top document opened the same address before.
  EXPECT_EQ(wait_report(), "opened");
  // The top document's request comes first, then the allowed frame's with main_frame false. The
  // same URL asked twice is recorded twice, not merged.
  EXPECT_EQ(asked, (std::vector<std::string>{"own https://open.example/allowed-frame",
                                             "frame https://open.example/allowed-frame"}));
}

TEST_F(GtkRuntimeTest, AnAllowedRequestOpensOneWindowAndAsksOnce) {
  start();
  WindowSettings settings = settings_for("popups.html");
  std::vector<std::string> asked;
  settings.on_new_window = [&](const url::Url& url, const NewWindowFeatures&) {
    asked.emplace_back(url.href());
    return NewWindowAnswer::allow();
  };
  open(settings);
  ASSERT_FALSE(wait_finished("kelvorin-shell://localhost/popups.html").empty());
  ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(first_toplevel()); }));
  click_at(100, 100);
  // Allowing the link click opens exactly one more visible toplevel, and the handler is asked only
  // once.
  ASSERT_TRUE(spin_until([&] { return visible_toplevels() == 2; }));
  EXPECT_EQ(asked, std::vector<std::string>{"https://blank.example/link?x=1"});
  // The allowed popup is registered as "main/popup-1". Closing it through its backend hides it and
  // removes it from the lookup, with no spin needed in between.
  auto popup = m_app->handle().get_window("main/popup-1");
  ASSERT_TRUE(popup.has_value());
  EXPECT_TRUE(popup->backend().close().has_value());
  EXPECT_EQ(visible_toplevels(), 1u);
  EXPECT_FALSE(m_app->handle().get_window("main/popup-1").has_value());
}

TEST_F(GtkRuntimeTest, NavigateAndEvalWorkFromAnotherThread) {
  AppHandle app = start();
  open(settings_for("splash.html"));
  ASSERT_FALSE(wait_finished("kelvorin-shell://localhost/splash.html").empty());

  // step passes control back and forth. The worker navigates and sets 1; the main thread clears
  // m_loads and sets 2; the worker evals and sets 3. The clearing keeps wait_report from returning
  // the first report again, since it returns the earliest match.
  std::atomic<int> step{0};
  std::expected<void, Error> navigated;
  std::expected<void, Error> evaluated;
  // navigate and eval are called from this worker thread. Their reports only appear while the main
  // thread keeps spinning the loop.
  std::thread worker([&] {
    auto window = app.get_window("main");
    navigated = window->navigate(*url::Url::parse("kelvorin-shell://localhost/report?navigated"));
    step = 1;
    while (step != 2) std::this_thread::yield();
    evaluated = window->eval("location.replace('/report?evaluated')");
    step = 3;
  });
  ASSERT_EQ(wait_report(), "navigated");
  ASSERT_TRUE(spin_until([&] { return step == 1; }));
  m_loads.clear();
  step = 2;
  EXPECT_EQ(wait_report(), "evaluated");
  ASSERT_TRUE(spin_until([&] { return step == 3; }));
  // Joined only after step 3, so navigated and evaluated are fully written before they are read.
  worker.join();
  EXPECT_TRUE(navigated.has_value());
  EXPECT_TRUE(evaluated.has_value());
}

TEST_F(GtkRuntimeTest, InitialisationScriptRunsInTheTopFrameOnly) {
  start();
  WindowSettings settings = settings_for("init.html");
  // The script sets a global. The top page reads it directly and the iframe posts its own reading,
  // so the report shows which frames ran it.
  settings.initialization_scripts = {"window.__test_init__ = 'yes';"};
  open(settings);
  EXPECT_EQ(wait_report(), "top=yes&frame=undefined");
}

TEST(GtkRuntimeDeathTest, RunEndsWithTheStatusAskedFor) {
  // The threadsafe style starts the child by re-running the test binary instead of forking the
  // current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The run events go to a file: web processes may write warnings to standard error.
  const std::string journal = std::string(g_get_home_dir()) + "/run-events";
  EXPECT_EXIT(
      {
        Builder builder;
        builder
            .setup([](const AppHandle& app) -> std::expected<void, Error> {
              auto window = build_window(app, settings_for("splash.html"));
              if (!window) return std::unexpected(window.error());
              return {};
            })
            .on_page_load([](const WebView& view, const PageLoadEvent& event) {
              // The first finished load asks the app to exit with 5, and run ends the child with
              // that status.
              if (event.kind == PageLoadKind::Finished) view.app().exit(5);
            });
        auto app = builder.build(definition());
        std::FILE* out = std::fopen(journal.c_str(), "w");
        app->run([out](const AppHandle&, const RunEvent& event) {
          // Window events are skipped, so the journal holds only app-level events, which must
          // arrive in the order Ready, ExitRequested, Exit.
          if (std::holds_alternative<run_event::WindowEvent>(event)) return;
          std::fprintf(out, "%s;", std::string(run_event_name(event)).c_str());
          // Flushed after each event, so the file is complete even though the child exits without
          // closing it.
          std::fflush(out);
        });
      },
      ::testing::ExitedWithCode(5), "");
  // The parent reads back the journal the child wrote in the home directory.
  GCharPtr text;
  ASSERT_TRUE(g_file_get_contents(journal.c_str(), &text.get(), nullptr, nullptr));
  EXPECT_STREQ(text.get(), "Ready;ExitRequested;Exit;");
}

TEST(GtkRuntimeDeathTest, FailedSetupEndsWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Builder builder;
        builder.setup([](const AppHandle&) -> std::expected<void, Error> {
          // A setup error makes run end with status 101 and this message on standard error. The
          // pattern matches the whole output, trailing newline included.
          return std::unexpected(Error("no menu"));
        });
        std::move(*builder.build(definition())).run({});
      },
      ::testing::ExitedWithCode(101), "^Failed to setup app: no menu\n$");
}

}  // namespace
}  // namespace kelvorin::shell
