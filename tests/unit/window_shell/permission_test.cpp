// Which permission requests reach a window's handler, and the answers, on the in-memory
// runtime.

#include <gtest/gtest.h>

#include "window_shell/testing/test_app.h"

namespace kelvorin::shell {
namespace {

using testing::TestApp;

// Dereferences the parse result unchecked, so only valid URL literals may be passed.
url::Url parse(std::string_view text) { return *url::Url::parse(text); }

// Arguments go in the order kind, audio, video; the page defaults to a fixed call page.
PermissionRequest request(PermissionKind kind, bool audio, bool video,
                          std::string_view page = "https://app.example/call") {
  return PermissionRequest{parse(page), kind, audio, video};
}

// Shared through a shared_ptr so that the handler stored in the window settings and the test read
// the same list.
struct Asked {
  std::vector<PermissionRequest> requests;
};

// Opens window "main" whose handler records each request and answers `allow`.
void open_main(TestApp& app, std::shared_ptr<Asked> asked, bool allow) {
  WindowSettings settings;
  settings.label = "main";
  settings.start_page = "splash.html";
  settings.on_permission = [asked, allow](const PermissionRequest& r) {
    asked->requests.push_back(r);
    return allow;
  };
  auto window = build_window(app.handle(), std::move(settings));
  // An ASSERT in a void helper returns only from the helper; the calling test carries on after a
  // failed build.
  ASSERT_TRUE(window.has_value()) << window.error().message;
}

TEST(Permissions, TheHandlerDecidesCameraAndMicrophoneRequestsOnly) {
  using enum PermissionKind;
  struct Case {
    PermissionRequest request;
    bool handler_allows;
    bool asked;
    bool allowed;
  };
  // A UserMedia request for audio, video or both reaches the handler and gets its answer. A
  // request for neither, and every Other request, is refused without asking.
  for (const Case& c : std::initializer_list<Case>{
           {request(UserMedia, true, false), true, true, true},
           {request(UserMedia, false, true), true, true, true},
           {request(UserMedia, true, true), true, true, true},
           {request(UserMedia, true, false), false, true, false},
           {request(UserMedia, true, true), false, true, false},
           // A user-media request for nothing is not one the handler can judge.
           {request(UserMedia, false, false), true, false, false},
           {request(Other, false, false), true, false, false},
           {request(Other, true, true), true, false, false},
       }) {
    // A fresh app per case, so the label "main" is free and no request from an earlier case is
    // counted.
    TestApp app;
    app.start();
    auto asked = std::make_shared<Asked>();
    open_main(app, asked, c.handler_allows);
    // Identifies the case in failure messages by the kind's integer value and the media requested.
    const std::string what = std::to_string(static_cast<int>(c.request.kind)) +
                             (c.request.audio ? " audio" : "") + (c.request.video ? " video" : "");
    EXPECT_EQ(app.permission_requested("main", c.request), c.allowed) << what;
    ASSERT_EQ(asked->requests.size(), c.asked ? 1u : 0u) << what;
    if (c.asked) {
      EXPECT_EQ(asked->requests[0].page_url, c.request.page_url);
      EXPECT_EQ(asked->requests[0].audio, c.request.audio);
      EXPECT_EQ(asked->requests[0].video, c.request.video);
    }
  }
}

TEST(Permissions, WithoutAHandlerEverythingIsRefused) {
  TestApp app;
  app.start();
  WindowSettings settings;
  settings.label = "main";
  ASSERT_TRUE(build_window(app.handle(), settings).has_value());
  for (const PermissionRequest& r : {request(PermissionKind::UserMedia, true, false),
                                     request(PermissionKind::UserMedia, true, true),
                                     request(PermissionKind::Other, false, false)}) {
    EXPECT_FALSE(app.permission_requested("main", r));
  }
  // answer_permission with an empty handler refuses even a video-only user-media request.
  EXPECT_FALSE(answer_permission({}, request(PermissionKind::UserMedia, false, true)));
}

TEST(Permissions, EachWindowAsksItsOwnHandler) {
  TestApp app;
  app.start();
  auto main_asked = std::make_shared<Asked>();
  open_main(app, main_asked, true);
  WindowSettings other;
  other.label = "other";
  ASSERT_TRUE(build_window(app.handle(), other).has_value());

  const auto media = request(PermissionKind::UserMedia, true, false);
  // The "other" window has no handler, so it refuses, and main's handler is not consulted.
  EXPECT_FALSE(app.permission_requested("other", media));
  EXPECT_TRUE(main_asked->requests.empty());
  EXPECT_TRUE(app.permission_requested("main", media));
  EXPECT_EQ(main_asked->requests.size(), 1u);
}

}  // namespace
}  // namespace kelvorin::shell
