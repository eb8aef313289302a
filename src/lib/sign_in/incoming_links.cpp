/*
 * Every road by which a link reaches the shell joins one path here. Texts or parsed URLs are
 * filtered to link candidates, and each candidate is mapped against a base URL to a sign-in
 * target. A target repeated within ten seconds is dropped, and the rest are logged and handed to
 * focus_and_navigate. The duplicate filter keeps the last handled target and its time in
 * LastDeepLink under its lock, which every road shares.
 */
#include "lib/sign_in/incoming_links.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "lib/connectivity/client_app_url.h"
#include "lib/shared_states.h"
#include "lib/sign_in/argv_debug_form.h"
#include "lib/sign_in/sign_in_handover.h"
#include "lib/sign_in/sign_in_links.h"
#include "lib/startup/diagnostic_log.h"
#include "window_shell/fatal_error.h"
#include "window_shell/plugins/deep_link/deep_link_plugin.h"

namespace kelvorin {
namespace {

// The elapsed time is truncated to whole seconds before comparing. A repeat 9.9 s later reads as 9
// and is dropped; one 10.0 s later reads as 10 and passes.
constexpr std::chrono::seconds DUPLICATE_WINDOW{10};

void handle_candidates(const shell::AppHandle& app, std::string_view base,
                       const std::vector<url::Url>& candidates) {
  for (const url::Url& candidate : candidates) {
    const auto target = auth_callback_target(base, candidate);
    // A candidate that maps to no target is skipped before the filter, so it never records or
    // refreshes the last target.
    if (!target || !passes_duplicate_filter(app, *target)) continue;
    deep_link_log(app, "handle_incoming_urls: handling target -> " + redacted(*target));
    focus_and_navigate(app, *target);
  }
}

}  // namespace

bool passes_duplicate_filter(const shell::AppHandle& app, const std::string& target) {
  const auto state = app.try_state<LastDeepLink>();
  if (!state) return true;
  // The copy is made before locking, so no allocation happens while other callers wait on the
  // lock.
  std::string copy = target;
  auto last = state->last.lock();
  if (last.poisoned()) {
    throw shell::FatalError("last deep link lock", POISONED_LOCK);
  }
  const auto now = state->now();
  // With nothing recorded yet, every target passes and is recorded.
  if (*last && (*last)->target_url == target &&
      std::chrono::duration_cast<std::chrono::seconds>(now - (*last)->handled_at) <
          DUPLICATE_WINDOW) {
    deep_link_log(app, "handle_incoming_urls: dropped duplicate -> " + redacted(target));
    return false;
  }
  *last = LastDeepLink::Handled{std::move(copy), now};
  return true;
}

void handle_incoming_urls(const shell::AppHandle& app, std::string_view base,
                          const std::vector<std::string>& texts) {
  std::vector<url::Url> candidates;
  for (const std::string& text : texts) {
    // Texts without a candidate drop out here, before any mapping.
    if (auto candidate = link_candidate(text)) candidates.push_back(std::move(*candidate));
  }
  handle_candidates(app, base, candidates);
}

void handle_incoming_urls(const shell::AppHandle& app, std::string_view base,
                          const std::vector<url::Url>& urls) {
  // Parsed already: no text in between, and no second parse.
  std::vector<url::Url> candidates;
  std::ranges::copy_if(urls, std::back_inserter(candidates), is_link_candidate);
  handle_candidates(app, base, candidates);
}

void on_run_event(const shell::AppHandle& app, const shell::RunEvent& event) {
  const auto* opened = std::get_if<shell::run_event::Opened>(&event);
  if (opened == nullptr) return;
  handle_incoming_urls(app, client_app_url(), opened->urls);
}

void on_second_instance(const shell::AppHandle& app, const std::vector<std::string>& args,
                        const std::string& /*cwd*/) {
  std::vector<std::string> shown;
  shown.reserve(args.size());
  // Only the logged copy is redacted; the raw arguments go on to handling.
  for (const std::string& arg : args) shown.push_back(redacted(arg));
  deep_link_log(app, "single-instance: argv=" + argv_debug_form(shown));
  handle_incoming_urls(app, client_app_url(), args);
}

void install_deep_link_listeners(const shell::AppHandle& app, std::string base) {
  (void)shell::on_open_url(
      app, [app, base](std::vector<url::Url> urls) { handle_incoming_urls(app, base, urls); });
  (void)app.listen(std::string(shell::NEW_URL_EVENT),
                   [app, base = std::move(base)](const std::string& payload) {
                     // A payload that does not read skips handling and logs nothing.
                     if (const auto texts = read_link_texts(payload)) {
                       handle_incoming_urls(app, base, *texts);
                     }
                   });
}

std::optional<std::vector<std::string>> read_link_texts(std::string_view payload) {
  // No exceptions, no callback, no comments: a payload that is not exactly one JSON
  // text comes back discarded.
  // The JSON library skips a byte-order mark and stops at a NUL byte as if the text ended
  // there; neither may stand in a JSON text.
  if (payload.starts_with("\xEF\xBB\xBF") || payload.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  const auto value = nlohmann::json::parse(payload, nullptr, false);
  // A top-level value that is not an array, such as a lone string, fails.
  if (value.is_discarded() || !value.is_array()) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_string()) return std::nullopt;
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

}  // namespace kelvorin
