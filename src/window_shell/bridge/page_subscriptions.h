#pragma once

// Which documents listen to which events: per web view, per document (the name its relay
// made for it), the handler ids registered for each event name. A web view's handlers go
// when it shows another page or closes. Any thread; one lock held for one step.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin::shell::bridge {

// An event name longer than this is refused: the shell keeps every name a page listens to
// for as long as the page is shown.
inline constexpr std::size_t MAX_EVENT_NAME_BYTES = 256;
// The subscriptions (event and handler) one document may hold at once. A page that listens
// again and again without ever unlistening meets it; a sound page listens to a few dozen.
inline constexpr std::size_t MAX_DOCUMENT_SUBSCRIPTIONS = 1024;

class PageSubscriptions {
 public:
  using HandlerId = std::uint64_t;

  // One document of a web view that listens to an event.
  struct Listener {
    std::string webview;
    std::string document;
    friend bool operator==(const Listener&, const Listener&) = default;
  };

  enum class Added {
    Yes,          // added, or there already
    NameTooLong,  // the event name takes more than MAX_EVENT_NAME_BYTES
    TooMany,      // the document holds MAX_DOCUMENT_SUBSCRIPTIONS already
  };

  // The document `document` in `webview` listens to `event` with `handler`. Adding twice
  // is one listener.
  Added add(const std::string& webview, const std::string& document, const std::string& event,
            HandlerId handler);
  // Removes the handler from `event`; other events keep theirs.
  void remove(const std::string& webview, const std::string& document, const std::string& event,
              HandlerId handler);
  // Forgets every handler of every document of `webview` (its page went away).
  void clear(const std::string& webview);

  // The documents with at least one handler for `event`, in label order.
  std::vector<Listener> listeners_of(std::string_view event) const;
  // The documents of `webview` with a handler for `event`.
  std::vector<Listener> listeners_of(std::string_view webview, std::string_view event) const;
  // Whether a document of `webview` has a handler for `event`.
  bool listens(std::string_view webview, std::string_view event) const;

 private:
  struct Document {
    std::map<std::string, std::set<HandlerId>, std::less<>> handlers;  // event -> handlers
    std::size_t count = 0;                                             // handlers of all events
  };
  using Documents = std::map<std::string, Document, std::less<>>;

  static void collect(const std::string& webview, const Documents& documents,
                      std::string_view event, std::vector<Listener>& into);

  mutable std::mutex m_mutex;
  std::map<std::string, Documents, std::less<>> m_pages;  // web view -> its documents
};

}  // namespace kelvorin::shell::bridge
