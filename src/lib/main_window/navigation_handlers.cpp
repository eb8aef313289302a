/*
 * Decides what becomes of links that window "main" does not load itself. New-window requests
 * always get deny; an allowed URL is loaded in the window instead, and a refused one is handed to
 * the desktop opener or dropped. Each hand-over passes two gates in order. vouched_click turns a
 * claimed click into a real one only by spending an unspent press from UserGestures.
 * may_hand_over_vouched then lets unclicked links through only as UnclickedHandOvers answers,
 * logging a line only for the two answers that ask for one.
 */
#include "lib/main_window/navigation_handlers.h"

#include "lib/main_window/main_window.h"
#include "lib/main_window/navigation_policy.h"
#include "lib/main_window/unclicked_hand_overs.h"
#include "lib/main_window/user_gestures.h"
#include "lib/main_window/window_navigation.h"
#include "lib/startup/diagnostic_log.h"
#include "window_shell/plugins/opener/opener_plugin.h"

namespace kelvorin {
namespace {

// Whether the user's click stands behind a request that claims one: a press of theirs that
// nothing spent yet, which this spends. Without the gesture record (a fixture without it),
// the claim is taken as it is.
bool vouched_click(const shell::AppHandle& app, bool claims_click) {
  // No claim, no spend: the press stays available for a later click.
  if (!claims_click) return false;
  const auto gestures = app.try_state<UserGestures>();
  return !gestures || gestures->spend();
}

bool may_hand_over_vouched(const shell::AppHandle& app, const url::Url& url, bool clicked,
                           std::string_view who) {
  const auto bound = app.try_state<UnclickedHandOvers>();
  // Without the limiter registered, every link goes, clicked or not.
  if (!bound) return true;
  if (clicked) {
    // A clicked hand-over is reported to the limiter and is never refused.
    bound->clicked_hand_over();
    return true;
  }
  std::string why;
  switch (bound->ask()) {
    case UnclickedHandOvers::Answer::HandOver:
      return true;
    // A plain Drop returns without a line; only the two DropAndSay answers reach the log.
    case UnclickedHandOvers::Answer::Drop:
      return false;
    case UnclickedHandOvers::Answer::DropAndSayBurst:
      why = "more than one link a second without a click";
      break;
    case UnclickedHandOvers::Answer::DropAndSayBudget:
      // The budget's value is written into the text, so the line follows the constant.
      why = "more than " + std::to_string(UNCLICKED_BUDGET) + " links a minute without a click";
      break;
  }
  deep_link_log(app, std::string(who) + ": " + why + ", dropping " + redacted(url.href()) +
                         " and those that follow it");
  return false;
}

void hand_over_refused(const shell::AppHandle& app, const url::Url& url, std::string_view app_host,
                       bool vouched) {
  // Only mailto, tel and outside http(s) links go on; anything else is dropped before a gate is
  // asked.
  if (!goes_to_default_handler(url, app_host)) return;
  if (!may_hand_over_vouched(app, url, vouched, "handle_blocked_navigation")) return;
  // Without the opener plug-in nothing opens; the opener's result is discarded.
  if (const auto* opener = app.plugin<shell::OpenerPlugin>()) (void)opener->open_url(url.href());
}

}  // namespace

shell::NewWindowAnswer redirect_new_window(const shell::AppHandle& app, const url::Url& url,
                                           const shell::NewWindowFeatures& features,
                                           std::string_view app_host) {
  // Worked out before the branches, so the frame path and the window's own path use the same
  // policy answer.
  const bool allowed = is_navigation_allowed_in_webview(url, app_host);
  if (!features.main_frame) {
    // A frame's request, or one the shell cannot place: only the user's click lets it act,
    // as the window's own would. Without one it moves nothing and hands nothing over.
    if (!vouched_click(app, features.clicked)) {
      const auto bound = app.try_state<UnclickedHandOvers>();
      // A line is written when drop() answers true, or for every such request when the limiter is
      // not registered.
      if (!bound || bound->drop()) {
        deep_link_log(app,
                      "redirect_new_window: a frame asked for a window without a click, "
                      "dropping " +
                          redacted(url.href()) + " and those that follow it");
      }
      return shell::NewWindowAnswer::deny();
    }
    if (!allowed) {
      // Passes vouched as true because the press was already spent above; passing the raw claim
      // again would spend a second press.
      hand_over_refused(app, url, app_host, /*vouched=*/true);
      return shell::NewWindowAnswer::deny();
    }
  } else if (!allowed) {
    // The window's own refused request: the click claim is judged inside
    // handle_blocked_navigation.
    handle_blocked_navigation(app, url, app_host, features.clicked);
    return shell::NewWindowAnswer::deny();
  }
  // An allowed URL loads in the existing window instead of a new one; if the window is gone
  // nothing loads, and the answer is still deny.
  if (const auto window = app.get_window(MAIN_WINDOW_LABEL)) navigate_window(*window, url.href());
  return shell::NewWindowAnswer::deny();
}

bool goes_to_default_handler(const url::Url& url, std::string_view app_host) {
  const std::string_view scheme = url.scheme();
  // mailto and tel go out whatever they hold; every other scheme but http and https never does.
  if (scheme == "mailto" || scheme == "tel") return true;
  if (scheme != "http" && scheme != "https") return false;
  const auto host = url.host();
  // An http or https URL without a host stays in.
  return host && !is_kelvorin_host(*host, app_host);
}

bool may_hand_over(const shell::AppHandle& app, const url::Url& url, bool claims_click,
                   std::string_view who) {
  // The press is spent first, then the limiter is asked with the result.
  return may_hand_over_vouched(app, url, vouched_click(app, claims_click), who);
}

bool open_url_from_page(const shell::CommandCall& call, const url::Url& url) {
  // A page's call always claims a click, so it goes only while a press is unspent, and spending it
  // keeps a second call from riding on the same press.
  return may_hand_over(call.app, url, /*claims_click=*/true, "open_url");
}

void handle_blocked_navigation(const shell::AppHandle& app, const url::Url& url,
                               std::string_view app_host, bool clicked) {
  // Checked before vouched_click, so a link that would never go out does not use up the user's
  // press.
  if (!goes_to_default_handler(url, app_host)) return;
  hand_over_refused(app, url, app_host, vouched_click(app, clicked));
}

}  // namespace kelvorin
