#include "window_shell/window_settings.h"

namespace kelvorin::shell {

NewWindowAnswer NewWindowAnswer::create(WindowSettings settings) {
  return {Kind::Create, std::make_shared<const WindowSettings>(std::move(settings))};
}

bool answer_permission(const PermissionHandler& handler, const PermissionRequest& request) {
  if (request.kind != PermissionKind::UserMedia || !(request.audio || request.video)) return false;
  return handler && handler(request);
}

namespace {

// The addresses that a refused navigation may still be let start for: whether one is the
// window's own shows only later, and these are the ones the handler may take. Anything
// else (file, data, custom schemes) the engine could load, so it never starts.
bool may_start_unjudged(const url::Url& url) {
  const std::string_view scheme = url.scheme();
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

// The filter's verdict on `uri`. What cannot be read as a URL cannot be judged: it is
// refused, with no URL to hand on.
struct Verdict {
  bool refused = false;
  std::optional<url::Url> url;
};

Verdict judge(const WindowSettings& settings, std::string_view uri) {
  if (!settings.navigation_filter) return {};
  auto url = url::Url::parse(uri);
  if (!url) return {true, std::nullopt};
  return {!settings.navigation_filter(*url), *url};
}

void hand_on(const WindowSettings& settings, const url::Url& url, bool clicked) {
  if (settings.on_refused_navigation) settings.on_refused_navigation({url, clicked});
}

}  // namespace

NavigationStart decide_navigation_start(const WindowSettings& settings, std::string_view uri,
                                        bool clicked) {
  const Verdict verdict = judge(settings, uri);
  if (!verdict.refused) return NavigationStart::Load;
  if (!verdict.url) return NavigationStart::Refuse;
  // A click is the user's own choice, wherever it was: it needs no answer to say whose.
  if (clicked) {
    hand_on(settings, *verdict.url, true);
    return NavigationStart::Refuse;
  }
  return may_start_unjudged(*verdict.url) ? NavigationStart::LoadUntilAnswered
                                          : NavigationStart::Refuse;
}

bool decide_navigation_response(const WindowSettings& settings, std::string_view uri,
                                bool main_frame) {
  const Verdict verdict = judge(settings, uri);
  if (!verdict.refused) return true;
  if (main_frame && verdict.url) hand_on(settings, *verdict.url, false);
  return false;
}

bool decide_navigation_failure(const WindowSettings& settings, std::string_view uri) {
  const Verdict verdict = judge(settings, uri);
  if (!verdict.refused || !verdict.url) return false;
  hand_on(settings, *verdict.url, false);
  return true;
}

bool decide_load_failure(const WindowSettings& settings, std::string_view uri,
                         LoadFailureCause cause, std::string_view reason) {
  if (cause == LoadFailureCause::Stopped) return false;
  if (judge(settings, uri).refused) return decide_navigation_failure(settings, uri);
  if (cause != LoadFailureCause::NoPage || !settings.on_load_failed) return false;
  // An address that does not parse was never the window's to load.
  auto url = url::Url::parse(uri);
  if (!url) return false;
  settings.on_load_failed({std::move(*url), std::string(reason)});
  return true;
}

}  // namespace kelvorin::shell
