// Permission requests of pages in the GTK runtime: camera and microphone requests go to
// the window's handler, everything else is refused. WebKit's mock capture devices stand
// in for a microphone and a camera, which the virtual display's machine does not have.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "gtk_window_probe.h"
#include "map_page_provider.h"
#include "window_shell/builder.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/window.h"

namespace kelvorin::shell {
namespace {

using namespace test;

// Checks how the GTK runtime answers page permission requests. Each test builds a ready app whose
// page-load hook records the label of every window that finishes loading. It then opens a window
// on the single built-in media page with a permission handler, turns on WebKit's mock capture
// devices and waits for that label's load to finish. Scripts run in the page through run_in_page,
// and the handler records or counts its calls to show which requests reached it and what the page
// got back.
const std::string MEDIA_PAGE_URL = "kelvorin-shell://localhost/media.html";

// Every window here shares this definition. Its page provider serves only /media.html, which
// MEDIA_PAGE_URL addresses under the shell's scheme.
AppDefinition definition() {
  AppDefinition def;
  def.config.product_name = "Kelvorin";
  def.config.identifier = "dev.kelvorin.permissiontest";
  def.pages = std::make_shared<MapPageProvider>(MapPageProvider::Files{
      {"/media.html", "<!doctype html><title>media</title><p>media"},
  });
  return def;
}

// What the page gets from getUserMedia with `constraints`: the kinds of its tracks, or
// the name of the error.
std::string get_user_media(WebKitWebView* view, const std::string& constraints) {
  // The script returns a string in both branches, so only a missing or late answer leaves
  // run_in_page empty; that case becomes "(no answer)", which makes a failed comparison readable.
  // Track kinds are sorted and comma-joined, so audio with video gives "granted audio,video"
  // whatever order the stream holds them in.
  return run_in_page(view,
                     "try {"
                     "  const stream = await navigator.mediaDevices.getUserMedia(" +
                         constraints +
                         ");"
                         "  return 'granted ' + stream.getTracks().map(t => t.kind).sort().join();"
                         "} catch (e) { return 'refused ' + e.name; }")
      .value_or("(no answer)");
}

class GtkPermissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Builder builder;
    // Only labels are kept, and open searches them by label. A window therefore needs a label no
    // earlier window used, or the wait would match the earlier load at once.
    builder.on_page_load([this](const WebView& view, const PageLoadEvent& event) {
      if (event.kind == PageLoadKind::Finished) m_loaded.push_back(view.label());
    });
    auto app = build_ready(std::move(builder), definition());
    ASSERT_TRUE(app.has_value()) << app.error().message;
    m_app.emplace(std::move(*app));
  }

  void TearDown() override {
    // Shuts down only when SetUp got as far as storing the app; a failed build assertion leaves
    // m_app empty.
    if (m_app) detail::core_of(m_app->handle()).shut_down();
  }

  // Opens window `label` on the media page with `handler`, on mock capture devices.
  WebKitWebView* open(const std::string& label, PermissionHandler handler) {
    WindowSettings settings;
    settings.label = label;
    settings.title = label;
    settings.start_page = "media.html";
    settings.on_permission = std::move(handler);
    EXPECT_TRUE(build_window(m_app->handle(), std::move(settings)).has_value());
    GtkWindow* window = window_titled(label);
    // Null when no visible toplevel has this title; callers assert on the result before using it.
    if (window == nullptr) return nullptr;
    WebKitWebView* view = web_view_of(window);
    // The mock capture devices are switched on for this view only; getUserMedia is called after
    // this returns.
    webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(view), TRUE);
    // Waits for this label's Finished entry from the page-load hook. It is an EXPECT, so on a
    // timeout the view is still returned and the page checks fail on their own.
    EXPECT_TRUE(spin_until(
        [&] { return std::find(m_loaded.begin(), m_loaded.end(), label) != m_loaded.end(); }));
    return view;
  }

  std::optional<App> m_app;
  std::vector<std::string> m_loaded;
};

struct Asked {
  std::string url;
  bool audio;
  bool video;
};

TEST_F(GtkPermissionTest, AllowedMicrophoneAndCameraRequestsGetTheirDevices) {
  struct Case {
    std::string constraints;
    bool audio;
    bool video;
    std::string tracks;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"{audio: true}", true, false, "granted audio"},
           {"{video: true}", false, true, "granted video"},
           {"{audio: true, video: true}", true, true, "granted audio,video"},
       }) {
    // Each case opens a new window labelled with its constraints string, so the load wait finds
    // that window's own entry.
    std::vector<Asked> asked;
    WebKitWebView* view = open(c.constraints, [&](const PermissionRequest& request) {
      EXPECT_EQ(request.kind, PermissionKind::UserMedia);
      asked.push_back({request.page_url.to_string(), request.audio, request.video});
      // Allowing lets WebKit hand over the mock devices, whose track kinds the page then reports.
      return true;
    });
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(get_user_media(view, c.constraints), c.tracks) << c.constraints;
    // Exactly one question per getUserMedia call, carrying the page's URL and whether audio and
    // video were asked for.
    ASSERT_EQ(asked.size(), 1u) << c.constraints;
    EXPECT_EQ(asked[0].url, MEDIA_PAGE_URL);
    EXPECT_EQ(asked[0].audio, c.audio) << c.constraints;
    EXPECT_EQ(asked[0].video, c.video) << c.constraints;
  }
}

TEST_F(GtkPermissionTest, ARefusingHandlerOrNoHandlerRefuses) {
  int asked = 0;
  WebKitWebView* view = open("refusing", [&](const PermissionRequest&) {
    ++asked;
    return false;
  });
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(get_user_media(view, "{audio: true}"), "refused NotAllowedError");
  EXPECT_EQ(asked, 1);

  // With no handler at all, the page gets the same NotAllowedError as from a refusing handler.
  view = open("without", nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(get_user_media(view, "{audio: true}"), "refused NotAllowedError");
}

TEST_F(GtkPermissionTest, OtherKindsAreRefusedWithoutAsking) {
  int asked = 0;
  WebKitWebView* view = open("main", [&](const PermissionRequest&) {
    ++asked;
    return true;
  });
  ASSERT_NE(view, nullptr);
  // Notifications, geolocation (error code 1, PERMISSION_DENIED) and screen sharing are each
  // refused even though this handler would allow.
  EXPECT_EQ(run_in_page(view, "return await Notification.requestPermission();"), "denied");
  EXPECT_EQ(run_in_page(view,
                        "return await new Promise(done => "
                        "navigator.geolocation.getCurrentPosition("
                        "() => done('located'), e => done('refused ' + e.code)));"),
            "refused 1");
  EXPECT_EQ(run_in_page(view,
                        "try { await navigator.mediaDevices.getDisplayMedia({video: true});"
                        " return 'shared'; } catch (e) { return 'refused ' + e.name; }"),
            "refused NotAllowedError");
  // A count of zero shows that none of those three requests reached the handler.
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace kelvorin::shell
