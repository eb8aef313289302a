/*
 * Pins down the main window's setup. It checks the exact initialisation script injected into
 * pages, the settings the shell receives for the window labelled main, and whether web views
 * composite depending on a GPU render node under a dri folder. It also checks how the host of the
 * base URL decides which navigations and camera or microphone requests pass. Each test builds a
 * fresh ShellFixture and calls start before reading window_settings, and ASSERT_NE stops a test
 * before a null settings pointer is dereferenced.
 */
#include "lib/main_window/main_window.h"

#include <gtest/gtest.h>

#include "lib/connectivity/client_app_url.h"
#include "lib/main_window/compositing.h"
#include "lib/main_window/navigation_policy.h"
#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;

TEST(MainWindow, InitialisationScriptIsExactlyFourLines) {
  // The script is compared byte for byte, so any change to spacing, quoting or the newlines
  // between its statements fails here; the os argument appears twice, once in the global object
  // and once as the data attribute on the root element.
  EXPECT_EQ(initialization_script("linux", "direct", "1.1.3"),
            "window.__KELVORIN_NATIVE__ = { platform: \"desktop\", os: \"linux\", distribution: "
            "\"direct\", version: \"1.1.3\" };\n"
            "if (document.documentElement) {\n"
            "  document.documentElement.dataset.nativeDesktop = \"linux\";\n"
            "}");
  // The settings test below expects the script built with "linux", so this constant and that test
  // fail together if the platform value changes.
  EXPECT_EQ(NATIVE_OS, "linux");
}

TEST(MainWindow, SettingsOfWindowMain) {
  ShellFixture f;
  f.start();
  const shell::WindowSettings* settings = f.app.window_settings("main");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->label, "main");
  EXPECT_EQ(settings->start_page, "splash.html");
  EXPECT_TRUE(settings->leave_start_page_by_replacing);
  EXPECT_EQ(settings->title, "Kelvorin");
  EXPECT_EQ(settings->inner_size, (shell::LogicalSize{1280, 800}));
  EXPECT_EQ(settings->min_inner_size, (shell::LogicalSize{800, 600}));
  EXPECT_TRUE(settings->centered);
  EXPECT_TRUE(settings->focused);
  EXPECT_EQ(settings->background_color, (shell::Color{0xfa, 0xfb, 0xfc, 0xff}));
  // Exactly one script is installed, and it must equal the one built from the same three arguments
  // as the first test.
  EXPECT_EQ(settings->initialization_scripts,
            std::vector<std::string>{initialization_script("linux", "direct", "1.1.3")});
  EXPECT_FALSE(settings->file_drop_enabled);
  // These three callable members are only checked for being set here; what they do is covered by
  // the navigation tests further down.
  EXPECT_TRUE(settings->navigation_filter);
  EXPECT_TRUE(settings->on_refused_navigation);
  EXPECT_TRUE(settings->on_new_window);
  EXPECT_EQ(settings->title_bar_style, shell::TitleBarStyle::Overlay);
  EXPECT_TRUE(settings->hidden_title);
  EXPECT_EQ(settings->traffic_light_position, (shell::LogicalPosition{14, 20}));
  // The start page is served on the built-in kelvorin-shell scheme with host localhost, which the
  // navigation policy admits for any host and path.
  EXPECT_EQ(f.app.window_url("main"), "kelvorin-shell://localhost/splash.html");
}

TEST(MainWindow, CompositesOnlyWhereAGpuRenders) {
  // Each value gets its own fixture: with a GPU the engine's default acceleration is kept, without
  // one acceleration is set to Never.
  for (const bool gpu : {true, false}) {
    ShellFixture f(FixtureOptions{.gpu_renders = gpu});
    f.start();
    const shell::WindowSettings* settings = f.app.window_settings("main");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->hardware_acceleration,
              gpu ? shell::HardwareAcceleration::EngineDefault : shell::HardwareAcceleration::Never)
        << "gpu " << gpu;
  }
}

TEST(DetectGpuRendering, OnlyARenderNodeThisUserMayOpenCounts) {
  struct Case {
    const char* name;
    std::vector<std::string> nodes;  // files made in the folder; nothing: no folder at all
    bool folder = true;
    bool gpu;
  };
  // card0 and by-path alone give false; a renderD node gives true, and with several nodes the
  // expected log names the last one created, so the second-card case reports renderD129.
  const Case cases[] = {
      {"no folder", {}, false, false},
      {"empty folder", {}, true, false},
      {"card node only", {"card0", "by-path"}, true, false},
      {"render node", {"card0", "renderD128"}, true, true},
      {"render node of a second card", {"card0", "card1", "renderD129"}, true, true},
  };
  for (const auto& c : cases) {
    ShellFixture f;
    TemporaryDirectory root;
    const auto dri = root.path() / "dri";
    if (c.folder) {
      std::filesystem::create_directory(dri);
      // Each node is a one-byte file; the temporary ofstream is closed at the end of the
      // statement, so the file exists before detection runs.
      for (const auto& node : c.nodes) std::ofstream(dri / node).put('\0');
    }
    // The fixture's handle is passed in so detection can write its single log line, which is
    // checked next.
    EXPECT_EQ(detect_gpu_rendering(f.handle(), dri), c.gpu) << c.name;
    // c.nodes.back() is only evaluated when c.gpu is true, and every such row has a non-empty node
    // list; the folderless and empty rows take the other branch.
    const std::string expected = c.gpu ? "compositing: GPU render node " +
                                             (dri / c.nodes.back()).string() +
                                             ", web views composite as the engine decides"
                                       : "compositing: no GPU render node in " + dri.string() +
                                             ", web views draw without compositing";
    EXPECT_EQ(f.log(), std::vector<std::string>{expected}) << c.name;
  }
}

TEST(MainWindow, HandlersJudgeAgainstTheBaseUrlsHost) {
  ShellFixture f;
  f.start();
  // TEST_BASE is on 127.0.0.1: its loopback family, on any port.
  EXPECT_TRUE(f.app.navigation_requested("main", "http://localhost:3000/app"));
  EXPECT_TRUE(f.app.navigation_requested("main", "https://[::1]/"));
  EXPECT_FALSE(f.app.navigation_requested("main", "https://app.kelvorin.example/"));
}

TEST(MainWindow, RefusedLinksReachTheOpenerFromTheWindowItselfOrFromAClickOnly) {
  using How = shell::testing::PageNavigation;
  // A default How is a main-frame request. A subframe request (main_frame false) reaches the
  // opener only when clicked is also set. file: and kelvorin: URLs never reach it, even when
  // clicked.
  struct Case {
    std::string_view url;
    How how;
    bool opened;
  } cases[] = {
      {"https://elsewhere.example/page?code=1", {}, true},
      {"https://elsewhere.example/page?code=1", {.main_frame = false}, false},
      {"https://elsewhere.example/page?code=1", {.main_frame = false, .clicked = true}, true},
      {"http://unreachable.example/", {.answered = false}, true},
      {"http://unreachable.example/", {.main_frame = false, .answered = false}, false},
      {"mailto:someone@example.com", {.answered = false}, true},
      {"mailto:someone@example.com", {.main_frame = false, .answered = false}, false},
      {"tel:+15555550100", {.main_frame = false, .clicked = true}, true},
      {"file:///etc/passwd", {}, false},
      {"kelvorin://auth/callback?code=1", {.clicked = true}, false},
  };
  for (const auto& c : cases) {
    ShellFixture f;
    f.start();
    // Every row is refused in the web view; only the hand-over to the desktop opener varies, and
    // no operation or log line is ever produced.
    EXPECT_FALSE(f.app.navigation_requested("main", c.url, c.how)) << c.url;
    EXPECT_EQ(f.opened_urls(),
              c.opened ? std::vector<std::string>{std::string(c.url)} : std::vector<std::string>{})
        << c.url;
    EXPECT_TRUE(f.operations().empty()) << c.url;
    EXPECT_TRUE(f.log().empty()) << c.url;
  }
}

TEST(MainWindow, CameraAndMicrophoneOnlyForTheWebApplicationsHosts) {
  ShellFixture f;
  f.start();
  // Audio and video are both requested, so only the page's host and the kind decide the answer.
  const auto request = [](std::string_view page, shell::PermissionKind kind) {
    return shell::PermissionRequest{
        .page_url = *url::Url::parse(page), .kind = kind, .audio = true, .video = true};
  };
  using enum shell::PermissionKind;
  struct Case {
    std::string_view page;
    shell::PermissionKind kind;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:9/call", UserMedia, true},
      {"http://localhost:4000/", UserMedia, true},
      {"https://elsewhere.test/", UserMedia, false},
      {"kelvorin-shell://localhost/offline.html", UserMedia, false},
      {"http://127.0.0.1:9/call", Other, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f.app.permission_requested("main", request(c.page, c.kind)), c.allowed) << c.page;
  }
}

TEST(AppHost, HostOfTheBaseUrlOrTheDefault) {
  // The fallback is computed from DEFAULT_CLIENT_APP_URL itself, so these rows hold whatever that
  // default is; it must be non-empty for the fallback rows to differ from a real host.
  const std::string fallback = app_host(DEFAULT_CLIENT_APP_URL);
  ASSERT_FALSE(fallback.empty());
  // Hosts come back normalised by the URL parser: lowercased, IPv6 compressed in brackets, short
  // or hex IPv4 written out, surrounding whitespace trimmed, non-ASCII names in xn-- form;
  // unparseable, relative, empty and non-http(s) inputs give the fallback.
  struct Case {
    std::string_view base;
    std::string expected;
  } cases[] = {
      {"http://localhost:3000/app/", "localhost"},
      {"http://[::1]:8080", "[::1]"},
      {"http://[0:0:0:0:0:0:0:1]", "[::1]"},
      {"HTTP://App.KELVORIN.test", "app.kelvorin.test"},
      {" https://a.test\n", "a.test"},
      {"http://0x7f.1", "127.0.0.1"},
      {"https://b\u00fccher.test", "xn--bcher-kva.test"},
      {"not a url", fallback},
      {"/relative", fallback},
      {"mailto:someone@a.test", fallback},
      {"file:///srv/app", fallback},
      {"", fallback},
  };
  for (const auto& c : cases) EXPECT_EQ(app_host(c.base), c.expected) << c.base;
}

}  // namespace
}  // namespace kelvorin
