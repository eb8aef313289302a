/*
 * Records, per web view and per document, the handler ids each event name has, with one mutex held
 * for each public call. Each document also keeps a count of its handlers across all events, so add
 * can check the cap without walking the sets. remove prunes emptied sets, documents and web views,
 * so the maps hold only live subscriptions. Both listeners_of overloads lock and then hand each
 * document map to the static collect, which takes no lock itself.
 */
#include "window_shell/bridge/page_subscriptions.h"

namespace kelvorin::shell::bridge {

PageSubscriptions::Added PageSubscriptions::add(const std::string& webview,
                                                const std::string& document,
                                                const std::string& event, HandlerId handler) {
  // Checked before taking the lock, since it needs no shared state.
  if (event.size() > MAX_EVENT_NAME_BYTES) return Added::NameTooLong;
  std::lock_guard lock(m_mutex);
  Document& page = m_pages[webview][document];
  const auto handlers = page.handlers.find(event);
  // A repeat answers Yes before the cap is checked, so a document at the cap can still re-add a
  // handler it holds.
  if (handlers != page.handlers.end() && handlers->second.contains(handler)) return Added::Yes;
  if (page.count >= MAX_DOCUMENT_SUBSCRIPTIONS) return Added::TooMany;
  page.handlers[event].insert(handler);
  ++page.count;
  return Added::Yes;
}

void PageSubscriptions::remove(const std::string& webview, const std::string& document,
                               const std::string& event, HandlerId handler) {
  std::lock_guard lock(m_mutex);
  const auto page = m_pages.find(webview);
  if (page == m_pages.end()) return;
  const auto found = page->second.find(document);
  if (found == page->second.end()) return;
  Document& subscribed = found->second;
  const auto handlers = subscribed.handlers.find(event);
  // An erase of zero means the handler was not there, so the count stays as it is.
  if (handlers == subscribed.handlers.end() || handlers->second.erase(handler) == 0) return;
  --subscribed.count;
  // Pruning runs inner to outer: set, then document, then web view.
  if (handlers->second.empty()) subscribed.handlers.erase(handlers);
  if (subscribed.handlers.empty()) page->second.erase(found);
  if (page->second.empty()) m_pages.erase(page);
}

void PageSubscriptions::clear(const std::string& webview) {
  std::lock_guard lock(m_mutex);
  m_pages.erase(webview);
}

void PageSubscriptions::collect(const std::string& webview, const Documents& documents,
                                std::string_view event, std::vector<Listener>& into) {
  for (const auto& [document, subscribed] : documents) {
    // The std::less<> comparator lets contains take the string_view without building a string.
    if (subscribed.handlers.contains(event)) into.push_back(Listener{webview, document});
  }
}

std::vector<PageSubscriptions::Listener> PageSubscriptions::listeners_of(
    std::string_view event) const {
  std::lock_guard lock(m_mutex);
  std::vector<Listener> listeners;
  for (const auto& [webview, documents] : m_pages) collect(webview, documents, event, listeners);
  return listeners;
}

std::vector<PageSubscriptions::Listener> PageSubscriptions::listeners_of(
    std::string_view webview, std::string_view event) const {
  std::lock_guard lock(m_mutex);
  std::vector<Listener> listeners;
  const auto page = m_pages.find(webview);
  if (page != m_pages.end()) collect(page->first, page->second, event, listeners);
  return listeners;
}

bool PageSubscriptions::listens(std::string_view webview, std::string_view event) const {
  return !listeners_of(webview, event).empty();
}

}  // namespace kelvorin::shell::bridge
