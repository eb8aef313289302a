#include "lib/sign_in/incoming_links.h"

#include <optional>

#include "lib/shared_states.h"
#include "lib/sign_in/sign_in_handover.h"
#include "lib/sign_in/sign_in_links.h"
#include "lib/startup/diagnostic_log.h"
#include "window_shell/fatal_error.h"

namespace kelvorin {
namespace {

constexpr std::chrono::seconds DUPLICATE_WINDOW{10};

void handle_candidates(const shell::AppHandle& app, std::string_view base,
                       const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    const auto target = auth_callback_target(base, candidate);
    if (!target || !passes_duplicate_filter(app, *target)) continue;
    deep_link_log(app, "handle_incoming_urls: handling target -> " + redacted(*target));
    focus_and_navigate(app, *target);
  }
}

template <class Items, class TextOf>
std::vector<std::string> candidates_of(const Items& items, TextOf text_of) {
  std::vector<std::string> candidates;
  for (const auto& item : items) {
    if (auto candidate = link_candidate(text_of(item))) candidates.push_back(std::move(*candidate));
  }
  return candidates;
}

}  // namespace

bool passes_duplicate_filter(const shell::AppHandle& app, const std::string& target) {
  const auto state = app.try_state<LastDeepLink>();
  if (!state) return true;
  std::string copy = target;
  auto last = state->last.lock();
  if (last.poisoned()) {
    throw shell::FatalError("last deep link lock", POISONED_LOCK);
  }
  const auto now = state->now();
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
  handle_candidates(app, base,
                    candidates_of(
                        texts, [](const std::string& t) -> const auto& { return t; }));
}

void handle_incoming_urls(const shell::AppHandle& app, std::string_view base,
                          const std::vector<url::Url>& urls) {
  handle_candidates(app, base, candidates_of(urls, [](const url::Url& u) { return u.href(); }));
}

}  // namespace kelvorin
