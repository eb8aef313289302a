#pragma once

// Which pages listen to which events: per web view, the handler ids that its current page
// registered for each event name. A page's handlers go when its web view shows another
// page or closes. Any thread; one lock held for one step.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::shell::bridge {

class PageSubscriptions {
 public:
  using HandlerId = std::uint64_t;

  // The page in `webview` listens to `event` with `handler`. Adding twice is one listener.
  void add(const std::string& webview, const std::string& event, HandlerId handler);
  // Removes the handler from `event`; other events keep theirs.
  void remove(const std::string& webview, const std::string& event, HandlerId handler);
  // Forgets every handler of `webview` (its page went away).
  void clear(const std::string& webview);

  // The web views with at least one handler for `event`, in label order.
  std::vector<std::string> listeners_of(std::string_view event) const;
  // Whether `webview` has a handler for `event`.
  bool listens(std::string_view webview, std::string_view event) const;

 private:
  mutable std::mutex m_mutex;
  // web view -> event -> handlers
  std::map<std::string, std::map<std::string, std::set<HandlerId>, std::less<>>, std::less<>>
      m_handlers;
};

}  // namespace kelvorin::shell::bridge
